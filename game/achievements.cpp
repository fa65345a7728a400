/* achievements: stand-in until the achievement conditions are complete. */
#include "game/achievements.h"

void qb_achievements_logic(R7F_ACHIEVEMENTS_LIST *, int, QB_INSTANCE *)
{
}
