/* startup: starts the framework and the game, and releases everything at the end. */
#include "game/instance.h"
#include "r7f/r7f.h"

#include <cstdio>

static const float QB_MIN_ASPECT = 4.0f / 3.0f;
static const float QB_MAX_ASPECT = 16.0f / 9.0f;
static const int QB_FRAMEWORK_FLAGS = 0x255F;

bool qb_initialize(int, char **, QB_INSTANCE *instance)
{
    if(!r7f_initialize("Quorblex FE", 854, 480, 60.0, qb_logic, qb_render, QB_FRAMEWORK_FLAGS, instance))
    {
        printf("Failed to initialize program!\n");
        fflush(stdout);
        return false;
    }
    if(r7f_default_view)
        r7f_constrain_view_aspect_ratio(r7f_default_view, QB_MIN_ASPECT, QB_MAX_ASPECT);
    r7f_set_event_handler(qb_process_event);
    return true;
}

void qb_exit(QB_INSTANCE *)
{
}
