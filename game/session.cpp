/* session: a game's start, its play tick, the apparition, the overlay button and
   every way a game ends. */
#include "game/session.h"
#include "game/session_internal.h"
#include "game/board.h"
#include "game/credits.h"
#include "game/effects.h"
#include "game/hazards.h"
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/leaderboard_screen.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/messages.h"
#include "game/music_queue.h"
#include "game/overlays.h"
#include "game/particles.h"
#include "game/preferences.h"
#include "game/random.h"
#include "game/scoring.h"
#include "game/session_states.h"
#include "game/session_states_internal.h"
#include "game/shapes.h"
#include "game/sprites.h"
#include "game/startup.h"
#include "game/title.h"
#include "modules/cinema.h"
#include "modules/profile.h"
#include "r7f/collision.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/file.h"
#include "r7f/gui.h"
#include "r7f/music.h"
#include "r7f/rng.h"
#include "r7f/sound.h"
#include "r7f/touch.h"

#include <cstring>

#define QB_SAMPLE_DESTROY   17
#define QB_SAMPLE_MENU_TAP  23
#define QB_SAMPLE_MENU_MOVE 24

#define QB_FONT_BANNER 5

#define QB_PUZZLE_TALLY_DELAY 60
#define QB_HISTORY_GROWTH     1000
#define QB_START_COUNTDOWN    30
#define QB_DROP_START_Z       (-427.0f)
#define QB_DROP_START_VZ      14.0f
#define QB_CHARACTER_SIZE     25.0f
#define QB_FLASH_LIFE         10
#define QB_BOX_STEP           32
#define QB_APPARITION_FADE    30
// The apparition's alpha is counter / 240. With the counter stopping its rise at
// QB_APPARITION_FADE, 30, a full fade-in reaches 30 / 240 = 0.125, so the figure stays faint.
// Changing the fade length also changes this peak.
#define QB_APPARITION_ALPHA   240.0f
#define QB_APPARITION_BOB     0.01f
#define QB_APPARITION_BOB_MAX 0.25f
#define QB_SHAPE_START_X      854.0f
#define QB_SHAPE_SLOPE        (-0.25f)
#define QB_SHAPE_CHAIN_X      (-64.0f)
#define QB_EXIT_FADE          60

// Start height and depth for each scenery layer: layer 0 at y 0 and z 128, layer 1 at y 40 and z
// 0. Raising QB_SHAPE_LAYERS without adding values here compiles, but gives the extra layers 0 for
// both.
static const float _qb_shape_start_y[QB_SHAPE_LAYERS] = {0.0f, 40.0f};
static const float _qb_shape_start_z[QB_SHAPE_LAYERS] = {128.0f, 0.0f};

/* ---- helpers --------------------------------------------------------------- */

static QB_PLAYER *_qb_player(QB_INSTANCE *instance)
{
    // Code that goes through this helper acts on players[0], whatever game->current_player holds.
    return &instance->game.players[0];
}

// Finds the story by the mode's offset from QB_MODE_STORY and gives null for a mode that is not a
// story, a missing list or an index past its end. Callers use that null as their test for playing
// outside a story.
static const QB_STORY_MODE *_qb_game_story(QB_INSTANCE *instance)
{
    const QB_LEVEL_LIST *list = instance->level_list;
    int index = instance->game.mode - QB_MODE_STORY;
    if(!qb_game_mode_is_story(instance->game.mode) || !list || !list->stories || index >= list->story_count)
        return nullptr;
    return &list->stories[index];
}

// The timer is held while levels or cinema scripts load, so that the wait does not count as ticks.
// Each path that stops it must start it again, failures included, or the game stands still.
static void _qb_stop_timer(void)
{
    if(r7f_timer)
        al_stop_timer(r7f_timer);
}

static void _qb_start_timer(void)
{
    if(r7f_timer)
        al_start_timer(r7f_timer);
}

static void _qb_play(QB_INSTANCE *instance, int sample, float volume)
{
    r7f_play_sample(instance->sample[sample], volume, 0.0f, 1.0f);
}

// Both pointers are cleared after the free, so calling this twice, or loading a level that then
// fails, leaves no pointer to a destroyed level.
static void _qb_free_levels(QB_INSTANCE *instance)
{
    qb_destroy_level(instance->level);
    qb_destroy_level(instance->next_level);
    instance->level = nullptr;
    instance->next_level = nullptr;
}

// Replaces a box: the old one is destroyed here, so the caller must pass the pointer it holds and
// store the result over it.
static R7F_COLLISION_OBJECT *_qb_new_box(R7F_COLLISION_OBJECT *old, float x, float y, float w, float h)
{
    r7f_destroy_collision_object(old);
    return r7f_create_collision_object(x, y, w, h, QB_BOX_STEP, QB_BOX_STEP, 0);
}

/* The boxes are set to none once freed, so that a later start or exit does not free
   them again. */
void _qb_game_free_collision_boxes(QB_GAME *game)
{
    r7f_destroy_collision_object(game->players[0].sprite.cobject);
    game->players[0].sprite.cobject = nullptr;
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        r7f_destroy_collision_object(game->sprites[i].cobject);
        game->sprites[i].cobject = nullptr;
    }
}

/* ---- start ----------------------------------------------------------------- */

static void _qb_deal_board(QB_INSTANCE *instance, int flags)
{
    QB_GAME *game = &instance->game;
    if(flags & QB_GAME_INIT_ANIMATE_BOARD)
    {
        // An animated deal needs both the flag and board_animates_in; with the flag alone the
        // board keeps its tiles. _qb_reset_session clears board_animates_in later in the same
        // start, so a request serves one deal.
        if(!game->board_animates_in)
            return;
        // Counter 0 starts qb_game_board_fill_logic, which replaces the unfilled tiles one
        // diagonal at a time.
        game->board_fill_counter = 0;
        for(int i = 0; i < QB_BOARD_TILES; i++)
        {
            game->tiles[i].letter = QB_TILE_UNFILLED;
            game->tiles[i].hazard_marker = 0;
        }
        return;
    }
    // A negative counter means that no fill is running, so the letters dealt here are not dealt
    // over by the play tick.
    game->board_fill_counter = -1;
    for(int i = 0; i < QB_BOARD_TILES; i++)
    {
        game->tiles[i].letter = qb_board_generate_letter(false, instance);
        game->tiles[i].state = 0;
        game->tiles[i].flags = 0;
    }
}

// Must follow _qb_deal_board, which writes a letter on the centre tile too; this empties it for
// the character, who starts at column 3, row 3. Outside a story the level is simply the start
// level and progress is 0.
static void _qb_place_level(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    player->level = player->start_level;
    game->tiles[QB_BOARD_CENTER].letter = QB_TILE_EMPTY;
    player->progress = 0;
    const QB_STORY_MODE *story = _qb_game_story(instance);
    if(!story)
        return;
    qb_update_hazard_chart(instance);
    if(player->level > story->last_level)
        player->level = story->last_level;
    // Progress is counted from start_level, not from the clamped level. With first_level 1 and
    // start_level 4 it becomes 3 * QB_STORY_PROGRESS_STEP, as if the three levels before had been
    // played.
    if(player->start_level > story->first_level)
        player->progress = static_cast<uint32_t>(player->start_level - story->first_level) * QB_STORY_PROGRESS_STEP;
}

// Resets the player for a new game but leaves level, start_level and progress alone, because
// _qb_place_level has just set them.
static void _qb_reset_player(QB_INSTANCE *instance, int flags)
{
    QB_PLAYER *player = _qb_player(instance);
    player->column = player->row = 3;
    player->hover_column = player->hover_row = 3;
    player->move_range = 0;
    player->powers = 0;
    player->motion = QB_PLAYER_MOTION_DROP_IN;
    player->range_tick = 0;
    player->score = 0;
    player->life = QB_MAX_LIFE;
    player->life_empty = false;
    player->freeze = 0.0f;
    player->valid_words = 0;
    player->word_count = 0;
    player->best_count = 0;
    player->words_timer = 0;
    player->best_timer = 0;
    player->word[0] = 0;
    player->word_length = 0;
    player->word_valid = false;
    player->words_this_level = 0;
    player->click_count = 0;
    if(flags & QB_GAME_INIT_KEEP_LEVEL)
        player->no_tutorial = false;
    QB_SPRITE *sprite = &player->sprite;
    // The box pointer is saved before the memset, which would otherwise wipe it and leak the box;
    // _qb_new_box then destroys it and makes the new one.
    R7F_COLLISION_OBJECT *box = sprite->cobject;
    memset(sprite, 0, sizeof(*sprite));
    sprite->kind = QB_SPRITE_CHARACTER;
    sprite->state = QB_SPRITE_STATE_NORMAL;
    sprite->active = true;
    sprite->size = QB_CHARACTER_SIZE;
    sprite->x = sprite->y = static_cast<float>(QB_BOARD_TILE_SIZE * 3);
    sprite->z = QB_DROP_START_Z;
    sprite->vz = QB_DROP_START_VZ;
    sprite->cobject = _qb_new_box(box, 8.0f, 8.0f, 24.0f, 24.0f);
}

// Every slot gets a fresh box although all of them start inactive, so a box does not depend on
// whether its slot is in use.
static void _qb_reset_sprites(QB_GAME *game)
{
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        game->sprites[i].cobject = _qb_new_box(game->sprites[i].cobject, 0.0f, 0.0f, 32.0f, 32.0f);
        game->sprites[i].active = false;
    }
    game->sprite_draw_count = 0;
}

/* One layer of scenery: a first shape, then shapes chained behind it until the last
   one reaches the left edge or the layer is full. A level without shapes lays none. */
static int _qb_lay_shape_layer(QB_SHAPE *layer, int capacity, const QB_LEVEL *level, int index)
{
    // The whole layer is switched off before the early return, so a level without shapes does not
    // keep the scenery of the one before.
    for(int i = 0; i < capacity; i++)
        layer[i].active = false;
    if(!level || level->shape_count <= 0 || !level->shape_texture || capacity <= 0)
        return 0;
    ALLEGRO_BITMAP *texture = level->shape_texture->bitmap;
    qb_generate_shape(&layer[0], &level->shape[qb_rand() % level->shape_count], texture, QB_SHAPE_START_X,
                      _qb_shape_start_y[index], _qb_shape_start_z[index], QB_SHAPE_SLOPE);
    int count = 1;
    // Each new shape joins the previous one, starting from x 854. The chain ends once the last
    // shape's x is -64 or less; the capacity check keeps it inside the array when the shapes are
    // too short to get that far.
    while(layer[count - 1].x > QB_SHAPE_CHAIN_X && count < capacity)
    {
        qb_connect_shape(&layer[count], &layer[count - 1], &level->shape[qb_rand() % level->shape_count], texture);
        count++;
    }
    return count;
}

static void _qb_lay_scenery(QB_INSTANCE *instance)
{
    QB_SHAPE_LISTS *lists = instance->shape_lists;
    for(int i = 0; i < QB_SHAPE_LAYERS; i++)
        instance->game.shape_count[i] =
            lists ? _qb_lay_shape_layer(lists->layer[i], lists->capacity, instance->level, i) : 0;
    if(instance->level)
        instance->level->shape_placed = true;
}

// The old level and any preloaded one are freed before the load, so a failure returns false with
// both pointers null. The player's level must already be set, which is why _qb_place_level comes
// earlier in a start.
static bool _qb_load_game_level(QB_INSTANCE *instance)
{
    _qb_free_levels(instance);
    instance->level = qb_load_level(_qb_player(instance)->level, 0, instance);
    if(!instance->level)
        return false;
    _qb_lay_scenery(instance);
    return true;
}

// Runs after _qb_place_level, since shown_progress is copied from progress: a story begun at a
// later level then shows its meter at the right height from the first tick.
static void _qb_reset_session(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    game->messages.count = 0;
    instance->popup_queue.count = 0;
    player->shown_progress = static_cast<int32_t>(player->progress);
    player->shown_life = 0.0f;
    player->progress_moved = false;
    game->board_animates_in = false;
    game->story_completed = false;
    game->transition_timer = 0;
    game->transition_running = false;
    game->pending_level_changes = 0;
    game->panel_x = QB_GAME_PANEL_X;
    game->current_player = 0;
    game->best_word = -1;
    game->unused_tiles = 0;
    // Level -1 means that no preload has failed; a number left from the last game would stop
    // _qb_preload_next_level from asking for that level.
    game->failed_preload_level = -1;
    // The name banner is added after the message count is set to 0 above; added earlier, it would
    // be lost.
    if(game->mode == QB_MODE_TURNS && instance->profile)
        qb_add_message(&game->messages, QB_MESSAGE_BANNER, instance->profile->name, instance->font[QB_FONT_BANNER], 0,
                       instance);
}

// Tests start_level because player->level is already clamped. With last_level 20 and start_level
// 21, the level is 20 and only start_level still tells that the story is finished.
static bool _qb_story_beyond_end(QB_INSTANCE *instance)
{
    const QB_STORY_MODE *story = _qb_game_story(instance);
    return story && _qb_player(instance)->start_level > story->last_level;
}

static void _qb_begin_play(QB_INSTANCE *instance, int flags)
{
    // The state changes only if no flag other than QB_GAME_INIT_UNCOUNTED is set. A start with any
    // other flag, such as QB_GAME_INIT_ANIMATE_BOARD, leaves instance->state as the caller had it.
    if(!(flags & ~QB_GAME_INIT_UNCOUNTED))
    {
        if(instance->game.mode == QB_MODE_MUSIC)
        {
            instance->state = QB_STATE_MUSIC;
            qb_play_level_music(instance->level, instance);
            return;
        }
        instance->state = QB_STATE_GAME;
    }
    if(_qb_story_beyond_end(instance))
    {
        // story_completed must be set before the call, as qb_game_end_story reads it to choose the
        // won ending over the lost one.
        instance->game.story_completed = true;
        qb_game_end_story(instance);
    }
    else if(!(flags & QB_GAME_INIT_NO_MUSIC))
        qb_play_level_music(instance->level, instance);
}

// Starts a game in a fixed order: seeds, board, level number, player, sprites, level data, session
// state, then music or ending. Returns false if the profile cannot grow or the level does not
// load; callers must check it, since much of the game has been reset by then.
bool qb_game_initialize(QB_INSTANCE *instance, int flags)
{
    QB_GAME *game = &instance->game;
    // Both generators are seeded before the board is dealt, so its letters come from the new seed.
    uint32_t seed = qb_clock_seed();
    r7f_srand(&game->rng_state, seed);
    qb_srand(seed);
    qb_reset_particle_list(instance->frontend_particles);
    qb_setup_board_tiles(instance);
    _qb_deal_board(instance, flags);
    _qb_place_level(instance);
    qb_game_setup_type(instance);
    qb_game_generate_powerups(game);
    game->powerup_countdown = QB_START_COUNTDOWN;
    _qb_player(instance)->progress_moved = false;
    _qb_reset_player(instance, flags);
    _qb_reset_sprites(game);
    game->apparition.active = false;
    game->apparition.bob_direction = -1.0f;
    if(instance->profile && !(flags & QB_GAME_INIT_UNCOUNTED))
    {
        instance->profile->games_played++;
        if(!qb_expand_profile(instance->profile, QB_HISTORY_GROWTH))
            return false;
    }
    _qb_stop_timer();
    // With QB_GAME_INIT_KEEP_LEVEL the loaded level and its scenery stay as they are. A failed
    // load must restart the timer before returning, because it was stopped just above.
    if(!(flags & QB_GAME_INIT_KEEP_LEVEL) && !_qb_load_game_level(instance))
    {
        _qb_start_timer();
        return false;
    }
    _qb_reset_session(instance);
    _qb_begin_play(instance, flags);
    _qb_start_timer();
    return true;
}

/* ---- play tick ------------------------------------------------------------- */

/* The next story level loads in the background; a level whose load failed at once
   waits for the next level-change request before it is asked for again. */
static void _qb_preload_next_level(QB_INSTANCE *instance)
{
    // Called on every play tick, so the checks matter: a next_level already held, the story's last
    // level or a remembered failure each end it without a new load. Only a load that returns null
    // at once is remembered.
    const QB_STORY_MODE *story = _qb_game_story(instance);
    int next = _qb_player(instance)->level + 1;
    if(!story || instance->next_level || next > story->last_level || instance->game.failed_preload_level == next)
        return;
    instance->next_level = qb_load_level(next, QB_LEVEL_LOAD_ASYNC, instance);
    if(!instance->next_level)
    {
        instance->game.failed_preload_level = next;
        instance->game.failed_preload_tick = instance->tick;
    }
}

// Counts the request in any case. A failed preload is tried again only when QB_PRELOAD_RETRY_TICKS
// or more have passed since the failure, so quick level changes do not repeat a failing load. The
// age means nothing while failed_preload_level is negative, hence that test first.
void qb_game_request_level_change(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    game->pending_level_changes++;
    int64_t age = static_cast<int64_t>(instance->tick) - game->failed_preload_tick;
    if(game->failed_preload_level < 0 || age < QB_PRELOAD_RETRY_TICKS)
        return;
    game->failed_preload_level = -1;
    _qb_preload_next_level(instance);
}

void qb_game_board_fill_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    if(game->board_fill_counter < 0)
        return;
    int v = ++game->board_fill_counter;
    // The last diagonal, the corner opposite the first tile, is dealt at count 2 * (columns + rows
    // - 1). QB_BOARD_FILL_TICKS must be greater than that, or the fill stops with tiles still
    // unfilled.
    if(v >= QB_BOARD_FILL_TICKS)
    {
        game->board_fill_counter = -1;
        return;
    }
    if(v % 2 || v < 2)
        return;
    // Even counts deal one diagonal each: count 2 gives diagonal 0, the single tile at column 0,
    // row 0; count 4 gives diagonal 1, two tiles. Diagonal 6, at count 14, passes the centre,
    // which is skipped to stay empty for the character.
    int diagonal = v / 2 - 1;
    for(int column = 0; column < QB_BOARD_COLUMNS; column++)
    {
        int row = diagonal - column;
        if(row < 0 || row >= QB_BOARD_ROWS || (column == 3 && row == 3))
            continue;
        game->tiles[row * QB_BOARD_COLUMNS + column].letter = qb_board_generate_letter(false, instance);
        qb_add_board_particle(al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f), column, row, QB_FLASH_LIFE, instance);
    }
}

static void _qb_transition_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    // When the timer falls from 1 to 0 the code goes on to the completion check in the same tick;
    // above 0 it waits.
    if(game->transition_timer > 0)
    {
        game->transition_timer--;
        if(game->transition_timer > 0)
            return;
    }
    if(game->transition_running && qb_level_transition_complete(instance))
    {
        qb_destroy_level(instance->next_level);
        // Clearing the pointer reopens the slot, so _qb_preload_next_level can ask for the
        // following level on the next tick.
        instance->next_level = nullptr;
        game->transition_running = false;
    }
}

// One tick of play. The state is noted at the start because the rules below can end the game; if
// it has changed, the overlay input and the level transition are skipped for this tick, though the
// messages and play time have still advanced.
void qb_game_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    int state = instance->state;
    _qb_preload_next_level(instance);
    qb_game_board_fill_logic(instance);
    qb_process_particle_list(instance->game_particles);
    if(game->hazards_on)
        qb_game_hazard_logic(instance);
    qb_clear_board_flags(instance);
    qb_game_sprite_logic(game, instance);
    qb_board_logic(instance);
    qb_game_player_control(instance);
    qb_game_player_logic(instance);
    qb_player_rules_logic(instance);
    qb_game_guru_logic(instance);
    qb_game_level_bg_logic(instance);
    qb_message_logic(&game->messages, false);
    qb_message_logic(&instance->popup_queue, true);
    if(instance->profile)
        instance->profile->play_ticks++;
    /* A game that ended during this tick opens no pause dialog over its end. */
    if(instance->state != state)
        return;
    // Back is tested first, so a tick with back pressed does not also handle the overlay button.
    // During the tally the button is ignored but back still works.
    if(instance->user_input.back.pressed)
        qb_menu_proc_overlay_menu(instance, 0, instance->menu[QB_MENU_GAME_OVERLAY]);
    else if(instance->state != QB_STATE_GAME_TALLY)
        qb_game_process_overlay_menu(instance->menu[QB_MENU_GAME_OVERLAY], instance);
    _qb_transition_logic(instance);
}

void qb_game_scroll_level_name(QB_INSTANCE *instance)
{
    const char *name = instance->level && instance->level->name ? instance->level->name : "";
    qb_add_message(&instance->game.messages, QB_MESSAGE_BANNER, name, instance->font[QB_FONT_BANNER], 0, instance);
}

// Fades the apparition and makes its size sway. The sway goes on while it is inactive; only the
// fade and colour depend on active.
void qb_game_guru_logic(QB_INSTANCE *instance)
{
    QB_GURU_APPARITION *apparition = &instance->game.apparition;
    if(apparition->active)
    {
        if(apparition->state == QB_GURU_APPARITION_APPEARING && apparition->counter < QB_APPARITION_FADE)
            apparition->counter++;
        else if(apparition->state == QB_GURU_APPARITION_LEAVING && --apparition->counter <= 0)
            apparition->active = false;
        float c = static_cast<float>(apparition->counter) / QB_APPARITION_ALPHA;
        // The same value goes to all four channels, which is white with premultiplied alpha, so
        // the picture fades without changing its hue.
        apparition->color = al_map_rgba_f(c, c, c, c);
    }
    apparition->size += apparition->bob;
    // bob is the speed of the size change. It moves by 0.01 a tick and turns round at 0.25 either
    // way, so going from one limit to the other takes about 50 ticks. bob_direction must not be 0,
    // or the speed would never change; qb_game_initialize sets it to -1.
    apparition->bob += apparition->bob_direction * QB_APPARITION_BOB;
    if((apparition->bob > 0.0f && apparition->bob >= QB_APPARITION_BOB_MAX) ||
       (apparition->bob < 0.0f && apparition->bob <= -QB_APPARITION_BOB_MAX))
        apparition->bob_direction = -apparition->bob_direction;
}

void qb_game_process_overlay_menu(R7F_GUI *gui, QB_INSTANCE *instance)
{
    if(!gui)
        return;
    const QB_USER_INPUT *input = &instance->user_input;
    instance->last_selected_element = gui->selected;
    if(instance->input_type == QB_INPUT_MOUSE)
        r7f_select_hover_gui_element(gui, input->pointer_x, input->pointer_y);
    else if(instance->input_type == QB_INPUT_TOUCH)
        r7f_select_hover_gui_element(gui, -1.0f, -1.0f);
    if(instance->state == QB_STATE_MUSIC)
    {
        // Taken after the hover step, so the move sound follows direction keys and not the
        // pointer. Opposite keys in one tick can cancel out, and then nothing sounds.
        int before = gui->selected;
        if(input->up.pressed || input->left.pressed)
            r7f_select_previous_gui_element(gui);
        if(input->down.pressed || input->right.pressed)
            r7f_select_next_gui_element(gui);
        if(gui->selected != before)
            _qb_play(instance, QB_SAMPLE_MENU_MOVE, 0.75f);
    }
    if(!input->select.pressed)
        return;
    if(instance->input_type == QB_INPUT_TOUCH)
        r7f_select_hover_gui_element(gui, r7f_get_touch_x(1), r7f_get_touch_y(1));
    if(gui->selected < 0)
        return;
    _qb_play(instance, QB_SAMPLE_MENU_TAP, 1.0f);
    r7f_activate_selected_gui_element(gui, instance);
}

/* ---- ends ------------------------------------------------------------------ */

void qb_game_end(QB_INSTANCE *instance)
{
    // A story has its own ending with cinema scripts; other modes go to the tally, which puzzle
    // mode holds back by 60. Hover position -1 lies outside the board, so no tile stays marked.
    if(qb_game_mode_is_story(instance->game.mode))
    {
        qb_game_end_story(instance);
        return;
    }
    QB_PLAYER *player = _qb_player(instance);
    qb_game_tally_score(instance);
    instance->state = QB_STATE_GAME_TALLY;
    instance->tally_delay = instance->game.mode == QB_MODE_PUZZLE ? QB_PUZZLE_TALLY_DELAY : 0;
    player->hover_column = -1;
    player->hover_row = -1;
}

static bool _qb_clears_tile_under(char code)
{
    return code == QB_TILE_HEALTH_BOX || code == QB_TILE_DEBRIS || code == QB_TILE_LIGHT_BULB ||
           code == QB_TILE_HOURGLASS;
}

// Only the first active sprite plays the sound, so that a full board does not play it many times
// over at once. A laser leaves the tile under it alone.
static void _qb_explode_every_sprite(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    bool first = true;
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *sprite = &game->sprites[i];
        if(!sprite->active)
            continue;
        qb_explode_sprite(sprite, instance);
        if(first)
            _qb_play(instance, QB_SAMPLE_DESTROY, 1.0f);
        first = false;
        if(sprite->kind == QB_SPRITE_LASER)
            continue;
        QB_BOARD_TILE *tile = qb_tile_under_sprite(sprite, instance);
        if(tile && _qb_clears_tile_under(tile->letter))
            tile->letter = QB_TILE_EMPTY;
    }
}

// word_count is set to 0 at each start, so this asks whether the present game has any word to
// send. Ask before a new game starts.
bool _qb_game_uploads_follow(QB_INSTANCE *instance)
{
    return instance->preference[QB_PREFERENCE_UPLOAD_SCORES] && _qb_player(instance)->word_count > 0;
}

/* the leaderboard of the game's mode, shown once its download arrives */
void _qb_game_show_leaderboard(QB_INSTANCE *instance)
{
    // Sets the menu but not instance->state: each caller chooses the state in which the
    // leaderboard is shown.
    instance->leaderboard_mode_slot = instance->game.mode;
    instance->leaderboard_type = QB_LEADERBOARD_HIGH_SCORE;
    instance->highlight_on = 1;
    _qb_unload_leaderboard(instance);
    qb_create_leaderboard_menu(instance->game.mode, QB_LEADERBOARD_HIGH_SCORE, instance);
    qb_download_scores(instance);
    instance->current_menu = QB_MENU_DYNAMIC;
}

static void _qb_story_won(QB_INSTANCE *instance, const QB_STORY_MODE *story)
{
    // A missing story or a script that fails to load both give a null cinema, and the win then
    // goes straight to the title. Either way the timer stopped by qb_game_end_story is started
    // again at the end.
    instance->cinema = story ? qb_load_cinema_script(story->ending_script, instance->resource_scale) : nullptr;
    if(instance->cinema)
    {
        qb_set_cinema_view_callbacks(instance->cinema, qb_ending_view_logic, qb_ending_view_render);
        qb_credits_initialize(&instance->credits, 1, instance);
        instance->win_flag = 0;
        instance->state = QB_STATE_GAME_WIN;
    }
    else
    {
        qb_title_load_data(instance, true);
        instance->current_menu = QB_MENU_MAIN;
        instance->state = QB_STATE_TITLE;
    }
    _qb_start_timer();
}

static void _qb_story_lost(QB_INSTANCE *instance, const QB_STORY_MODE *story)
{
    // The cinema is optional here: without one the game still reaches its game over state, only
    // with no view callbacks set.
    instance->cinema = story ? qb_load_cinema_script(story->game_over_script, instance->resource_scale) : nullptr;
    if(instance->cinema)
        qb_set_cinema_view_callbacks(instance->cinema, qb_game_view_logic, qb_game_view_render);
    _qb_start_timer();
    if(_qb_game_uploads_follow(instance))
    {
        instance->state = QB_STATE_GAME_OVER_WAIT;
        _qb_game_show_leaderboard(instance);
        return;
    }
    instance->state = QB_STATE_GAME_OVER;
    qb_select_menu(QB_MENU_GAME_OVER, instance);
}

void qb_game_end_story(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    game->tiles[player->row * QB_BOARD_COLUMNS + player->column].letter = QB_TILE_EMPTY;
    player->motion = QB_PLAYER_MOTION_FLY_AWAY;
    // A visible apparition is told to leave rather than switched off, so qb_game_guru_logic can
    // fade it out while its counter runs down.
    if(game->apparition.active)
    {
        player->powers &= ~QB_POWER_LIGHT_BULB;
        game->apparition.state = QB_GURU_APPARITION_LEAVING;
        player->range_tick = 0;
    }
    _qb_update_high_scores(instance);
    qb_game_update_best_flags(instance);
    _qb_explode_every_sprite(instance);
    _qb_stop_timer();
    // Draws one frame after the explosions and before the scripts load, since no tick will redraw
    // the screen while the timer is stopped. It is skipped when there is no display.
    if(r7f_display)
        r7f_render(true);
    // The old cinema is destroyed before the won or lost step overwrites the pointer, which would
    // otherwise leak it.
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
    if(game->story_completed)
        _qb_story_won(instance, _qb_game_story(instance));
    else
        _qb_story_lost(instance, _qb_game_story(instance));
}

void _qb_game_release(QB_INSTANCE *instance)
{
    _qb_game_free_collision_boxes(&instance->game);
    _qb_free_levels(instance);
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
}

void qb_game_exit(QB_INSTANCE *instance)
{
    // The profile is saved before the game's data is released and the title loaded.
    qb_save_player_profile(instance);
    _qb_game_release(instance);
    qb_reset_particle_list(instance->frontend_particles);
    qb_title_load_data(instance, true);
    instance->state = QB_STATE_TITLE;
    instance->current_menu = QB_MENU_MAIN;
}

/* The story branch loads the title once, through the exit. */
void _qb_game_back_to_title(QB_INSTANCE *instance)
{
    _qb_update_high_scores(instance);
    qb_game_update_best_flags(instance);
    // Worked out once and kept, because the story branch needs the answer again after
    // qb_game_exit.
    bool uploads = _qb_game_uploads_follow(instance);
    if(uploads)
    {
        _qb_game_show_leaderboard(instance);
        instance->state = QB_STATE_TITLE_LEADERBOARDS;
    }
    if(qb_game_mode_is_story(instance->game.mode))
    {
        qb_game_exit(instance);
        qb_play_music(instance->music_queue, "data/music/theme.ogg");
        // qb_game_exit has just set the main menu and title state, so the leaderboard's menu and
        // state chosen above must be set again here.
        instance->current_menu = uploads ? QB_MENU_DYNAMIC : QB_MENU_MAIN;
        instance->state = uploads ? QB_STATE_TITLE_LEADERBOARDS : QB_STATE_TITLE;
    }
    else
    {
        r7f_stop_music();
        // Outside a story the state ends as QB_STATE_GAME_DONE with or without uploads, and the
        // levels and boxes are not released here.
        instance->state = QB_STATE_GAME_DONE;
    }
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f),
               QB_EXIT_FADE);
}
