/* title: the title screen with its logo, floating words and menus. */
#ifndef QB_TITLE_H
#define QB_TITLE_H

#define QB_TITLE_LETTERS 8
#define QB_TITLE_WORDS   64

struct QB_INSTANCE;
struct R7F_ATLAS;

typedef struct QB_TITLE_DATA
{
    int letter_order[QB_TITLE_LETTERS];
    R7F_ATLAS *logo_atlas;
    int word_count;
} QB_TITLE_DATA;

void qb_title_logic(QB_INSTANCE *instance);
void qb_title_render(QB_INSTANCE *instance);
void qb_title_exit_logic(QB_INSTANCE *instance);
void qb_title_exit_render(QB_INSTANCE *instance);
void qb_title_to_game_logic(QB_INSTANCE *instance);
void qb_title_to_game_render(QB_INSTANCE *instance);

#endif
