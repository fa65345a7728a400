/* playlist: building and shuffling lists of level indexes. */
#include "game/playlist.h"

#include "game/random.h"
#include "r7f/rng.h"

#include <cstdlib>
#include <cstring>

QB_PLAYLIST *qb_create_playlist(int n)
{
    if(n < 0)
        return nullptr;
    QB_PLAYLIST *playlist = static_cast<QB_PLAYLIST *>(calloc(1, sizeof(QB_PLAYLIST)));
    if(!playlist)
        return nullptr;
    /* zeroed, so that reading the first entry of an empty list reads level 0 */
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

int qb_add_level_to_playlist(QB_PLAYLIST *playlist, int level)
{
    if(!playlist || playlist->count >= playlist->capacity)
        return 0;
    playlist->levels[playlist->count++] = level;
    return 1;
}

void qb_clear_playlist(QB_PLAYLIST *playlist)
{
    if(playlist)
        playlist->count = 0;
}

/* Draws without replacement: each place takes a random one of the entries not yet
   placed, the rest closing up behind it. */
void qb_shuffle_playlist(QB_PLAYLIST *playlist)
{
    if(!playlist || playlist->count <= 0)
        return;
    R7F_RNG_STATE state;
    r7f_srand(&state, qb_clock_seed());
    QB_PLAYLIST *left = qb_create_playlist(playlist->count);
    if(!left)
        return;
    memcpy(left->levels, playlist->levels, sizeof(int32_t) * static_cast<size_t>(playlist->count));
    left->count = playlist->count;
    for(int i = 0; i < playlist->count; i++)
    {
        int j = r7f_rand(&state) % left->count;
        playlist->levels[i] = left->levels[j];
        memmove(&left->levels[j], &left->levels[j + 1], sizeof(int32_t) * static_cast<size_t>(left->count - j - 1));
        left->count--;
    }
    qb_destroy_playlist(left);
}
