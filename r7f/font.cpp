/* font: stand-in until the font engines and text functions are complete. */
#include "r7f/font.h"

float r7f_get_text_width(R7F_FONT *, const char *)
{
    return 0.0f;
}

float r7f_get_font_line_height(R7F_FONT *)
{
    return 0.0f;
}

void r7f_draw_text(R7F_FONT *, ALLEGRO_COLOR, float, float, float, int, const char *)
{
}
