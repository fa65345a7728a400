/* effects: stand-in until screen fades are complete. */
#include "game/effects.h"

void qb_process_effects(QB_EFFECTS *)
{
}

void qb_render_effects(QB_EFFECTS *)
{
}
