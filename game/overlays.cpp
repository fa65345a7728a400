// STAND-IN: the in-game overlays (only the pause button's procedure)
/* overlays: stand-in until the in-game overlays are complete; the pause button
   pauses play. */
#include "game/overlays.h"
#include "game/instance.h"

int qb_menu_proc_overlay_menu(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    instance->paused_from_state = instance->state;
    instance->state = QB_STATE_GAME_PAUSED;
    return 1;
}
