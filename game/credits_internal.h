/* credits internals: the credits' content, the speed-up from select, the visibility
   of a line and the privacy text, for the tests. */
#ifndef QB_CREDITS_INTERNAL_H
#define QB_CREDITS_INTERNAL_H

#include "game/credits.h"
#include "game/input.h"

#define QB_CREDITS_FONT 5

typedef struct QB_CREDITS_SECTION
{
    const char *heading;
    const char *entry[12];
    int32_t count;
} QB_CREDITS_SECTION;

extern const QB_CREDITS_SECTION qb_credits_section[];
extern const int qb_credits_sections;
extern const char qb_privacy_text[];

/* the extra scrolling of one tick from select; a tap within one tick leaves fast off */
void qb_credits_speed_logic(QB_CREDITS *credits, const QB_USER_INPUT_ACTION &select);
/* whether a line at screen y (line height of its font) shows between top and bottom */
bool qb_credit_line_visible(float y, float line_height, float top, float bottom);

#endif
