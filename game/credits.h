/* credits: the scrolling credits (from the main menu and under a story's ending) and
   the privacy notice, both over the moving title. */
#ifndef QB_CREDITS_H
#define QB_CREDITS_H

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_CREDITS_MAX_LINES 256
#define QB_CREDIT_TEXT_SIZE  64

struct QB_INSTANCE;
struct R7F_FONT;

typedef struct QB_CREDIT_LINE
{
    char text[QB_CREDIT_TEXT_SIZE];
    R7F_FONT *font; /* borrowed from the instance */
    ALLEGRO_COLOR color;
    float y;        /* position within the list */
} QB_CREDIT_LINE;

typedef struct QB_CREDITS
{
    QB_CREDIT_LINE line[QB_CREDITS_MAX_LINES];
    int32_t count;
    bool done;   /* the last line has scrolled off */
    bool fast;   /* select is held: sixteen times as fast */
    float scroll; /* added to every line's y */
} QB_CREDITS;

/* fills the credits list and rewinds it; origin 0 from the main menu, 1 after a story's ending */
void qb_credits_initialize(QB_CREDITS *credits, int origin, QB_INSTANCE *instance);
/* one tick of scrolling */
void qb_credits_logic(QB_CREDITS *credits);
/* draws the lines inside the default view */
void qb_credits_render(QB_CREDITS *credits);
/* the credits state over the moving title */
void qb_title_credits_logic(QB_INSTANCE *instance);
void qb_title_credits_render(QB_INSTANCE *instance);
/* the privacy notice over the moving title */
void qb_privacy_logic(QB_INSTANCE *instance);
void qb_privacy_render(QB_INSTANCE *instance);

#endif
