/* hazards: stand-in until hazards are complete. */
#include "game/hazards.h"

int qb_update_hazard_chart(QB_INSTANCE *)
{
    return 0;
}

void qb_game_hazard_logic(QB_INSTANCE *)
{
}
