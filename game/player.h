/* player: the player's record, its hop across the board and the word it builds
   (stand-in: the record only; movement and word building come with the player
   module). */
#ifndef QB_PLAYER_H
#define QB_PLAYER_H

#include <cstdint>

#include "game/sprites.h"

#define QB_MAX_PLAYERS       16
#define QB_MAX_CLICKS        64
#define QB_MAX_WORD_LENGTH   256
#define QB_MAX_PLAYER_WORDS  1024
#define QB_MAX_BEST_WORDS    6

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

/* the life-loss rule shared by hop costs and hazard hits */
void qb_game_player_subtract_life(float amount, QB_INSTANCE *instance);

#endif
