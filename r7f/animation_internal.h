/* animation_internal: the animation module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_ANIMATION_INTERNAL_H
#define R7F_ANIMATION_INTERNAL_H

#include "r7f/animation.h"

extern R7F_BITMAP *_r7f_animation_placeholder;

/* internal steps that tests and the tile maps drive */
R7F_ANIMATION_DATA *_r7f_load_animation_data_f(ALLEGRO_FILE *file, const char *filename, int bitmap_flags);
void _r7f_destroy_animation_data(R7F_ANIMATION_DATA *data);
bool _r7f_init_animation_system(void);
void _r7f_exit_animation_system(void);

#endif
