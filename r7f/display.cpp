/* display: mode changes once the display exists. Stand-in: resize in place. */
#include "r7f/core.h"
#include "r7f/view.h"

int _r7f_change_gfx_mode(int width, int height, int)
{
    if(!r7f_display || !al_resize_display(r7f_display, width, height))
        return 0;
    handle_view_resize();
    return 1;
}
