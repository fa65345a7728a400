/* player: input, hops, landings, the word, exchanges, power-ups and the meters. */
#include "game/player.h"
#include "game/achievements.h"
#include "game/board.h"
#include "game/hazards.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/messages.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/shapes.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/rng.h"
#include "r7f/sound.h"
#include "r7f/touch.h"
#include "game/sprites_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs the player's side of play. Input becomes queued clicks; a click on another tile starts a
// hop, and one on the player's own tile exchanges the word. Landing takes the tile's letter or
// power, the motion step moves the character, and the shown meters follow the real life and
// progress one step per tick. The rules step then acts on the meters: a full level meter asks for
// the next level or ends the game, and a loss demanded at zero life ends it once the character
// stands. These functions share players[0] of the instance's game.
#define QB_SAMPLE_JUMP         0
#define QB_SAMPLE_LAND         1
#define QB_SAMPLE_BAD_WORD     2
#define QB_SAMPLE_WORD         3
#define QB_SAMPLE_GOOD_WORD    4
#define QB_SAMPLE_AMAZING_WORD 6
#define QB_SAMPLE_SHATTER      7
#define QB_SAMPLE_LIFE_UP      11
#define QB_SAMPLE_LIFE_LOW     12
#define QB_SAMPLE_GURU         13
#define QB_SAMPLE_HOURGLASS    14
#define QB_SAMPLE_SWOOSH       15
#define QB_SAMPLE_BEST_WORD    20
#define QB_SAMPLE_FREEZE       21
#define QB_SAMPLE_THAW         22

#define QB_BITMAP_LIFE       0
#define QB_BITMAP_LEVEL      1
#define QB_BITMAP_LEVEL_FILL 2
#define QB_BITMAP_LIFE_FILL  3

#define QB_ANIMATION_SHOWER 3
#define QB_ANIMATION_ICE    11
#define QB_ANIMATION_THAW   28

#define QB_FONT_POPUP  4
#define QB_FONT_BANNER 5

#define QB_BOARD_SPAN        (QB_BOARD_TILE_SIZE * QB_BOARD_COLUMNS)
#define QB_HOP_START_VZ      (-5.0f)
#define QB_HOP_GRAVITY       0.5f
#define QB_DROP_SPEED        14.0f
#define QB_SWOOSH_HEIGHT     (-280.0f)
#define QB_RANGE_STEP_TICKS  4
// Freezing or thawing takes about 15 ticks from end to end.
#define QB_FREEZE_STEP       (1.0f / 15.0f)
#define QB_FROST_PARTICLES   32
#define QB_LOW_LIFE          10.0f
#define QB_LOW_LIFE_PERIOD   60
#define QB_SAD_TINT_TICKS    30
#define QB_RING_STEPS        10
#define QB_LEVEL_CHANGE_TICKS 240
#define QB_APPARITION_SIZE   64.0f
#define QB_HOME_TUTORIAL_STEP 17
#define QB_MIN_WORD_LENGTH   3

/* ---- shared helpers -------------------------------------------------------- */

static void _qb_play(QB_INSTANCE *instance, int sample)
{
    _qb_play_game_sample(instance, sample, 1.0f, 0.0f);
}

static QB_PLAYER *_qb_player(QB_INSTANCE *instance)
{
    return &instance->game.players[0];
}

static QB_BOARD_TILE *_qb_tile(QB_INSTANCE *instance, int column, int row)
{
    return &instance->game.tiles[row * QB_BOARD_COLUMNS + column];
}

static QB_BOARD_TILE *_qb_own_tile(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    return _qb_tile(instance, player->column, player->row);
}

static void _qb_achievement(QB_INSTANCE *instance, int number)
{
    qb_achievements_logic(instance->achievements, number, instance);
}

static const QB_LEVEL_ENTRY *_qb_level_entry(QB_INSTANCE *instance)
{
    return qb_get_level_entry(instance->level_list, _qb_player(instance)->level);
}

/* the story the current level belongs to, or none */
static const QB_STORY_MODE *_qb_story(QB_INSTANCE *instance)
{
    // Only the level's own entry decides the story, so after a level change the answer follows the
    // player's new level number.
    const QB_LEVEL_ENTRY *entry = _qb_level_entry(instance);
    const QB_LEVEL_LIST *list = instance->level_list;
    if(!entry || !list->stories || entry->story_index < 0 || entry->story_index >= list->story_count)
        return nullptr;
    return &list->stories[entry->story_index];
}

// While this holds, the home tile is not put on the board. Step 17 itself still counts as before
// home.
static bool _qb_tutorial_before_home(QB_INSTANCE *instance)
{
    return instance->state == QB_STATE_GAME_TUTORIAL && instance->tutorial_step <= QB_HOME_TUTORIAL_STEP;
}

static bool _qb_on_board(float x, float y, int *column, int *row)
{
    // Each range includes its first edge and excludes its last, so the divisions below cannot give
    // a column or row past the end. When this fails, column and row are left unset.
    if(!(x >= QB_BOARD_X && x < QB_BOARD_X + QB_BOARD_SPAN && y >= QB_BOARD_Y && y < QB_BOARD_Y + QB_BOARD_SPAN))
        return false;
    *column = (static_cast<int>(x) - QB_BOARD_X) / QB_BOARD_TILE_SIZE;
    *row = (static_cast<int>(y) - QB_BOARD_Y) / QB_BOARD_TILE_SIZE;
    return true;
}

/* ---- the word -------------------------------------------------------------- */

/* Appends a tile's letters; a word that has no room for all of them takes none. */
static void _qb_append_to_word(QB_PLAYER *player, const char *letters)
{
    int n = static_cast<int>(strlen(letters));
    // One place is kept for the terminating zero, and the copy below takes that zero along with
    // the letters. "QU" goes in whole or not at all, since half of it would break the undo of a Q
    // tile.
    if(player->word_length + n > QB_MAX_WORD_LENGTH - 1)
        return;
    memcpy(player->word + player->word_length, letters, n + 1);
    player->word_length += n;
}

static void _qb_clear_word(QB_PLAYER *player)
{
    player->word[0] = 0;
    player->word_length = 0;
}

static bool _qb_word_found(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    // Shorter words are not looked up at all, so a two-letter word is not valid even if the
    // dictionary holds it.
    return player->word_length >= QB_MIN_WORD_LENGTH && qb_word_in_dictionary(instance->dictionary, player->word) >= 0;
}

/* Hopping onto an empty tile gives the own tile back the last letter of the word:
   "Q" for a trailing QU. */
static void _qb_undo_letter(QB_INSTANCE *instance, QB_BOARD_TILE *own)
{
    QB_PLAYER *player = _qb_player(instance);
    // The undo is counted even when the word is empty and there is no letter to give back.
    if(instance->profile)
        instance->profile->undos++;
    if(player->word_length <= 0)
    {
        own->letter = QB_TILE_EMPTY;
        own->state = QB_BOARD_TILE_STATE_DIMMED;
        return;
    }
    own->letter = player->word[--player->word_length];
    player->word[player->word_length] = 0;
    // A Q tile added two letters, so both must go: "EQU" loses the U, then the Q, leaving "E" in
    // the word and "Q" on the tile.
    if(player->word_length > 0 && player->word[player->word_length - 1] == 'Q')
    {
        own->letter = 'Q';
        player->word[--player->word_length] = 0;
    }
    own->state = QB_BOARD_TILE_STATE_REACHABLE;
}

/* ---- life ------------------------------------------------------------------ */

/* A loss never takes the last point: it leaves 1 when it would end in [0, 1) and
   0 only when overspent. A loss demanded at 0 marks the player's life as empty.
   A negative loss never lifts life above the meter's top. */
void qb_game_player_subtract_life(float amount, QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    // Reaching 0 does not by itself end the game: the next loss sets life_empty, and
    // qb_player_rules_logic needs both. Until then, added life can still save the player.
    if(player->life <= 0.0f)
    {
        player->life_empty = true;
        return;
    }
    // From a life of 5, a loss of 4.5 leaves 0.5 and a loss of 5 leaves 0, and both are raised to
    // 1. A loss of 7 gives -2, which becomes 0.
    float life = player->life - amount;
    if(life < 0.0f)
        life = 0.0f;
    else if(life < 1.0f)
        life = 1.0f;
    player->life = std::min(life, QB_MAX_LIFE);
}

void qb_game_player_add_life(float amount, QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    player->life = std::min(QB_MAX_LIFE, player->life + amount);
    // Clearing the mark cancels an ending that is waiting for the character to finish a hop.
    player->life_empty = false;
}

static float _qb_hop_cost(QB_INSTANCE *instance)
{
    // Guru mode has one fixed cost. In the other modes the level entry sets it, and a level
    // without an entry makes hops free.
    if(instance->game.mode == QB_MODE_GURU)
        return QB_GURU_HOP_COST;
    const QB_LEVEL_ENTRY *entry = _qb_level_entry(instance);
    return entry ? entry->life_decrease : 0.0f;
}

/* ---- input ----------------------------------------------------------------- */

static void _qb_queue_click(QB_PLAYER *player, int column, int row)
{
    // A full queue drops the new click and keeps the earlier ones, so the order of the player's
    // moves holds.
    if(player->click_count >= QB_MAX_CLICKS)
        return;
    player->click[player->click_count].column = column;
    player->click[player->click_count].row = row;
    player->click_count++;
}

/* Hovers the board tile under a position; off the board nothing is hovered.
   True when a tile is hovered. */
static bool _qb_hover_at(QB_PLAYER *player, float x, float y)
{
    int column, row;
    if(!_qb_on_board(x, y, &column, &row))
    {
        player->hover_column = -1;
        player->hover_row = -1;
        return false;
    }
    player->hover_column = column;
    player->hover_row = row;
    return true;
}

static int _qb_step_cursor(int value, bool back, bool forward)
{
    // The cursor stops at the edges and does not wrap. Both directions at once cancel out in the
    // middle, but at 0 only the forward step counts. The column count also limits rows, so this
    // relies on a square board.
    int step = (back && value > 0 ? -1 : 0) + (forward && value < QB_BOARD_COLUMNS - 1 ? 1 : 0);
    return value + step;
}

void _handle_keyboard_controls(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    const QB_USER_INPUT *input = &instance->user_input;
    // After the pointer has left the board there is no hovered tile, so the cursor starts again
    // from the character's own tile.
    if(player->hover_column < 0 || player->hover_row < 0)
    {
        player->hover_column = player->column;
        player->hover_row = player->row;
    }
    player->hover_row = _qb_step_cursor(player->hover_row, input->up.pressed, input->down.pressed);
    player->hover_column = _qb_step_cursor(player->hover_column, input->left.pressed, input->right.pressed);
    // Select is read after the cursor has moved, so a direction and select pressed in the same
    // tick choose the new tile.
    if(input->select.pressed)
        _qb_queue_click(player, player->hover_column, player->hover_row);
}

static void _qb_read_pointer(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    const QB_USER_INPUT *input = &instance->user_input;
    switch(instance->input_type)
    {
        case QB_INPUT_MOUSE:
            if(_qb_hover_at(player, input->pointer_x, input->pointer_y) && input->select.pressed)
                _qb_queue_click(player, player->hover_column, player->hover_row);
            break;
        case QB_INPUT_TOUCH:
            // A held finger only hovers; the click comes on release. Sliding off the board before
            // letting go therefore cancels the move.
            if(input->select.held)
                _qb_hover_at(player, r7f_get_touch_x(1), r7f_get_touch_y(1));
            if(input->select.released && _qb_hover_at(player, r7f_get_touch_x(1), r7f_get_touch_y(1)))
                _qb_queue_click(player, player->hover_column, player->hover_row);
            break;
        default:
            _handle_keyboard_controls(instance);
            break;
    }
    // The distance must be less than the range, so a range of 1 reaches just the own tile and 2
    // adds the eight tiles around it. Blocked tiles are not looked at here; _qb_act_on_click
    // refuses them.
    player->hover_reachable = player->hover_column >= 0 && player->hover_row >= 0 &&
                              std::abs(player->hover_column - player->column) < player->move_range &&
                              std::abs(player->hover_row - player->row) < player->move_range;
}

/* ---- hops ------------------------------------------------------------------ */

static void _qb_start_hop(QB_INSTANCE *instance, int column, int row)
{
    QB_PLAYER *player = _qb_player(instance);
    // The own tile must be fetched before column and row change below, because _qb_own_tile looks
    // up the player's current position.
    QB_BOARD_TILE *own = _qb_own_tile(instance);
    const QB_BOARD_TILE *target = _qb_tile(instance, column, row);
    // Landing empties the tile under the character, so home has to be written back when the centre
    // is left. It appears only after a valid word, and in the tutorial only past the home step.
    // This case comes first, so leaving the centre this way undoes no letter, even toward an empty
    // tile.
    bool leaving_home = instance->game.mode == QB_MODE_PUZZLE && player->column == 3 && player->row == 3 &&
                        player->valid_words > 0 && !_qb_tutorial_before_home(instance);
    if(leaving_home)
        own->letter = QB_TILE_HOME;
    else if(target->letter == QB_TILE_EMPTY)
        _qb_undo_letter(instance, own);
    else if(own->letter != QB_TILE_HOME)
    {
        own->letter = QB_TILE_EMPTY;
        own->state = QB_BOARD_TILE_STATE_DIMMED;
    }
    player->motion = QB_PLAYER_MOTION_HOP;
    player->sprite.state = QB_SPRITE_STATE_NORMAL;
    player->sprite.tick = 0;
    // The whole distance is split evenly over QB_HOP_TICKS, so a long hop lasts as long as a short
    // one and just moves faster.
    player->sprite.vx = static_cast<float>((column - player->column) * QB_BOARD_TILE_SIZE) / QB_HOP_TICKS;
    player->sprite.vy = static_cast<float>((row - player->row) * QB_BOARD_TILE_SIZE) / QB_HOP_TICKS;
    player->sprite.vz = QB_HOP_START_VZ;
    // The position becomes the target at once, while the sprite is still in the air. _qb_land
    // depends on this: its own tile is already the one being landed on.
    player->column = column;
    player->row = row;
    _qb_play(instance, QB_SAMPLE_JUMP);
    // The hop is paid for at take-off. If it is the loss that marks life as empty, the ending
    // waits for the landing, and a health box on the target tile still rescues the player.
    if(instance->game.life_meter_on && !(player->powers & QB_POWER_HOURGLASS))
        qb_game_player_subtract_life(_qb_hop_cost(instance), instance);
}

/* ---- exchanging a word ----------------------------------------------------- */

void qb_game_player_use_invalid_word(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    qb_generate_board_particles(al_map_rgba_f(1.0f, 0.0f, 0.0f, 1.0f), player->column, player->row, QB_RING_STEPS,
                                instance);
    // The cost is one point per letter, so "CAT" without a dictionary entry costs 3. It must be
    // taken before the word is cleared below. The hourglass makes hops free but does not spare
    // this loss.
    if(instance->game.life_meter_on)
        qb_game_player_subtract_life(static_cast<float>(strlen(player->word)), instance);
    player->sprite.state = QB_SPRITE_STATE_SAD;
    player->sprite.tick = 0;
    player->sprite.counter = QB_SAD_TINT_TICKS;
    qb_board_generate_new_letters(instance);
    qb_board_logic(instance);
    _qb_clear_word(player);
    // An invalid word takes away every power, whereas a valid one ends only the hourglass here.
    player->powers = 0;
    _qb_play(instance, QB_SAMPLE_BAD_WORD);
    if(instance->profile)
        instance->profile->invalid_words++;
}

/* the sound, the look and the pop-up of a word by its points */
static void _qb_announce_word(QB_INSTANCE *instance, int points)
{
    QB_PLAYER *player = _qb_player(instance);
    R7F_FONT *font = instance->font[QB_FONT_POPUP];
    // Checked from the top down, so only the highest step applies: 3200 points get the happy look
    // and "Amazing Word!", 2500 get "Great Word!", 1500 get the good-word sound without praise,
    // and 400 the plain sound. The number pops up in each case.
    if(points >= 3000)
    {
        _qb_play(instance, QB_SAMPLE_AMAZING_WORD);
        player->sprite.state = QB_SPRITE_STATE_HAPPY;
        player->sprite.tick = 0;
        qb_add_message(&instance->popup_queue, QB_MESSAGE_POPUP_HIGH, "Amazing Word!", font, 0, instance);
    }
    else if(points >= 2000)
    {
        _qb_play(instance, QB_SAMPLE_GOOD_WORD);
        qb_add_message(&instance->popup_queue, QB_MESSAGE_POPUP_HIGH, "Great Word!", font, 0, instance);
    }
    else
        _qb_play(instance, points >= 1000 ? QB_SAMPLE_GOOD_WORD : QB_SAMPLE_WORD);
    // An int needs at most 11 characters and the end mark, so 16 are enough.
    char text[16];
    snprintf(text, sizeof(text), "%d", points);
    qb_add_message(&instance->popup_queue, QB_MESSAGE_POPUP, text, font, 0, instance);
}

static void _qb_raise_story_progress(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    QB_PROFILE *profile = instance->profile;
    if(!profile || player->story_index < 0 || player->story_index >= QB_PROFILE_STORIES)
        return;
    // The stored progress only rises; replaying an earlier level does not lower what the profile
    // has reached.
    profile->story_progress[player->story_index] = std::max(profile->story_progress[player->story_index], player->progress);
}

static void _qb_score_word(QB_INSTANCE *instance, int index)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    player->words_this_level++;
    qb_generate_board_particles(al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f), player->column, player->row, QB_RING_STEPS,
                                instance);
    // The hourglass lasts until the next valid word, after which hops cost life again and the
    // frost thaws.
    player->powers &= ~QB_POWER_HOURGLASS;
    int points = qb_game_figure_total_points(instance->dictionary, index);
    _qb_announce_word(instance, points);
    // Called before the score is applied, while life and progress still stand as they did when the
    // word was exchanged.
    if(game->life_meter_on)
        _qb_achievement(instance, QB_ACHIEVEMENT_NEAR_DEATH_VERBOSITY);
    QB_WORD_SCORE score = qb_game_apply_word_score(game, player, points, player->word_length);
    if(score.level_passed)
    {
        _qb_play(instance, QB_SAMPLE_LIFE_UP);
        _qb_achievement(instance, QB_ACHIEVEMENT_TO_HEALTH);
    }
    if(game->progress_by_word)
        _qb_raise_story_progress(instance);
    // Outside the puzzle, a valid word brings new letters. The puzzle keeps its board and opens
    // home at the centre instead. If the character stands on the centre, _qb_start_hop places home
    // as the player leaves.
    if(game->mode != QB_MODE_PUZZLE)
    {
        qb_board_generate_new_letters(instance);
        qb_board_logic(instance);
    }
    else if(!(player->column == 3 && player->row == 3) && !_qb_tutorial_before_home(instance))
        game->tiles[QB_BOARD_CENTER].letter = QB_TILE_HOME;
    // These calls must stay above _qb_clear_word, where the spelled word is still in the player
    // record.
    _qb_achievement(instance, QB_ACHIEVEMENT_RARE_WORD);
    _qb_achievement(instance, QB_ACHIEVEMENT_WORDSMITH);
    _qb_achievement(instance, QB_ACHIEVEMENT_SUPERCALIFRAGILISTIC);
    _qb_achievement(instance, QB_ACHIEVEMENT_EPONYMOUS);
    if(game->mode == QB_MODE_GURU)
        _qb_achievement(instance, QB_ACHIEVEMENT_A_GURU_OF_GURUS);
    // From the first valid word on, this count also lets _qb_start_hop put the home tile back.
    player->valid_words++;
    _qb_clear_word(player);
    qb_game_player_add_word_to_list(index, points, instance);
    // This group runs after the word has been counted and added to the lists, so it sees the
    // totals with this word included.
    _qb_achievement(instance, QB_ACHIEVEMENT_HUNDREDFOLD);
    _qb_achievement(instance, QB_ACHIEVEMENT_FOUL_MOUTH);
    _qb_achievement(instance, QB_ACHIEVEMENT_TAKING_IT_IN_STRIDE);
    if(game->mode == QB_MODE_CASUAL)
        _qb_achievement(instance, QB_ACHIEVEMENT_CONSISTENTLY_WORDY);
    if(instance->profile)
        qb_add_profile_word(instance->profile, static_cast<uint32_t>(index));
}

/* where a word of these points goes in the best list: before the first entry worth
   strictly less; the count when none is, which is no place in a full list */
static int _qb_best_word_place(QB_INSTANCE *instance, int points)
{
    const QB_PLAYER *player = _qb_player(instance);
    // The points are worked out again from the dictionary index, as the list stores only indexes.
    // Equal words keep their order: a new 500 beside 900, 500 and 300 goes to place 2, after the
    // old 500.
    for(int i = 0; i < player->best_count; i++)
        if(qb_game_figure_total_points(instance->dictionary, player->best_words[i]) < points)
            return i;
    return player->best_count;
}

void qb_game_player_add_word_to_list(int index, int points, QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    // A full word list stops growing, but the best list below still takes a better word.
    if(player->word_count < QB_MAX_PLAYER_WORDS)
        player->words[player->word_count++] = index;
    player->words_timer = QB_LIST_ANIMATION_TICKS;
    int place = _qb_best_word_place(instance, points);
    if(place >= QB_MAX_BEST_WORDS)
        return;
    // The sound marks a beaten record, so the first word of a game, which beats nothing, stays
    // silent.
    if(place == 0 && player->best_count > 0)
        _qb_play(instance, QB_SAMPLE_BEST_WORD);
    // In a full list the copying starts at the last slot, so the lowest entry is overwritten and
    // falls out. It runs from the end toward place; the other direction would spread one entry
    // over the rest.
    int last = std::min(player->best_count, QB_MAX_BEST_WORDS - 1);
    for(int i = last; i > place; i--)
        player->best_words[i] = player->best_words[i - 1];
    player->best_words[place] = index;
    player->best_count = std::min(player->best_count + 1, QB_MAX_BEST_WORDS);
    player->best_insert_position = place;
    player->best_insert_word = index;
    // A word in the very last slot pushes no other entry down, and the list timer is not started
    // for it.
    if(place != QB_MAX_BEST_WORDS - 1)
        player->best_timer = QB_LIST_ANIMATION_TICKS;
}

static void _qb_banner(QB_INSTANCE *instance, const char *text)
{
    qb_add_message(&instance->game.messages, QB_MESSAGE_BANNER, text ? text : "", instance->font[QB_FONT_BANNER], 0,
                   instance);
}

/* In turns mode the next player's turn comes; after the last, player 0 gains the
   progress of a word. */
static void _qb_pass_turn(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    // With three players the turn goes 0, 1, 2 and then back to 0, and only that return goes on to
    // the lines below.
    if(++game->current_player < game->player_count)
        return;
    game->current_player = 0;
    game->players[0].progress += QB_CASUAL_WORD_PROGRESS;
    // Once progress reaches the step, the level meter fills and the game ends, so no further turn
    // is announced.
    if(game->players[0].progress < QB_STORY_PROGRESS_STEP && instance->profile)
        _qb_banner(instance, instance->profile->name);
}

static void _qb_exchange_word(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    // Stays -1 for a word too short to look up. In that case last_word keeps the result of the
    // previous lookup.
    int index = -1;
    if(player->word_length >= QB_MIN_WORD_LENGTH)
    {
        index = qb_word_in_dictionary(instance->dictionary, player->word);
        player->last_word = index;
    }
    if(index >= 0)
        _qb_score_word(instance, index);
    else if(player->word_length > 0 && game->invalid_words_exchangeable)
        qb_game_player_use_invalid_word(instance);
    // The bulb's wide reach lasts for one exchange, whether or not the word was valid. Resetting
    // the tick gives the first narrowing step its full four-tick wait.
    if(game->apparition.active)
    {
        player->powers &= ~QB_POWER_LIGHT_BULB;
        game->apparition.state = QB_GURU_APPARITION_LEAVING;
        player->range_tick = 0;
    }
    player->word_valid = false;
    if(game->mode == QB_MODE_TURNS)
        _qb_pass_turn(instance);
}

static void _qb_act_on_click(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    QB_CLICK click = player->click[0];
    bool on_board = click.column >= 0 && click.column < QB_BOARD_COLUMNS && click.row >= 0 && click.row < QB_BOARD_ROWS;
    // The reach is checked now and not when the click was queued, since earlier hops may have
    // moved the character or the range may have changed. One refused click drops the whole queue,
    // because later clicks were aimed from a position that will not be reached.
    if(!on_board || std::abs(click.column - player->column) >= player->move_range ||
       std::abs(click.row - player->row) >= player->move_range ||
       (_qb_tile(instance, click.column, click.row)->flags & QB_BOARD_TILE_FLAG_BLOCKED))
    {
        player->click_count = 0;
        return;
    }
    if(click.column == player->column && click.row == player->row)
        _qb_exchange_word(instance);
    else
        _qb_start_hop(instance, click.column, click.row);
    player->click_count--;
    // Moves the remaining clicks up after the count has dropped; only those still queued are
    // copied.
    memmove(player->click, player->click + 1, sizeof(QB_CLICK) * player->click_count);
}

void qb_game_player_control(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    // The pointer is read even during a hop, so clicks made in the air wait in the queue. At most
    // one is acted on per tick, and only while the character stands.
    _qb_read_pointer(instance);
    if(player->motion == QB_PLAYER_MOTION_STAND && player->click_count > 0)
        _qb_act_on_click(instance);
}

/* ---- motion and landing ---------------------------------------------------- */

static void _qb_show_apparition(QB_GAME *game)
{
    QB_GURU_APPARITION *apparition = &game->apparition;
    apparition->active = true;
    apparition->state = QB_GURU_APPARITION_APPEARING;
    apparition->counter = 0;
    apparition->size = QB_APPARITION_SIZE;
    apparition->bob = 0.0f;
    // Starts fully transparent in the appearing state.
    apparition->color = al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f);
}

static void _qb_land_on_home(QB_INSTANCE *instance)
{
    // In the tutorial, reaching home does not end the game.
    if(instance->state == QB_STATE_GAME_TUTORIAL)
        return;
    _qb_achievement(instance, QB_ACHIEVEMENT_PUZZLE_SOLVER);
    qb_game_end(instance);
}

/* what the tile under the landing character does */
static void _qb_take_tile(QB_INSTANCE *instance, char code)
{
    QB_PLAYER *player = _qb_player(instance);
    switch(code)
    {
        case QB_TILE_HEALTH_BOX:
            _qb_play(instance, QB_SAMPLE_LIFE_UP);
            player->life = QB_MAX_LIFE;
            player->life_empty = false;
            break;
        case QB_TILE_LIGHT_BULB:
            _qb_play(instance, QB_SAMPLE_GURU);
            player->powers |= QB_POWER_LIGHT_BULB;
            _qb_show_apparition(&instance->game);
            break;
        case QB_TILE_HOURGLASS:
            _qb_play(instance, QB_SAMPLE_HOURGLASS);
            player->powers |= QB_POWER_HOURGLASS;
            break;
        // These codes carry no letter, so the word stays as it is. An undo hop ends here, on the
        // empty tile it went to.
        case QB_TILE_EMPTY:
        case QB_TILE_DEBRIS:
        case QB_TILE_UNFILLED:
            break;
        case 'Q':
            _qb_append_to_word(player, "QU");
            break;
        default:
            if(code == QB_TILE_HOME && instance->game.mode == QB_MODE_PUZZLE)
                _qb_land_on_home(instance);
            else
            {
                char letter[2] = {code, 0};
                _qb_append_to_word(player, letter);
            }
            break;
    }
}

static void _qb_land(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    QB_BOARD_TILE *tile = _qb_own_tile(instance);
    _qb_play(instance, QB_SAMPLE_LAND);
    // The code is read before the tile is emptied on the next line; the other order would lose the
    // letter. Emptying also keeps a box or power from being taken twice.
    _qb_take_tile(instance, tile->letter);
    tile->letter = QB_TILE_EMPTY;
    if(instance->profile)
        instance->profile->moves++;
    player->motion = QB_PLAYER_MOTION_STAND;
    // Must follow the taking of the tile, so that the new letter is part of the word looked up.
    player->word_valid = _qb_word_found(instance);
}

static int _qb_mode_tutorial_flag(int mode)
{
    if(qb_game_mode_is_story(mode))
        return QB_PROFILE_FLAG_TUTORIAL_STORY;
    switch(mode)
    {
        case QB_MODE_CASUAL: return QB_PROFILE_FLAG_TUTORIAL_CASUAL;
        case QB_MODE_PUZZLE: return QB_PROFILE_FLAG_TUTORIAL_PUZZLE;
        case QB_MODE_GURU: return QB_PROFILE_FLAG_TUTORIAL_GURU;
        // Zero means that the mode has no tutorial of its own; only the basic one can then be
        // missing.
        default: return 0;
    }
}

static bool _qb_basic_tutorial_missing(QB_INSTANCE *instance)
{
    return !instance->profile || !(instance->profile->flags & QB_PROFILE_FLAG_TUTORIAL_BASIC);
}

bool qb_player_needs_tutorial(QB_INSTANCE *instance)
{
    // A forced tutorial wins over everything below, even without a profile or with tutorials
    // switched off.
    if(instance->tutorial_forced)
        return true;
    const QB_PROFILE *profile = instance->profile;
    if(!profile || (profile->flags & QB_PROFILE_FLAG_NO_TUTORIALS) || _qb_player(instance)->no_tutorial)
        return false;
    uint32_t mode_flag = _qb_mode_tutorial_flag(instance->game.mode);
    // A player who has done the basic tutorial still gets the one for a mode not yet learned,
    // provided the mode has a flag.
    return _qb_basic_tutorial_missing(instance) || (mode_flag && !(profile->flags & mode_flag));
}

static void _qb_decide_tutorial(QB_INSTANCE *instance)
{
    if(!qb_player_needs_tutorial(instance))
        return;
    if(instance->tutorial_forced || _qb_basic_tutorial_missing(instance))
    {
        instance->tutorial_step = 0;
        qb_game_setup_type(instance);
        // Both switches are cleared after qb_game_setup_type, so they end up off whatever that
        // call sets. Hops and mistakes then cost no life during the basic tutorial.
        instance->game.life_meter_on = false;
        instance->game.progress_by_word = false;
    }
    else
        instance->tutorial_step = 14;
    // A player who knows the basics starts at step 14, which is still at or before the home step,
    // so in the puzzle home stays hidden at first.
    instance->state = QB_STATE_GAME_TUTORIAL;
}

static void _qb_move(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    QB_SPRITE *sprite = &player->sprite;
    // The height before this tick's step is needed to tell when the swoosh height is crossed, so
    // that the sound plays once and not on every tick beyond it.
    float old_z = sprite->z;
    switch(player->motion)
    {
        case QB_PLAYER_MOTION_STAND:
            // Snaps the sprite onto its tile, which removes any remainder left by the steps of the
            // last hop.
            sprite->z = 0.0f;
            sprite->x = static_cast<float>(QB_BOARD_TILE_SIZE * player->column);
            sprite->y = static_cast<float>(QB_BOARD_TILE_SIZE * player->row);
            break;
        case QB_PLAYER_MOTION_HOP:
            sprite->x += sprite->vx;
            sprite->y += sprite->vy;
            sprite->z += sprite->vz;
            // The first step already lifts the sprite to -5, so a hop cannot land on the tick it
            // starts.
            if(sprite->z >= 0.0f)
                _qb_land(instance);
            sprite->vz += QB_HOP_GRAVITY;
            break;
        case QB_PLAYER_MOTION_DROP_IN:
            sprite->z += sprite->vz;
            if(old_z < QB_SWOOSH_HEIGHT && sprite->z >= QB_SWOOSH_HEIGHT)
                _qb_play(instance, QB_SAMPLE_SWOOSH);
            if(sprite->z >= 0.0f)
            {
                _qb_play(instance, QB_SAMPLE_LAND);
                player->motion = QB_PLAYER_MOTION_STAND;
                sprite->z = 0.0f;
                // The tutorial is decided at touchdown, when the character first stands on the
                // board.
                _qb_decide_tutorial(instance);
            }
            break;
        case QB_PLAYER_MOTION_FLY_AWAY:
            sprite->z -= QB_DROP_SPEED;
            // From height 0 at 14 per tick, the 19th tick gives -266 and the 20th gives -280,
            // which plays the sound. On the next tick the old height is no longer above the mark.
            if(old_z > QB_SWOOSH_HEIGHT && sprite->z <= QB_SWOOSH_HEIGHT)
                _qb_play(instance, QB_SAMPLE_SWOOSH);
            break;
        default:
            break;
    }
}

/* ---- range, meters and frost ----------------------------------------------- */

/* The reach widens or narrows one ring every 4 ticks toward its target; the light
   bulb only widens it, to the whole board. */
static void _qb_ease_move_range(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    // Outside play the target is 0 in every mode but the puzzle. At a range of 0 not even the own
    // tile is accepted, so remaining clicks do nothing.
    int target = 0;
    if(instance->game.mode == QB_MODE_PUZZLE)
        target = QB_MAX_MOVE_RANGE;
    else if(instance->state == QB_STATE_GAME || instance->state == QB_STATE_GAME_TUTORIAL)
        target = instance->game.normal_move_range;
    if(player->powers & QB_POWER_LIGHT_BULB)
    {
        if(player->move_range >= QB_MAX_MOVE_RANGE)
            return;
        target = QB_MAX_MOVE_RANGE;
    }
    if(player->move_range == target)
        return;
    // The tick counts only while the range differs from its target. Counting from 0, a range of 2
    // becomes 3 on the fourth tick.
    player->range_tick++;
    if(player->range_tick % QB_RANGE_STEP_TICKS == 0)
        player->move_range += target > player->move_range ? 1 : -1;
}

static void _qb_follow_meters(QB_PLAYER *player)
{
    if(player->shown_life < player->life)
        player->shown_life = std::min(player->life, player->shown_life + 1.0f);
    else if(player->shown_life > player->life)
        player->shown_life = std::max(player->life, player->shown_life - 1.0f);
    uint32_t shown = static_cast<uint32_t>(player->shown_progress);
    if(shown < player->progress)
    {
        // Steps of one make the shown progress pass through each value, so the test for a full
        // meter in qb_player_rules_logic cannot jump over a multiple of the step. Only a rise sets
        // the mark; a falling meter never counts as full.
        player->shown_progress++;
        player->progress_moved = true;
    }
    else if(shown > player->progress)
        player->shown_progress--;
}

static float _qb_bitmap_width(const R7F_BITMAP *bitmap)
{
    return bitmap ? bitmap->target_width : 0.0f;
}

static float _qb_bitmap_height(const R7F_BITMAP *bitmap)
{
    return bitmap ? bitmap->target_height : 0.0f;
}

/* frost over the life meter: ice falling as it freezes, vapour rising as it thaws */
static void _qb_add_frost(QB_INSTANCE *instance, bool freezing)
{
    R7F_RNG_STATE *rng = &instance->rng_state;
    const R7F_BITMAP *fill = instance->bitmap[QB_BITMAP_LIFE_FILL];
    float left = QB_BOARD_X - _qb_bitmap_width(instance->bitmap[QB_BITMAP_LIFE]) - 16.0f;
    ALLEGRO_COLOR color = freezing ? al_map_rgba_f(0.9f, 0.9f, 1.0f, 0.75f) : al_map_rgba_f(1.0f, 1.0f, 1.0f, 0.75f);
    int kind = freezing ? QB_PARTICLE_FALL : QB_PARTICLE_DRIFT;
    const R7F_ANIMATION *animation = instance->animation[freezing ? QB_ANIMATION_ICE : QB_ANIMATION_THAW];
    for(int i = 0; i < QB_FROST_PARTICLES; i++)
    {
        float x = left + static_cast<float>(r7f_drand(rng)) * _qb_bitmap_width(fill);
        float y = QB_BOARD_Y + static_cast<float>(r7f_drand(rng)) * _qb_bitmap_height(fill);
        int slot = qb_add_particle(instance->game_particles, kind, animation, color, x, y, 0.0f, 1.0f, 60, 0);
        // The random numbers are drawn before the slot is checked, so the generator advances by
        // the same amount whether or not the particle could be added.
        float vx = static_cast<float>(r7f_drand(rng)) - 0.5f;
        float vy = freezing ? 0.0f : -static_cast<float>(r7f_drand(rng));
        if(slot < 0)
            continue;
        QB_PARTICLE *particle = &instance->game_particles->particles[slot];
        // A reused slot still holds the velocities of its former particle, so all three are set
        // here.
        particle->vx = vx;
        particle->vy = vy;
        particle->vz = freezing ? -0.5f : -2.5f;
    }
    _qb_play(instance, freezing ? QB_SAMPLE_FREEZE : QB_SAMPLE_THAW);
}

static void _qb_freeze_logic(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    if(player->powers & QB_POWER_HOURGLASS)
    {
        if(player->freeze >= 1.0f)
            return;
        player->freeze += QB_FREEZE_STEP;
        // The early return above lets this happen once per freeze, at the moment the meter is
        // frozen through.
        if(player->freeze >= 1.0f)
        {
            player->freeze = 1.0f;
            _qb_add_frost(instance, true);
        }
        return;
    }
    if(player->freeze <= 0.0f)
        return;
    // Vapour rises only from a meter that was frozen through. If the hourglass ends halfway, the
    // frost fades back without particles or sound.
    if(player->freeze >= 1.0f)
        _qb_add_frost(instance, false);
    player->freeze = std::max(0.0f, player->freeze - QB_FREEZE_STEP);
}

void qb_game_player_logic(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_player(instance);
    // Motion runs before the meters, so life gained on landing starts to show in the same tick.
    _qb_ease_move_range(instance);
    _qb_move(instance);
    _qb_follow_meters(player);
    _qb_freeze_logic(instance);
    if(player->words_timer > 0)
        player->words_timer--;
    if(player->best_timer > 0)
        player->best_timer--;
    // The warning sounds once every 60 ticks while life is at 10 or below. It stays silent in the
    // tutorial, and under the hourglass, when hops are free.
    if(instance->game.life_meter_on && instance->state == QB_STATE_GAME && player->life <= QB_LOW_LIFE &&
       !(player->powers & QB_POWER_HOURGLASS) && instance->tick % QB_LOW_LIFE_PERIOD == 0)
        _qb_play(instance, QB_SAMPLE_LIFE_LOW);
}

/* ---- level meter, level changes and death ---------------------------------- */

static const R7F_ANIMATION_FRAME *_qb_first_frame(const R7F_ANIMATION *animation)
{
    if(!animation || !animation->data || animation->data->frames <= 0)
        return nullptr;
    return animation->data->frame[0];
}

/* shards bursting off the full level meter, one per frame-sized cell of its fill */
static void _qb_shatter_level_meter(QB_INSTANCE *instance)
{
    const R7F_ANIMATION *animation = instance->animation[QB_ANIMATION_SHOWER];
    const R7F_ANIMATION_FRAME *frame = _qb_first_frame(animation);
    const R7F_BITMAP *fill = instance->bitmap[QB_BITMAP_LEVEL_FILL];
    _qb_play(instance, QB_SAMPLE_SHATTER);
    // Without a usable frame or fill the meter breaks with its sound alone. The size test also
    // guards the divisions below.
    if(!frame || !fill || frame->width <= 0.0f || frame->height <= 0.0f)
        return;
    // 444 is the middle of the level meter, so a bitmap 40 high starts at 424.
    float top = 444.0f - _qb_bitmap_height(instance->bitmap[QB_BITMAP_LEVEL]) / 2.0f;
    ALLEGRO_COLOR color = al_map_rgba(172, 212, 255, 141);
    R7F_RNG_STATE *rng = &instance->rng_state;
    // Only whole cells count: a fill 100 wide with frames 32 wide gives three columns, and the
    // last 4 units get no shard.
    int columns = static_cast<int>(fill->target_width / frame->width);
    int rows = static_cast<int>(fill->target_height / frame->height);
    for(int row = 0; row < rows; row++)
        for(int column = 0; column < columns; column++)
        {
            int slot = qb_add_particle(instance->game_particles, QB_PARTICLE_SHOWER, animation, color,
                                       QB_BOARD_X + column * frame->width, top + row * frame->height, 0.0f, 48.0f,
                                       qb_rand() % 20 + 20, 0);
            float vy = -4.0f * static_cast<float>(r7f_drand(rng));
            float vz = -(10.0f * static_cast<float>(r7f_drand(rng)) + 1.0f);
            if(slot < 0)
                continue;
            instance->game_particles->particles[slot].vx = 0.0f;
            instance->game_particles->particles[slot].vy = vy;
            instance->game_particles->particles[slot].vz = vz;
        }
}

static void _qb_level_meter_full(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    _qb_shatter_level_meter(instance);
    if(qb_game_mode_is_story(game->mode))
    {
        const QB_STORY_MODE *story = _qb_story(instance);
        // Before the story's last level a full meter only requests the change. The level itself
        // switches later in qb_player_rules_logic, once the next one is ready.
        if(story && _qb_player(instance)->level < story->last_level)
        {
            qb_game_request_level_change(instance);
            _qb_achievement(instance, QB_ACHIEVEMENT_QUICKIE);
            return;
        }
        // Set before the achievements and the end of the game, so that both see the story as
        // completed.
        game->story_completed = true;
        _qb_achievement(instance, QB_ACHIEVEMENT_ENLIGHTENMENT);
        _qb_achievement(instance, QB_ACHIEVEMENT_TRUE_ENLIGHTENMENT);
        qb_game_end(instance);
    }
    else if(game->mode == QB_MODE_CASUAL || game->mode == QB_MODE_TURNS)
        qb_game_end(instance);
}

/* The prepared next level is taken only once the last change has finished and it
   is really the level that follows, fully loaded. */
static bool _qb_next_level_ready(QB_INSTANCE *instance)
{
    const QB_LEVEL *next = instance->next_level;
    // The loaded test stands before the index test, which reads the level's record. The index test
    // also refuses the level just left, which stays in the next slot after a change.
    return !instance->game.transition_running && qb_level_loaded(next) &&
           next->level_index == _qb_player(instance)->level + 1 && qb_level_transition_complete(instance);
}

static void _qb_change_level(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    QB_LEVEL *old = instance->level;
    // The two levels trade places, so the old one remains available and is not freed here.
    instance->level = instance->next_level;
    instance->next_level = old;
    qb_play_level_music(instance->level, instance);
    // The number goes up before the hazard chart is updated. Hop costs and the story lookup follow
    // it from this point on.
    player->level++;
    qb_update_hazard_chart(instance);
    _qb_banner(instance, instance->level->name);
    // Further requests stay counted and are taken one by one, since transition_running holds the
    // next change back.
    game->pending_level_changes--;
    game->transition_timer = QB_LEVEL_CHANGE_TICKS;
    player->words_this_level = 0;
    game->transition_running = true;
}

void qb_player_rules_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    QB_PLAYER *player = _qb_player(instance);
    if(player->progress_moved && player->shown_progress % QB_STORY_PROGRESS_STEP == 0)
        _qb_level_meter_full(instance);
    // Cleared on every tick, so a meter resting on a full step is handled once and not again until
    // it moves.
    player->progress_moved = false;
    if(game->pending_level_changes > 0 && _qb_next_level_ready(instance))
        _qb_change_level(instance);
    // The life must be both at 0 and marked as empty. The drop onto the board is left out, so a
    // game cannot end before the character has arrived.
    if(game->life_meter_on && player->motion != QB_PLAYER_MOTION_DROP_IN && player->life <= 0.0f && player->life_empty)
    {
        player->life = 0.0f;
        // In the air the ending waits for the landing. In the tutorial it does not come at all,
        // and life just rests at 0.
        if(player->motion == QB_PLAYER_MOTION_STAND && instance->state != QB_STATE_GAME_TUTORIAL)
        {
            _qb_achievement(instance, QB_ACHIEVEMENT_LOSER);
            qb_game_end(instance);
        }
    }
}

/* ---- move indexes ---------------------------------------------------------- */

int qb_game_player_pos_to_move(int column, int row)
{
    // Row by row from the top left, the same order as the tiles array: column 2 of row 1 is 2 plus
    // one full row. The two functions below turn the index back into column and row.
    return column + QB_BOARD_COLUMNS * row;
}

int qb_game_player_move_to_x(int index)
{
    return index % QB_BOARD_COLUMNS;
}

int qb_game_player_move_to_y(int index)
{
    return index / QB_BOARD_COLUMNS;
}
