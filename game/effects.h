/* effects: the full-screen fade and the fade colour helpers. */
#ifndef QB_EFFECTS_H
#define QB_EFFECTS_H

struct QB_EFFECTS;

void qb_process_effects(QB_EFFECTS *effects);
void qb_render_effects(QB_EFFECTS *effects);

#endif
