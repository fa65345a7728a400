/* music_mode_internal: the calls the music mode makes into the music player and the
   level loader, which tests replace with fakes (a stream's state, position, length
   and speed; levels that load, fail or are still loading). */
#ifndef QB_MUSIC_MODE_INTERNAL_H
#define QB_MUSIC_MODE_INTERNAL_H

#include "game/music_mode.h"

struct QB_LEVEL;

typedef struct QB_MUSIC_MODE_CALLS
{
    int (*music_state)(void);
    double (*position)(void);
    double (*length)(void);
    void (*set_speed)(float speed);
    QB_LEVEL *(*load_level)(int index, int flags, QB_INSTANCE *instance);
} QB_MUSIC_MODE_CALLS;

/* the framework's music player and qb_load_level unless a test put others here */
extern QB_MUSIC_MODE_CALLS qb_music_mode_calls;

#endif
