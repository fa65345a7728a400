/* session: the game in play, its set-up, tick and end. */
#ifndef QB_SESSION_H
#define QB_SESSION_H

#include <allegro5/allegro.h>
#include <cstdint>

#include "game/board.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/sprites.h"
#include "r7f/rng.h"

#define QB_GURU_APPARITION_APPEARING 2
#define QB_GURU_APPARITION_LEAVING   3

struct QB_INSTANCE;

/* the guru's face that shows above the board while the light bulb lasts */
typedef struct QB_GURU_APPARITION
{
    bool active;
    float size;
    float bob;
    float bob_direction;
    int32_t state;
    int32_t counter;
    ALLEGRO_COLOR color;
} QB_GURU_APPARITION;

typedef struct QB_GAME
{
    int32_t mode;
    QB_BOARD_TILE tiles[QB_BOARD_TILES];
    QB_PLAYER players[QB_MAX_PLAYERS];
    int32_t powerup_bag[QB_POWERUP_BAG];
    int32_t powerup_bag_count;
    int32_t powerup_countdown;
    int32_t hazard_timer;
    QB_SPRITE sprites[QB_MAX_SPRITES];
    QB_SPRITE *sprite_draw_list[QB_MAX_SPRITE_DRAW_LIST];
    int32_t sprite_draw_count;
    bool story_completed;
    int32_t normal_move_range;
    int32_t health_box_switch;
    int32_t light_bulb_switch;
    int32_t hourglass_switch;
    QB_GURU_APPARITION apparition;
    bool powerups_on;
    bool hazards_on;
    bool life_meter_on;
    bool progress_by_word;
    bool invalid_words_exchangeable;
    int32_t transition_timer;
    bool transition_running;
    double music_position;
    double music_previous_position;
    double music_track_length;
    bool music_fast_forward;
    float music_end_fade;
    bool music_ending;
    int32_t pending_level_changes;
    R7F_RNG_STATE rng_state;
    int32_t player_count;
    int32_t current_player;
    QB_MESSAGE_QUEUE messages;
} QB_GAME;

void qb_game_logic(QB_INSTANCE *instance);
/* ends the game: the score tally outside the story modes, the story's end in them */
void qb_game_end(QB_INSTANCE *instance);

#endif
