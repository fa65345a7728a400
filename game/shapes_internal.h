/* shapes_internal: the shapes module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_SHAPES_INTERNAL_H
#define QB_SHAPES_INTERNAL_H

#include "game/shapes.h"

/* the tint of the scenery: the current level's colour, cross-faded from the level
   being left while a change runs */
ALLEGRO_COLOR _qb_level_bg_tint(const QB_INSTANCE *instance);

#endif
