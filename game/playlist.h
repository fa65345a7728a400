/* playlist: the ordered level indexes the music mode plays through (stand-in until
   playlists are complete: the record and its lifetime). */
#ifndef QB_PLAYLIST_H
#define QB_PLAYLIST_H

#include <cstdint>

typedef struct QB_PLAYLIST
{
    int32_t *levels;
    int32_t capacity;
    int32_t count;
} QB_PLAYLIST;

QB_PLAYLIST *qb_create_playlist(int n);
void qb_destroy_playlist(QB_PLAYLIST *playlist);

#endif
