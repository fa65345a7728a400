/* gui: stand-in until the GUI element lists are complete. */
#include "r7f/gui.h"

void r7f_render_gui(R7F_GUI *, int)
{
}
