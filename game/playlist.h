/* playlist: the ordered level indexes the music mode plays through — one story's
   levels, all levels, a hand-picked level, or every selectable level shuffled. */
#ifndef QB_PLAYLIST_H
#define QB_PLAYLIST_H

#include <cstdint>

typedef struct QB_PLAYLIST
{
    int32_t *levels;   /* owned */
    int32_t capacity;
    int32_t count;
} QB_PLAYLIST;

/* A playlist with room for n levels and no entries; null when out of memory. */
QB_PLAYLIST *qb_create_playlist(int n);
void qb_destroy_playlist(QB_PLAYLIST *playlist);
/* 1 after appending the level, 0 when the playlist is full */
int qb_add_level_to_playlist(QB_PLAYLIST *playlist, int level);
void qb_clear_playlist(QB_PLAYLIST *playlist);
/* Puts the entries in a random order drawn from a generator seeded with the clock
   in seconds, so two shuffles within one second give the same order. */
void qb_shuffle_playlist(QB_PLAYLIST *playlist);

#endif
