/* instance: the one game instance that owns every record of the game, the state
   ids, and the game-wide state machine the framework drives. */
#ifndef QB_INSTANCE_H
#define QB_INSTANCE_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <cstdint>

#include "game/credits.h"
#include "game/input.h"
#include "game/messages.h"
#include "game/session.h"
#include "game/title.h"
#include "r7f/rng.h"

/* Defines the state ids and the single record that the rest of the game works on.
   qb_create_instance makes the record, and qb_logic, qb_render and qb_process_event then receive
   it as their untyped data pointer. Code changes the game's state by assigning an id to the state
   field, and the next dispatch follows it. An id takes effect only if the dispatch code in the
   instance module knows it. */
#define QB_STATE_TITLE              1
#define QB_STATE_GAME               2
#define QB_STATE_GAME_OVER          3
#define QB_STATE_TITLE_LEADERBOARDS 4
#define QB_STATE_TITLE_EXIT         5
#define QB_STATE_GAME_INTRO         6
#define QB_STATE_GAME_OVER_WAIT     7
#define QB_STATE_TITLE_CREDITS      8
/* The ids have gaps: 9, 15 and 22 are not defined. A state set to such a number runs no logic and
   draws nothing. */
#define QB_STATE_GAME_PAUSED        10
#define QB_STATE_GAME_CONTINUE      11
#define QB_STATE_GAME_QUIT          12
#define QB_STATE_GAME_WIN           13
#define QB_STATE_TITLE_TO_GAME      14
#define QB_STATE_GAME_TALLY         16
#define QB_STATE_GAME_DONE          17
/* Handled apart from the state table, so it needs its own branch in both dispatchers. */
#define QB_STATE_EXIT_MENU          18
#define QB_STATE_GAME_TUTORIAL      19
#define QB_STATE_MUSIC              20
#define QB_STATE_MUSIC_QUIT         21
#define QB_STATE_PRIVACY            23

#define QB_MAX_BITMAPS     64
#define QB_MAX_ANIMATIONS  64
#define QB_MAX_TILE_KITS   8
#define QB_MAX_FONTS       16
#define QB_MAX_SAMPLES     32
#define QB_MAX_ATLASES     2
/* Valid menu ids run from 0 to 63, and a slot may be null. */
#define QB_MAX_MENUS       64
#define QB_MAX_CHARACTERS  16
#define QB_PREFERENCES     7
#define QB_MENU_TEXT_SIZE  256

/* Also the divisor of the fade's alpha, so a countdown has to start at this value for the picture
   to darken from fully clear. */
#define QB_EXIT_FADE_TICKS 60

/* The record holds only pointers to these types, so their headers are needed just where they are
   dereferenced. */
struct R7F_BITMAP;
struct R7F_ANIMATION;
struct R7F_FONT;
struct R7F_ATLAS;
struct R7F_GUI;
struct R7F_INPUT_HANDLER;
struct R7F_OBJECT_LOADER;
struct R7F_ACHIEVEMENTS_LIST;
struct R7NET_LEADERBOARD;
struct QB_LEADERBOARD_RUN;
struct NINE_PATCH_BITMAP;
struct QB_TILE;
struct QB_EFFECTS;
struct QB_MUSIC_QUEUE;
struct QB_DICTIONARY;
struct QB_LEVEL;
struct QB_PLAYLIST;
struct QB_LEGACY_PROFILES;
struct QB_PROFILE;
struct QB_CINEMA;
struct QB_PARTICLE_LIST;
struct QB_SHAPE_LISTS;
struct QB_TEXT_ENTRY;
struct QB_LEVEL_LIST;
struct QB_CHARACTER;

/* Allocated with calloc and released with free, so no constructor or destructor runs for its
   members. New members have to be plain data for which all zero bits are valid, or be set in
   qb_create_instance. */
typedef struct QB_INSTANCE
{
    R7F_BITMAP *bitmap[QB_MAX_BITMAPS];
    R7F_ANIMATION *animation[QB_MAX_ANIMATIONS];
    NINE_PATCH_BITMAP *box;
    QB_TILE *tile[QB_MAX_TILE_KITS];
    R7F_FONT *font[QB_MAX_FONTS];
    bool later_fonts_made; /* the sheets the first picture does not show are made */
    ALLEGRO_SAMPLE *sample[QB_MAX_SAMPLES];
    R7F_ATLAS *atlas[QB_MAX_ATLASES];
    QB_EFFECTS *effects;
    QB_MUSIC_QUEUE *music_queue;
    float dead_zone;
    QB_DICTIONARY *dictionary;
    uint32_t dictionary_checksum;
    QB_LEVEL *level;
    QB_LEVEL *next_level;
    QB_PLAYLIST *playlist;
    int32_t playlist_position;
    int32_t state;
    int32_t paused_from_state;
    /* The state that the exit menu covers, set by qb_close. */
    int32_t previous_state;
    /* Still zero during the first logic tick, which is how that tick knows to leave the later
       fonts alone. */
    int32_t tick;
    int32_t tally_delay;
    /* -1 while no fade runs, positive while it counts down, zero when it has ended. */
    int32_t exit_countdown;
    QB_GAME game;
    QB_MESSAGE_QUEUE global_queue;
    QB_MESSAGE_QUEUE popup_queue;
    int32_t preference[QB_PREFERENCES];
    int32_t input_type;
    int32_t input_index;
    ALLEGRO_JOYSTICK *joystick;
    /* Taken up and cleared by the next normal tick, before the input is read. */
    bool input_reselect_request;
    QB_CREDITS credits;
    R7F_RNG_STATE rng_state;
    R7F_INPUT_HANDLER *input_handler;
    QB_USER_INPUT user_input;
    float resource_scale;
    bool platform_integration;
    R7F_GUI *menu[QB_MAX_MENUS];
    int32_t current_menu;
    int32_t previous_menu;
    int32_t last_selected_element;
    char menu_text[QB_MENU_TEXT_SIZE];
    ALLEGRO_USTR *menu_ustr;
    ALLEGRO_USTR_INFO menu_ustr_info;
    const char *import_file;
    QB_LEGACY_PROFILES *legacy_profiles;
    QB_PROFILE *profile;
    bool profile_held; /* profile.dat could not be read or set aside: it is never saved over */
    R7F_ACHIEVEMENTS_LIST *achievements;
    QB_CINEMA *cinema;
    int32_t win_flag;
    R7F_OBJECT_LOADER *leaderboard_loader;
    /* A heap string, copied into each run so that the worker never reads this one. */
    char *user_key;
    bool user_key_changed;
    /* While a load is under way this may be the loader's placeholder, which the instance must not
       destroy. A fetched board belongs to the instance. */
    R7NET_LEADERBOARD *leaderboard;
    /* Reached by the worker through this pointer, so it must not be replaced or freed until the
       run has ended. */
    QB_LEADERBOARD_RUN *leaderboard_run;
    int32_t leaderboard_mode_slot;
    int32_t leaderboard_type;
    int32_t highlighted_row;
    int32_t highlight_on;
    /* Stays set until the loader is free to start a new run. */
    bool download_request;
    bool leaderboard_failed; /* the last download ended without a board */
    bool tutorial_forced;
    int32_t tutorial_step;
    int32_t tutorial_sprite;
    float tutorial_box_x;
    float tutorial_box_center_y;
    float tutorial_box_width;
    int32_t level_page;
    const char *options_title_caption;
    const char *options_back_caption;
    int32_t player_count;
    QB_PARTICLE_LIST *frontend_particles;
    QB_PARTICLE_LIST *game_particles;
    QB_SHAPE_LISTS *shape_lists;
    QB_TEXT_ENTRY *text_entry;
    QB_TITLE_DATA title;
    QB_LEVEL_LIST *level_list;
    QB_CHARACTER *character[QB_MAX_CHARACTERS];
    int32_t character_count;
} QB_INSTANCE;

QB_INSTANCE *qb_create_instance(void);
void qb_destroy_instance(QB_INSTANCE *instance);
void qb_logic(void *data);
void qb_render(void *data);
void qb_state_logic(int state, QB_INSTANCE *instance);
void qb_state_render(int state, QB_INSTANCE *instance);
void qb_process_event(ALLEGRO_EVENT *event, void *data);
void qb_close(QB_INSTANCE *instance);

/* start-up and shutdown */
bool qb_initialize(int argc, char **argv, QB_INSTANCE *instance);
void qb_exit(QB_INSTANCE *instance);

#endif
