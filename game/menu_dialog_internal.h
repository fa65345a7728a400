/* menu_dialog internals: the two calls the dialogs make into other parts of the
   game that tests replace to watch them (reading a story's cut-scene and starting
   the game again). */
#ifndef QB_MENU_DIALOG_INTERNAL_H
#define QB_MENU_DIALOG_INTERNAL_H

#include "game/menu_dialog.h"

struct QB_CINEMA;

typedef struct QB_DIALOG_CALLS
{
    QB_CINEMA *(*load_scene)(const char *path, float scale);
    bool (*game_initialize)(QB_INSTANCE *instance, int flags);
} QB_DIALOG_CALLS;

/* qb_load_cinema_script and qb_game_initialize unless a test put others here */
extern QB_DIALOG_CALLS qb_dialog_calls;

#endif
