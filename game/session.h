/* session: the game in play, its set-up, tick and end. */
#ifndef QB_SESSION_H
#define QB_SESSION_H

#include <cstdint>

#include "game/board.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/sprites.h"
#include "r7f/rng.h"

struct QB_INSTANCE;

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
    int32_t normal_move_range;
    int32_t health_box_switch;
    int32_t light_bulb_switch;
    int32_t hourglass_switch;
    bool powerups_on;
    bool hazards_on;
    bool life_meter_on;
    bool progress_by_word;
    bool invalid_words_exchangeable;
    double music_position;
    double music_previous_position;
    double music_track_length;
    bool music_fast_forward;
    float music_end_fade;
    bool music_ending;
    R7F_RNG_STATE rng_state;
    QB_MESSAGE_QUEUE messages;
} QB_GAME;

void qb_game_logic(QB_INSTANCE *instance);

#endif
