/* music_internal: the music module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_MUSIC_INTERNAL_H
#define R7F_MUSIC_INTERNAL_H

#include "r7f/music.h"

/* How a track plays, decided from its settings and its name. */
typedef enum
{
    R7F_MUSIC_PLAY_ONCE,        /* no looping */
    R7F_MUSIC_LOOP_POINTS,      /* loop between the two points given */
    R7F_MUSIC_LOOP_OWN          /* loop with the track's own loop (tracker modules) */
} R7F_MUSIC_PLAY_MODE;

/* The play mode of a track; loop points are in seconds, length is the track's. */
R7F_MUSIC_PLAY_MODE _r7f_music_play_mode(const char *filename, bool looping_disabled, float loop_start,
                                         float loop_end, double length, double *from, double *to);
/* Waits for every worker and the fade thread to end (workers of stopped requests
   discard what they loaded). */
void _r7f_join_music_threads(void);
/* Joins every music thread and stops the music; runs before audio is shut down. */
void _r7f_shut_down_music(void);

#endif
