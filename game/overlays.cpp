// STAND-IN: the in-game overlays (only the pause button, which opens the pause menus)
/* overlays: stand-in until the in-game overlays are complete; the pause button
   opens the pause menu (a story's pause scene is not played yet). */
#include "game/overlays.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/music_queue.h"
#include "r7f/music.h"

int qb_menu_proc_overlay_menu(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    instance->paused_from_state = instance->state;
    if(instance->state == QB_STATE_MUSIC)
    {
        qb_select_menu(QB_MENU_SCENE_PAUSED, instance);
        instance->state = QB_STATE_GAME_PAUSED;
        r7f_pause_music();
        qb_set_music_fade_speed(instance->music_queue, 0.0f);
    }
    else
        qb_show_pause_menu(instance);
    for(int id : {QB_MENU_GAME_OVERLAY, QB_MENU_MUSIC_OVERLAY})
        if(instance->menu[id])
            instance->menu[id]->selected = -1;
    return 1;
}
