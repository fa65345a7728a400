/* hazards: which hazard comes to a story level, when, and where it starts
   (stand-in: the chart rebuild and an idle timer). */
#ifndef QB_HAZARDS_H
#define QB_HAZARDS_H

struct QB_INSTANCE;

/* rebuilds the hazard chart for the player's current level; the entries filled */
int qb_update_hazard_chart(QB_INSTANCE *instance);
/* one tick of the hazard timer */
void qb_game_hazard_logic(QB_INSTANCE *instance);

#endif
