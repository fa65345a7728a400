/* shapes: stand-in until level backgrounds are complete; no change is ever under way. */
#include "game/shapes.h"

bool qb_level_transition_complete(QB_INSTANCE *)
{
    return true;
}
