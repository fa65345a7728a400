/* session_states: the states around play. The story intro, pause, continue and
   quit with or without a cut-scene, the win with the ending and the credits, the
   score tally, game over and the done screen; the live-game views that cut-scenes
   draw, and the recording of the personal high score and best word. */
#include "game/session_states.h"
#include "game/session_states_internal.h"
#include "game/board.h"
#include "game/credits.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/messages.h"
#include "game/music_mode.h"
#include "game/music_queue.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/session.h"
#include "game/session_internal.h"
#include "game/shapes.h"
#include "game/sprites.h"
#include "game/title.h"
#include "game/tutorial.h"
#include "modules/cinema.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/touch.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstdio>

#define QB_FONT_TALLY          4
#define QB_FONT_ENDING_WORDS   0
#define QB_ENDING_WORDS_ALPHA  0.125f
// Charged for each letter left over, so 3 unused tiles cost 300 points.
#define QB_UNUSED_TILE_PENALTY 100
#define QB_CREDITS_FAST_STEPS  16
#define QB_STATE_FADE_TICKS    60
#define QB_SONG_FADE_RATE      (1.0f / 60.0f)
#define QB_SCREEN_WIDTH        854
#define QB_SCREEN_HEIGHT       480

/* ---- helpers --------------------------------------------------------------- */

static QB_PLAYER *_qb_current_player(QB_INSTANCE *instance)
{
    // An index outside the player array falls back to player 0, so callers can use the result
    // without a check of their own.
    QB_GAME *game = &instance->game;
    int index = game->current_player >= 0 && game->current_player < QB_MAX_PLAYERS ? game->current_player : 0;
    return &game->players[index];
}

static bool _qb_story(const QB_INSTANCE *instance)
{
    return qb_game_mode_is_story(instance->game.mode);
}

// The mode number itself is the index into the profile's per-mode arrays. The slot is written even
// when the answer is false, so it may be used as an index only after a true result.
static bool _qb_profile_slot(const QB_INSTANCE *instance, int *slot)
{
    *slot = instance->game.mode;
    return instance->profile && *slot >= 0 && *slot < QB_PROFILE_SLOTS;
}

/* A missing cut-scene counts as finished, so a state never waits for one. */
static bool _qb_cinema_finished(const QB_INSTANCE *instance)
{
    const QB_CINEMA *cinema = instance->cinema;
    return !cinema || cinema->tick >= cinema->end_tick;
}

/* Runs one tick of the cut-scene while it lasts; true once it has finished. */
static bool _qb_run_cinema(QB_INSTANCE *instance)
{
    // The end is tested again after the step, so a state reacts in the same tick in which its
    // scene ends, and a finished scene is not stepped any further.
    if(!_qb_cinema_finished(instance))
        qb_process_cinema(instance->cinema, instance);
    return _qb_cinema_finished(instance);
}

static void _qb_drop_cinema(QB_INSTANCE *instance)
{
    // The pointer is cleared with the scene, because the tests here read a null cinema as finished
    // and would otherwise read freed memory.
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
}

static void _qb_run_current_menu(QB_INSTANCE *instance)
{
    qb_title_process_menu(instance->current_menu, instance);
}

static void _qb_dim_screen(float width, float height)
{
    // With Allegro's default premultiplied blending, black at half alpha halves the brightness of
    // what is already drawn, so this must come after the game and before the menu.
    al_draw_filled_rectangle(0.0f, 0.0f, width, height, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.5f));
}

static void _qb_dim_virtual_screen(void)
{
    _qb_dim_screen(static_cast<float>(r7f_virtual_display_width), static_cast<float>(r7f_virtual_display_height));
}

/* the game or the music mode's screen, whichever the mode plays on */
static void _qb_render_mode_screen(QB_INSTANCE *instance)
{
    if(instance->game.mode == QB_MODE_MUSIC)
        qb_game_music_render(instance);
    else
        qb_game_render(instance);
}

/* The board, its sprites, the character and the scenery go on while a state waits. */
static void _qb_keep_game_moving(QB_INSTANCE *instance)
{
    // The flags are cleared before the sprites, the board and the character run, the same order as
    // in qb_game_view_logic. Unlike that view, this leaves the character's life alone and does not
    // run the apparition.
    qb_process_particle_list(instance->game_particles);
    qb_clear_board_flags(instance);
    qb_game_sprite_logic(&instance->game, instance);
    qb_board_logic(instance);
    qb_game_player_logic(instance);
    qb_game_level_bg_logic(instance);
}

static void _qb_fade(QB_INSTANCE *instance, float from_alpha, float to_alpha)
{
    // The alphas are those of a black cover: 0 to 1 goes to black, 1 to 0 comes out of it.
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, from_alpha), al_map_rgba_f(0.0f, 0.0f, 0.0f, to_alpha),
               QB_STATE_FADE_TICKS);
}

static bool _qb_fade_running(const QB_INSTANCE *instance)
{
    // Missing effects count as no fade, so a state that waits for one moves on at once.
    return instance->effects && instance->effects->active;
}

/* ---- the tally and the records -------------------------------------------- */

static int _qb_letter_tiles(const QB_GAME *game)
{
    // Only the capitals A to Z count; a tile holding any other value adds nothing.
    int count = 0;
    for(const QB_BOARD_TILE &tile : game->tiles)
        if(tile.letter >= 'A' && tile.letter <= 'Z')
            count++;
    return count;
}

// Call it once per game and before _qb_update_high_scores. A second call would charge the board's
// letters again, and a record taken earlier would miss the penalty.
void qb_game_tally_score(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    if(game->mode != QB_MODE_PUZZLE)
        return;
    QB_PLAYER *player = _qb_current_player(instance);
    // Letters in the unfinished word count along with those on the board: 3 in the word and 5 on
    // the board make 8 unused, a penalty of 800. The word is emptied only after its length has
    // been read.
    int unused = std::max(player->word_length, 0) + _qb_letter_tiles(game);
    player->word[0] = 0;
    player->word_length = 0;
    player->word_valid = false;
    // Stored before the early return, so a cleared board records 0 and not a stale count; the high
    // score keeps this number beside it.
    game->unused_tiles = unused;
    if(unused == 0)
        return;
    char text[QB_MESSAGE_TEXT_SIZE];
    snprintf(text, sizeof(text), "Unused Tiles: %d", unused);
    qb_add_message(&instance->popup_queue, QB_MESSAGE_POPUP_HIGH, text, instance->font[QB_FONT_TALLY], 0, instance);
    snprintf(text, sizeof(text), "Penalty: %d", unused * QB_UNUSED_TILE_PENALTY);
    qb_add_message(&instance->popup_queue, QB_MESSAGE_POPUP, text, instance->font[QB_FONT_TALLY], 0, instance);
    // The score stops at zero: 500 points less a penalty of 800 leave 0, not -300.
    player->score = std::max(0, player->score - QB_UNUSED_TILE_PENALTY * unused);
}

void _qb_update_high_scores(QB_INSTANCE *instance)
{
    int slot;
    if(!_qb_profile_slot(instance, &slot))
        return;
    QB_PROFILE *profile = instance->profile;
    int score = _qb_current_player(instance)->score;
    // A tie keeps the old record, so the pending flag is raised only for a score that really beats
    // it.
    if(score <= profile->high_score[slot])
        return;
    profile->high_score[slot] = score;
    profile->high_score_pending[slot] = 1;
    // Only the puzzle mode stores its leftover letters with the score. The other modes write 0,
    // which also wipes the value of the record being replaced.
    profile->high_score_extra[slot] = slot == QB_MODE_PUZZLE ? instance->game.unused_tiles : 0;
}

/* A stored index outside the dictionary (a damaged or foreign profile) counts as none. */
static bool _qb_stored_word_holds(const QB_INSTANCE *instance, int stored, int points)
{
    const QB_DICTIONARY *dictionary = instance->dictionary;
    // The index is checked before the points are figured, since it comes from the stored profile
    // and may not fit this dictionary.
    if(!dictionary || stored < 0 || stored >= dictionary->count)
        return false;
    // Equal points keep the stored word: against a stored 40, a new word of 40 changes nothing and
    // one of 41 replaces it.
    return qb_game_figure_total_points(dictionary, stored) >= points;
}

void qb_game_update_best_flags(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    // A game without a single word gets -1, which also keeps the profile's word untouched below.
    game->best_word = _qb_current_player(instance)->word_count > 0 ? qb_get_best_word(instance) : -1;
    int slot;
    if(game->best_word < 0 || !_qb_profile_slot(instance, &slot))
        return;
    QB_PROFILE *profile = instance->profile;
    int points = qb_game_figure_total_points(instance->dictionary, game->best_word);
    if(_qb_stored_word_holds(instance, profile->best_word[slot], points))
        return;
    profile->best_word[slot] = game->best_word;
    profile->best_word_pending[slot] = 1;
}

/* ---- live views inside cut-scenes ----------------------------------------- */

void qb_game_view_logic(QB_INSTANCE *instance)
{
    // Set again on each tick, ahead of the steps below, so they start from a life of zero whatever
    // the game left there.
    _qb_current_player(instance)->life = 0.0f;
    qb_process_particle_list(instance->game_particles);
    qb_clear_board_flags(instance);
    qb_game_sprite_logic(&instance->game, instance);
    qb_board_logic(instance);
    // During the intro the character stands still while the rest of the view moves.
    if(instance->state != QB_STATE_GAME_INTRO)
        qb_game_player_logic(instance);
    qb_game_guru_logic(instance);
    qb_game_level_bg_logic(instance);
}

void qb_game_view_render(QB_INSTANCE *instance)
{
    qb_game_render(instance);
}

void qb_game_paused_view_logic(QB_INSTANCE *instance)
{
    // Only the drifting shapes and the level backgrounds go on; the board, sprites and character
    // are not stepped.
    qb_game_level_bg_logic(instance);
}

/* The ending shows the game until its first scene loads, then the title's words. */
static bool _qb_ending_shows_game(const QB_INSTANCE *instance)
{
    return !instance->cinema || instance->cinema->scene == 0;
}

// The logic and the drawing ask the same question about the scene, so both pass from the game to
// the title's words by one rule.
void qb_ending_view_logic(QB_INSTANCE *instance)
{
    if(_qb_ending_shows_game(instance))
        qb_game_view_logic(instance);
    else
        qb_title_word_logic(instance);
}

void qb_ending_view_render(QB_INSTANCE *instance)
{
    if(_qb_ending_shows_game(instance))
        qb_game_render(instance);
    else
        qb_title_word_render(instance->font[QB_FONT_ENDING_WORDS], QB_ENDING_WORDS_ALPHA, instance);
}

/* ---- intro, pause, continue and quit -------------------------------------- */

/* A start that fails here (the word history cannot grow) leaves for the title
   rather than playing on a half-made game. */
void qb_game_intro_logic(QB_INSTANCE *instance)
{
    // The scene is tested first, so it is stepped even on the tick in which back is pressed.
    // Either one ends the intro, and without a cut-scene the first tick goes straight on to the
    // game.
    if(!_qb_run_cinema(instance) && !instance->user_input.back.pressed)
        return;
    _qb_drop_cinema(instance);
    qb_clear_music_queue(instance->music_queue);
    if(!qb_game_initialize(instance, QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_ANIMATE_BOARD))
    {
        qb_game_exit(instance);
        return;
    }
    // The level name is held back when the player still needs the tutorial.
    if(!qb_player_needs_tutorial(instance))
        qb_game_scroll_level_name(instance);
    instance->state = QB_STATE_GAME;
    // Touches made during the intro are dropped here so that the tap that skipped it does not
    // carry over into play.
    r7f_clear_touch_state();
}

void qb_game_intro_render(QB_INSTANCE *instance)
{
    if(_qb_story(instance) && instance->cinema)
        qb_render_cinema(instance->cinema, instance);
    else
        _qb_render_mode_screen(instance);
}

void qb_game_paused_logic(QB_INSTANCE *instance)
{
    // The menu gets no input until the pause scene has ended; without a scene it answers from the
    // first tick.
    if(_qb_run_cinema(instance))
        _qb_run_current_menu(instance);
}

void qb_game_paused_render(QB_INSTANCE *instance)
{
    if(instance->cinema)
    {
        // The finished scene is not dropped while paused, because its last picture stays as the
        // backdrop of the menu.
        qb_render_cinema(instance->cinema, instance);
        if(_qb_cinema_finished(instance))
            qb_title_render_menu(instance);
        return;
    }
    _qb_render_mode_screen(instance);
    _qb_dim_virtual_screen();
    qb_title_render_menu(instance);
}

void qb_game_continue_logic(QB_INSTANCE *instance)
{
    // Play resumes only after the closing scene, or on the first tick when there is none. The
    // state to return to is chosen by qb_play_state_after_pause, as it need not be the normal play
    // state.
    if(!_qb_run_cinema(instance))
        return;
    _qb_drop_cinema(instance);
    instance->state = qb_play_state_after_pause(instance);
}

void qb_game_quit_logic(QB_INSTANCE *instance)
{
    if(_qb_story(instance))
    {
        if(!_qb_run_cinema(instance))
            return;
        _qb_drop_cinema(instance);
    }
    else
    {
        _qb_keep_game_moving(instance);
        // The fade must already be running when this state is entered, or the game is left on the
        // first tick. Until it ends the board keeps moving under it.
        if(_qb_fade_running(instance))
            return;
    }
    qb_game_quit_to_title(instance);
}

void qb_game_quit_to_title(QB_INSTANCE *instance)
{
    qb_game_exit(instance);
    qb_play_music(instance->music_queue, "data/music/theme.ogg");
    // The title comes up out of full black over 60 ticks, so the change of screen is not seen as a
    // jump.
    _qb_fade(instance, 1.0f, 0.0f);
}

/* Leaves the game and the program: after the story's cut-scene, or once the fade
   is over in the other modes. */
void qb_game_exit_logic(QB_INSTANCE *instance)
{
    if(_qb_story(instance))
    {
        if(!_qb_run_cinema(instance))
            return;
        instance->state = -1;
    }
    else
    {
        if(instance->game.mode != QB_MODE_MUSIC)
            _qb_keep_game_moving(instance);
        if(_qb_fade_running(instance))
            return;
    }
    // The game's own exit runs before the program's, so that the profile is saved and the levels
    // are freed first.
    qb_game_exit(instance);
    r7f_exit();
}

/* ---- win ------------------------------------------------------------------- */

void qb_game_win_logic(QB_INSTANCE *instance)
{
    // The credits start to roll once the scene is over, and keep rolling during the fade out.
    // Holding select runs 16 steps per tick instead of one.
    if(_qb_run_cinema(instance))
    {
        int steps = instance->user_input.select.held ? QB_CREDITS_FAST_STEPS : 1;
        for(int i = 0; i < steps; i++)
            qb_credits_logic(&instance->credits);
    }
    // The flag means that leaving has begun. From then on back is ignored and only the end of the
    // fade counts, so the fade and the song's end are started just once.
    if(instance->win_flag)
    {
        if(!instance->effects || instance->effects->ticks_left <= 0)
            _qb_game_back_to_title(instance);
        return;
    }
    if(!instance->user_input.back.pressed)
        return;
    _qb_fade(instance, 0.0f, 1.0f);
    qb_finish_current_song(instance->music_queue, QB_SONG_FADE_RATE);
    instance->win_flag = 1;
    r7f_clear_touch_state();
}

void qb_game_win_render(QB_INSTANCE *instance)
{
    if(instance->cinema)
        qb_render_cinema(instance->cinema, instance);
    // The credits are drawn over the scene's last picture, which is still rendered above.
    if(_qb_cinema_finished(instance))
        qb_credits_render(&instance->credits);
}

/* ---- tally, game over and done -------------------------------------------- */

void qb_game_tally_logic(QB_INSTANCE *instance)
{
    _qb_keep_game_moving(instance);
    qb_message_logic(&instance->popup_queue, true);
    // The delay is lowered before the test: a value of 3 ends the tally on the third tick, and 1
    // or less ends it on the first.
    if(--instance->tally_delay > 0)
        return;
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_current_player(instance);
    // The character may stand outside the board, so both coordinates are checked before the tile
    // is addressed. Tiles lie row by row: row 2, column 3 is index 2 * QB_BOARD_COLUMNS + 3.
    if(player->column >= 0 && player->column < QB_BOARD_COLUMNS && player->row >= 0 && player->row < QB_BOARD_ROWS)
        game->tiles[player->row * QB_BOARD_COLUMNS + player->column].letter = QB_TILE_EMPTY;
    player->motion = QB_PLAYER_MOTION_FLY_AWAY;
    // The records are taken here, at the end of the delay, and not when the tally starts.
    _qb_update_high_scores(instance);
    qb_game_update_best_flags(instance);
    instance->state = QB_STATE_GAME_DONE;
    if(_qb_game_uploads_follow(instance))
        _qb_game_show_leaderboard(instance);
    else
        qb_select_menu(QB_MENU_RETRY, instance);
}

void qb_game_tally_render(QB_INSTANCE *instance)
{
    qb_game_render(instance);
}

/* Both game-over states run the cut-scene first, then their menu: the game-over
   dialog, or the leaderboard while its scores download. */
static void _qb_game_over_common_logic(QB_INSTANCE *instance)
{
    if(_qb_run_cinema(instance))
        _qb_run_current_menu(instance);
}

/* Without a game-over cut-scene the lost game stays behind the menu, dimmed. */
static void _qb_game_over_common_render(QB_INSTANCE *instance)
{
    if(instance->cinema)
        qb_render_cinema(instance->cinema, instance);
    else
    {
        qb_game_render(instance);
        _qb_dim_virtual_screen();
    }
    // Also true without a cut-scene, so the menu then shows from the first frame, over the dimmed
    // game.
    if(_qb_cinema_finished(instance))
        qb_title_render_menu(instance);
}

void qb_game_over_logic(QB_INSTANCE *instance)
{
    _qb_game_over_common_logic(instance);
}

void qb_game_over_render(QB_INSTANCE *instance)
{
    _qb_game_over_common_render(instance);
}

void qb_game_over_wait_logic(QB_INSTANCE *instance)
{
    _qb_game_over_common_logic(instance);
}

void qb_game_over_wait_render(QB_INSTANCE *instance)
{
    _qb_game_over_common_render(instance);
}

void qb_game_done_logic(QB_INSTANCE *instance)
{
    // After a story the done screen is the title with its words; the board and its sprites are
    // neither stepped nor drawn.
    if(_qb_story(instance))
    {
        qb_process_particle_list(instance->frontend_particles);
        _qb_run_current_menu(instance);
        qb_title_word_logic(instance);
        return;
    }
    _qb_keep_game_moving(instance);
    qb_message_logic(&instance->game.messages, false);
    qb_message_logic(&instance->popup_queue, true);
    qb_process_particle_list(instance->frontend_particles);
    _qb_run_current_menu(instance);
}

void qb_game_done_render(QB_INSTANCE *instance)
{
    if(_qb_story(instance))
    {
        qb_title_render(instance);
        return;
    }
    qb_game_render(instance);
    _qb_dim_screen(QB_SCREEN_WIDTH, QB_SCREEN_HEIGHT);
    qb_title_render_menu(instance);
}
