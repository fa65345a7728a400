/* screen_internal: the screen module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_SCREEN_INTERNAL_H
#define QB_SCREEN_INTERNAL_H

#include "game/screen.h"

/* the text qb_draw_truncated_textf draws; the width is measured by the font */
void _qb_truncate_text(R7F_FONT *font, char *text, int size);

#endif
