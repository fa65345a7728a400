/* overlays_internal: the calls the overlay procedures make into other parts of the
   game, which tests replace to watch them (reading a story's pause scene and
   starting the music mode again on another playlist entry). */
#ifndef QB_OVERLAYS_INTERNAL_H
#define QB_OVERLAYS_INTERNAL_H

#include "game/overlays.h"

struct QB_CINEMA;

typedef struct QB_OVERLAY_CALLS
{
    QB_CINEMA *(*load_scene)(const char *path, float scale);
    bool (*game_initialize)(QB_INSTANCE *instance, int flags);
} QB_OVERLAY_CALLS;

/* qb_load_cinema_script and qb_game_initialize unless a test put others here */
extern QB_OVERLAY_CALLS qb_overlay_calls;

#endif
