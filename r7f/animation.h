/* animation: bitmaps, timed frames and a per-tick frame list. */
#ifndef R7F_ANIMATION_H
#define R7F_ANIMATION_H

typedef struct R7F_ANIMATION R7F_ANIMATION;

bool _r7f_init_animation_system(void);
void _r7f_exit_animation_system(void);

#endif
