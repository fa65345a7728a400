/* font: the framework's font handle and its text measuring and drawing (stand-in:
   no font engine yet, so every font measures 0 and draws nothing). */
#ifndef R7F_FONT_H
#define R7F_FONT_H

#include <allegro5/allegro.h>

#define R7F_FONT_ALIGN_RIGHT  1
#define R7F_FONT_ALIGN_CENTER 2

typedef struct R7F_FONT R7F_FONT;

float r7f_get_text_width(R7F_FONT *font, const char *text);
float r7f_get_font_line_height(R7F_FONT *font);
void r7f_draw_text(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags, const char *text);

#endif
