/* overlays: the small button rows laid over play. The pause button left of the
   level meter in every game, and the music mode's transport row in the lower right
   corner: previous track, pause, fast-forward and next track. The pause procedure
   is also what the back key calls during play, the tutorial and the music mode. */
#ifndef QB_OVERLAYS_H
#define QB_OVERLAYS_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* the pause button; none when the list cannot be made */
R7F_GUI *qb_create_game_overlay_menu(QB_INSTANCE *instance);
/* the transport row, placed on the default view's visible area; none when the list
   cannot be made */
R7F_GUI *qb_create_music_overlay_menu(QB_INSTANCE *instance);
/* moves the transport row to the lower right corner of the default view as it is now */
void qb_place_music_overlay_menu(R7F_GUI *gui);

/* pauses the game: the scene pause in the music mode, the story's pause scene behind
   the pause dialog in a story level, the pause dialog everywhere else */
int qb_menu_proc_overlay_menu(void *data, int element, R7F_GUI *gui);
/* fast-forward while select stays held */
int qb_menu_proc_overlay_fast_forward(void *data, int element, R7F_GUI *gui);
/* the music mode again on the playlist entry before this one (this one at the first) */
int qb_menu_proc_overlay_previous_track(void *data, int element, R7F_GUI *gui);
/* the music mode again on the next playlist entry; the last one fades to the title */
int qb_menu_proc_overlay_next_track(void *data, int element, R7F_GUI *gui);

#endif
