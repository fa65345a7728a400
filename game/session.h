/* session: the game in play. The game record, the start of a game in every mode
   (a fresh or animated board, the level and its scenery, the character and the
   collision boxes, the seeds), the tick of the play state in the order every play
   component runs, the guru apparition, the in-game overlay button, and the ways a
   game ends: the score tally, the story's ending or game over, and the title. */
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

/* start flags of qb_game_initialize */
#define QB_GAME_INIT_NO_MUSIC      1
#define QB_GAME_INIT_KEEP_LEVEL    2
#define QB_GAME_INIT_ANIMATE_BOARD 4
/* not a game of its own, so neither counted nor given more word history: the
   tutorial's restarts, the set-up behind an intro whose end starts the game the
   player asked for, and the music mode's moves between tracks. It leaves the
   choice of the next state as the other flags make it. */
#define QB_GAME_INIT_UNCOUNTED     8

#define QB_GAME_PANEL_X          747.0f
#define QB_LEVEL_TRANSITION_TICKS 240
#define QB_BOARD_FILL_TICKS      30
#define QB_SHAPE_LAYERS          2
/* a failed preload is asked for again at most this often: one second of play */
#define QB_PRELOAD_RETRY_TICKS   60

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
    bool board_animates_in;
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
    /* the playlist entry whose level waits in the next-level slot (-1: none), the
       last entry whose preload failed and is skipped (-1: none), and a finished track
       whose change of level waits for the scenery and the next level */
    int32_t music_next_entry;
    int32_t music_skipped_entry;
    bool music_track_ended;
    float panel_x;
    int32_t pending_level_changes;
    int32_t best_word;
    int32_t unused_tiles;
    int32_t board_fill_counter;
    R7F_RNG_STATE rng_state;
    int32_t player_count;
    int32_t current_player;
    int32_t shape_count[QB_SHAPE_LAYERS];
    QB_MESSAGE_QUEUE messages;
    /* the level whose background preload failed, so it is not asked for every tick
       (-1: none), and the instance tick of that attempt */
    int32_t failed_preload_level;
    int32_t failed_preload_tick;
} QB_GAME;

struct R7F_GUI;

/* Starts a game in the instance's mode at the player's start level. False when the
   profile's word history cannot grow or the level cannot be loaded. */
bool qb_game_initialize(QB_INSTANCE *instance, int flags);
/* one tick of the play state */
void qb_game_logic(QB_INSTANCE *instance);
/* asks for one more level change; a failed preload of the next level is asked for
   again when its last attempt is at least a second old */
void qb_game_request_level_change(QB_INSTANCE *instance);
/* one tick of the diagonal board fill while it runs */
void qb_game_board_fill_logic(QB_INSTANCE *instance);
/* the level name as a banner in the game messages */
void qb_game_scroll_level_name(QB_INSTANCE *instance);
/* the apparition's fade and its pulse */
void qb_game_guru_logic(QB_INSTANCE *instance);
/* pointer, keys and activation of an overlay GUI */
void qb_game_process_overlay_menu(R7F_GUI *gui, QB_INSTANCE *instance);
/* ends the game: the score tally outside the story modes, the story's end in them */
void qb_game_end(QB_INSTANCE *instance);
void qb_game_end_story(QB_INSTANCE *instance);
/* saves the profile, frees the game's levels and boxes and goes to the title */
void qb_game_exit(QB_INSTANCE *instance);

#endif
