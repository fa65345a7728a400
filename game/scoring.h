/* scoring: points for a dictionary word from the rarity of its letters, its length
   and how common it is; the game modes and the play rules each switches on; what a
   scored word does to the life and level meters. */
#ifndef QB_SCORING_H
#define QB_SCORING_H

#include <cstdint>

#define QB_MODE_CASUAL 0
#define QB_MODE_PUZZLE 1
#define QB_MODE_GURU   2
#define QB_MODE_MUSIC  3
#define QB_MODE_TURNS  4
#define QB_MODE_STORY  24

#ifndef QB_STORY_PROGRESS_STEP
#define QB_STORY_PROGRESS_STEP 150
#endif

#define QB_CASUAL_WORD_PROGRESS 15
#define QB_GURU_HOP_COST        3.6f
#define QB_LEVEL_UP_LIFE        25.0f
#define QB_MAX_LIFE             100.0f

struct QB_DICTIONARY;
struct QB_GAME;
struct QB_INSTANCE;
struct QB_PLAYER;

/* what one scored word did to the meters */
typedef struct QB_WORD_SCORE
{
    int32_t factor;        /* 5, 3, 2 or 1 by the word's points */
    float life_gain;       /* life added, before the cap at 100 */
    uint32_t progress_gain;
    bool level_passed;     /* the level meter passed a multiple of 150 */
} QB_WORD_SCORE;

/* true for the story modes, 24 and above */
bool qb_game_mode_is_story(int mode);
/* the worth of one letter, 1 to 5 by its weight; 0 for anything but A to Z */
int qb_game_letter_value(char c);
int qb_game_figure_base_points(const char *word);
int qb_game_figure_total_points(const QB_DICTIONARY *dictionary, int index);
/* the dictionary index of the player's best word so far, or -1 */
int qb_get_best_word(QB_INSTANCE *instance);
void qb_game_setup_type(QB_INSTANCE *instance);

/* the life and progress factor of a word worth these points */
int qb_game_word_factor(int points);
/* Adds a valid word's points to the player and feeds the meters the game's
   switches allow: life, story progress with its level-up bonus, or casual mode's
   fixed progress per word. */
QB_WORD_SCORE qb_game_apply_word_score(QB_GAME *game, QB_PLAYER *player, int points, int word_length);

#endif
