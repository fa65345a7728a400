/* overlays: the in-game pause button and the music-mode transport buttons laid
   over play (stand-in: the pause button opens the pause menus only). */
#ifndef QB_OVERLAYS_H
#define QB_OVERLAYS_H

#include "r7f/gui.h"

/* pauses the game: the pause dialog over the paused play */
int qb_menu_proc_overlay_menu(void *data, int element, R7F_GUI *gui);

#endif
