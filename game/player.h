/* player: the play itself. The player's record, the active input read into a
   hovered tile and a queue of clicked tiles, the hop from tile to tile within the
   move range, letters taken off the board into the word and given back, the
   exchange of the word on the player's own tile (scored, or punished in the story
   modes), the power-ups landed on, the life cost of every hop and the level meter
   that ends casual games, advances story levels and completes stories. */
#ifndef QB_PLAYER_H
#define QB_PLAYER_H

#include <cstdint>

#include "game/sprites.h"

#define QB_MAX_PLAYERS       16
#define QB_MAX_CLICKS        64
#define QB_MAX_WORD_LENGTH   256 /* with the terminating zero */
#define QB_MAX_PLAYER_WORDS  1024
#define QB_MAX_BEST_WORDS    6
#define QB_MAX_MOVE_RANGE    7
#define QB_HOP_TICKS         21
#define QB_LIST_ANIMATION_TICKS 24

#ifndef QB_STORY_PROGRESS_STEP
#define QB_STORY_PROGRESS_STEP 150
#endif

#define QB_PLAYER_MOTION_STAND    0
#define QB_PLAYER_MOTION_HOP      1
#define QB_PLAYER_MOTION_DROP_IN  2
#define QB_PLAYER_MOTION_FLY_AWAY 3

#define QB_POWER_LIGHT_BULB 0x1
#define QB_POWER_HOURGLASS  0x10

typedef struct QB_CLICK
{
    int32_t column;
    int32_t row;
} QB_CLICK;

typedef struct QB_PLAYER
{
    int32_t story_index;
    int32_t character;
    bool no_tutorial;
    QB_SPRITE sprite;
    int32_t column, row;
    int32_t hover_column, hover_row;
    bool hover_reachable;
    QB_CLICK click[QB_MAX_CLICKS];
    int32_t click_count;
    int32_t start_level;
    int32_t level;
    uint32_t progress;
    int32_t score;
    float life;
    int32_t valid_words;
    char word[QB_MAX_WORD_LENGTH];
    int32_t word_length;
    bool word_valid;
    int32_t words[QB_MAX_PLAYER_WORDS];
    int32_t word_count;
    int32_t words_timer;
    int32_t best_words[QB_MAX_BEST_WORDS];
    int32_t best_count;
    int32_t best_timer;
    int32_t best_insert_position, best_insert_word;
    int32_t move_range;
    uint32_t powers;
    int32_t motion;
    int32_t range_tick;
    bool life_empty;
    float freeze;
    int32_t words_this_level;
    float shown_life;
    int32_t shown_progress;
    bool progress_moved;
    int32_t last_word;
} QB_PLAYER;

struct QB_INSTANCE;

/* input to the hovered tile and the click queue; acts on the oldest click */
void qb_game_player_control(QB_INSTANCE *instance);
/* range easing, motion, landing, meters, freeze, timers and the low-life beep */
void qb_game_player_logic(QB_INSTANCE *instance);
/* the level meter, a pending level change and death */
void qb_player_rules_logic(QB_INSTANCE *instance);

/* the penalty of an invalid word: life, the word's letters and both powers lost */
void qb_game_player_use_invalid_word(QB_INSTANCE *instance);
/* appends a scored word to the recent words and ranks it among the best words */
void qb_game_player_add_word_to_list(int index, int points, QB_INSTANCE *instance);
/* whether a tutorial runs when the character lands at the start of this game */
bool qb_player_needs_tutorial(QB_INSTANCE *instance);
/* the cursor of the keyboard and the gamepad */
void _handle_keyboard_controls(QB_INSTANCE *instance);
#define _handle_gamepad_controls _handle_keyboard_controls

/* the life-loss rule shared by hop costs and hazard hits */
void qb_game_player_subtract_life(float amount, QB_INSTANCE *instance);
void qb_game_player_add_life(float amount, QB_INSTANCE *instance);

int qb_game_player_pos_to_move(int column, int row);
int qb_game_player_move_to_x(int index);
int qb_game_player_move_to_y(int index);

#endif
