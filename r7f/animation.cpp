/* animation: stand-in until the animation module is complete. */
#include "r7f/animation.h"

bool _r7f_init_animation_system(void)
{
    return true;
}

void _r7f_exit_animation_system(void)
{
}
