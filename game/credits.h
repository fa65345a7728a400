/* credits: the scrolling credits and the privacy screen. */
#ifndef QB_CREDITS_H
#define QB_CREDITS_H

struct QB_INSTANCE;

typedef struct QB_CREDITS
{
    float position;
} QB_CREDITS;

/* fills the credits list; origin 0 from the main menu, 1 after a story's ending */
void qb_credits_initialize(QB_CREDITS *credits, int origin, QB_INSTANCE *instance);
/* one step of scrolling */
void qb_credits_logic(QB_CREDITS *credits);
/* draws the visible lines */
void qb_credits_render(QB_CREDITS *credits);
void qb_title_credits_logic(QB_INSTANCE *instance);
void qb_title_credits_render(QB_INSTANCE *instance);
void qb_privacy_logic(QB_INSTANCE *instance);
void qb_privacy_render(QB_INSTANCE *instance);

#endif
