/* bitmap: stand-in until the bitmap module is complete. */
#include "r7f/bitmap.h"

bool _r7f_init_bitmap_system(void)
{
    return true;
}

void _r7f_exit_bitmap_system(void)
{
}
