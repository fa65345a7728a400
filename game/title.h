/* title: the title screen with its logo, floating words and menus. */
#ifndef QB_TITLE_H
#define QB_TITLE_H

#define QB_TITLE_LETTERS 8
#define QB_TITLE_WORDS   64

struct QB_INSTANCE;
struct R7F_ATLAS;

struct R7F_BITMAP;

typedef struct QB_TITLE_DATA
{
    int letter_order[QB_TITLE_LETTERS];
    R7F_BITMAP *letter_bitmap[QB_TITLE_LETTERS];
    R7F_ATLAS *logo_atlas;
    int word_count;
} QB_TITLE_DATA;

/* loads the title pictures and the logo (after freeing any loaded before); stop_timer
   halts the logic timer meanwhile; false with nothing loaded when one is missing */
bool qb_title_load_data(QB_INSTANCE *instance, bool stop_timer);
/* destroys the letters, the logo atlas and both title pictures */
void qb_title_free_data(QB_INSTANCE *instance);
/* creates the menu system and places the words and letters */
bool qb_title_init(QB_INSTANCE *instance);
/* destroys every menu of the table */
void qb_title_exit(QB_INSTANCE *instance);
void qb_title_logic(QB_INSTANCE *instance);
void qb_title_render(QB_INSTANCE *instance);
void qb_title_exit_logic(QB_INSTANCE *instance);
void qb_title_exit_render(QB_INSTANCE *instance);
void qb_title_to_game_logic(QB_INSTANCE *instance);
void qb_title_to_game_render(QB_INSTANCE *instance);

#endif
