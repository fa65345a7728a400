/* shapes: the level background and the drifting shapes behind the board (stand-in:
   the level-change completion test only). */
#ifndef QB_SHAPES_H
#define QB_SHAPES_H

struct QB_INSTANCE;

/* true when only one level's scenery remains behind the board */
bool qb_level_transition_complete(QB_INSTANCE *instance);

#endif
