/* playlist: stand-in until playlists are complete. */
#include "game/playlist.h"

#include <cstdlib>

QB_PLAYLIST *qb_create_playlist(int n)
{
    if(n < 0)
        return nullptr;
    QB_PLAYLIST *playlist = static_cast<QB_PLAYLIST *>(calloc(1, sizeof(QB_PLAYLIST)));
    if(!playlist)
        return nullptr;
    playlist->levels = static_cast<int32_t *>(calloc(n > 0 ? n : 1, sizeof(int32_t)));
    if(!playlist->levels)
    {
        free(playlist);
        return nullptr;
    }
    playlist->capacity = n;
    return playlist;
}

void qb_destroy_playlist(QB_PLAYLIST *playlist)
{
    if(!playlist)
        return;
    free(playlist->levels);
    free(playlist);
}
