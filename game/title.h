/* title: the title screen. A background picture, faint dictionary words drifting
   across it, a foreground picture, the game's name as eight 3-D letters that fall
   onto the screen one after another, keep bouncing and finally fly off towards the
   viewer, and the current menu in front. Also the title's exit, and the hand-over
   from the title to a game in every mode. */
#ifndef QB_TITLE_H
#define QB_TITLE_H

#include "r7f/bitmap.h"

#include <cstdint>

#define QB_TITLE_LETTERS 8
#define QB_TITLE_WORDS   64

#define QB_BITMAP_TITLE_BACKGROUND 6
#define QB_BITMAP_TITLE_FOREGROUND 7

struct QB_INSTANCE;
struct R7F_ATLAS;
struct R7F_BITMAP;
struct R7F_FONT;

/* one letter of the logo; depth is the framework's z (negative: in front of the screen) */
typedef struct QB_TITLE_LETTER
{
    R7F_BITMAP *bitmap;
    float x, y;
    float depth;
    float vertical_speed;
    float depth_speed;
    bool falling;
} QB_TITLE_LETTER;

/* one floating dictionary word */
typedef struct QB_TITLE_WORD
{
    int32_t entry;
    float x, y;
    float alpha;
    float x_speed, y_speed;
    float alpha_step;
    int32_t fade_in_ticks;
} QB_TITLE_WORD;

typedef struct QB_TITLE_DATA
{
    QB_TITLE_LETTER letter[QB_TITLE_LETTERS];   /* in spelling order */
    QB_TITLE_LETTER *order[QB_TITLE_LETTERS];   /* drawing order, deepest first */
    R7F_ATLAS *logo_atlas;
    QB_TITLE_WORD word[QB_TITLE_WORDS];
    R7F_BITMAP_COVER background_cover, foreground_cover; /* what of the two pictures can show */
} QB_TITLE_DATA;

/* starts decoding the title pictures on worker threads, for a later title load to take over */
void qb_title_start_loading_pictures(QB_INSTANCE *instance);
/* loads the title pictures and the logo; stop_timer halts the logic timer meanwhile */
bool qb_title_load_data(QB_INSTANCE *instance, bool stop_timer);
/* destroys the title pictures and the logo and clears their fields */
void qb_title_free_data(QB_INSTANCE *instance);
/* creates the menu system and places the words and letters */
bool qb_title_init(QB_INSTANCE *instance);
/* destroys every menu of the table */
void qb_title_exit(QB_INSTANCE *instance);
/* the title states: the title itself (also under the leaderboard screen) */
void qb_title_logic(QB_INSTANCE *instance);
void qb_title_render(QB_INSTANCE *instance);
/* the exit after the quit confirmation: the letters fly off, then the program ends */
void qb_title_exit_logic(QB_INSTANCE *instance);
void qb_title_exit_render(QB_INSTANCE *instance);
/* waits for the fade to black, then starts the game in the chosen mode */
void qb_title_to_game_logic(QB_INSTANCE *instance);
void qb_title_to_game_render(QB_INSTANCE *instance);

/* (re)starts one floating word */
void qb_generate_title_word(QB_TITLE_WORD *word, QB_INSTANCE *instance);
/* moves and fades all floating words */
void qb_title_word_logic(QB_INSTANCE *instance);
/* draws all floating words in black at their alpha times alpha_factor */
void qb_title_word_render(R7F_FONT *font, float alpha_factor, QB_INSTANCE *instance);

#endif
