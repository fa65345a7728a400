/* gui: lists of selectable text or image elements, drawn through a driver table. */
#ifndef R7F_GUI_H
#define R7F_GUI_H

#include <cstdint>

typedef struct R7F_GUI
{
    float x, y;
    int32_t selected;
} R7F_GUI;

void r7f_render_gui(R7F_GUI *gui, int flags);

#endif
