/* tutorial: the step machine of the guided first game, its texts and its box. */
#include "game/tutorial.h"
#include "game/tutorial_internal.h"
#include "game/achievements.h"
#include "game/board.h"
#include "game/hazards.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/messages.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/random.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/session.h"
#include "game/shapes.h"
#include "game/sprites.h"
#include "game/sprites_internal.h"
#include "game/text.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/touch.h"

#include <algorithm>

// Guides a player through a first game with a numbered state machine. On each tick
// qb_game_tutorial_logic handles a pause, runs the game around the tutorial and passes the number
// in instance->tutorial_step to the basic steps up to 13 or to the current mode's steps from 14
// on. A step with a text waits for a select; one without lets the player act or moves on by
// itself. The render functions look up the same texts, so the box shown and the input awaited
// agree. After the last step the character flies off and the real game is set up.
typedef struct QB_TUTORIAL_TEXT
{
    int step;
    const char *text;
} QB_TUTORIAL_TEXT;

/* what happened during one play step */
typedef struct QB_TUTORIAL_PLAY
{
    bool word_made;           /* the count of valid words grew */
    uint32_t powers_before;   /* the powers held before the step */
    uint32_t powers_after;
} QB_TUTORIAL_PLAY;

static constexpr int QB_TUTORIAL_LAST_BASIC_STEP = 13;
static constexpr int QB_TUTORIAL_FONT = 0;
static constexpr int QB_TUTORIAL_SAMPLE_HURT = 16;
static constexpr int QB_TUTORIAL_SAD_TINT_TICKS = 30;
static constexpr int QB_TUTORIAL_HOME_COLUMN = 3;
static constexpr int QB_TUTORIAL_HOME_ROW = 3;
static constexpr float QB_TUTORIAL_OFF_BOARD_Z = -427.0f;

// Steps 4 and 10 have no row because the player acts there, and a step without a text shows no
// box. Step 12 leads back to 9, not on to 13.
static const QB_TUTORIAL_TEXT qb_tutorial_basic_text[] = {
    {0, "Welcome to Quorblex!\n\nThis tutorial will teach you how to play the game."},
    {1, "First, let's cover the basics"},
    {2, "You are standing on the game board. You are allowed to move to any of the highlighted spaces."},
    {3, "Click any highlighted space to move to that space. Try it out."},
    {5, "By moving to a space with a letter, you take the letter that is in that space. You can also drop letters by "
        "moving to empty spaces. Your goal is to make words by taking letters from the game board."},
    {6, "Letters taken from the board are shown above. Once you have made a word, you can exchange that word for "
        "points by clicking the space on which you are standing."},
    {7, "Valid words are any real English words that are at least 3 letters long and are not proper nouns."},
    {8, "Exchanging invalid words, if the current game mode allows it, will make bad things happen. Avoid doing this "
        "if you want things to go well for you."},
    {9, "Try to make a word."},
    {12, "You made an invalid word. Try again."},
    {13, "And that is basically how you play the game."},
};

// Steps 17, 25, 31, 36 and 41 have no row because the player acts there; 22, 44 and 45 pass by
// themselves. The story logic chooses its branch by whether a text exists, so a row added for 17
// would turn that play step into one that a select skips.
static const QB_TUTORIAL_TEXT qb_tutorial_story_text[] = {
    {14, "Let's learn how to play STORY mode."},
    {15, "In STORY mode your life meter (left) drains with each move you make. Exchanged words will refill your life "
         "meter in addition to giving you points."},
    {16, "Make a word to see what I am talking about."},
    {18, "As you can see, your life meter is recharged when you exchange a word. Better words replenish more of your "
         "life."},
    {19, "You may have also noticed the progress meter (bottom) also filled slightly. When the progress meter fills "
         "all the way up you will move on to the next level."},
    {20, "Now let's talk about hazards. There are a few types of hazards you will encounter on your journey. You "
         "typically want to avoid crossing paths with these."},
    {21, "I will send one your way to demonstrate."},
    {23, "Notice the tiles that are shaded red? In order to avoid being hit by the hazard you will want to make sure "
         "you are not standing on any of these red tiles."},
    {24, "Try and avoid the hazard."},
    {26, "Oops, you got hit. Let's try that again. Avoid the hazard by moving to a space that is not shaded red."},
    {27, "Good job. Avoiding hazards is essential to completing your journey."},
    {28, "Lastly, let's cover powerups. You will come across various kinds of powerups as you make your journey. "
         "Generally, you will want to acquire these when you come across them."},
    {29, "The first powerup I want to show you is the Hourglass. When you pick up an Hourglass, your life meter will "
         "be frozen until you try to exchange a word for points."},
    {30, "The Hourglass will give you the opportunity to make an amazing word. It will also come in handy when your "
         "life meter is low. Grab the Hourglass and make a word."},
    {32, "Oops, you forgot to get the powerup. Let's try that again."},
    {33, "As you can see, your life meter didn't deplete with each move as it normally does."},
    {34, "Next we're going to cover the Health Box, but first, let me take away half of your health. I am doing this "
         "to make the effects of the Health Box more apparent."},
    {35, "Health Boxes replenish your life meter completely. These come in very handy when your life meter gets low. "
         "Grab the Health Box and see what I mean."},
    {37, "Using Health Boxes wisely could mean the difference between descending into darkness and reaching "
         "enlightenment."},
    {38, "We have one more powerup to talk about. The Light Bulb allows you to channel the Guru. Practically "
         "speaking, it will allow you to reach any space on the board in one move."},
    {39, "Use the Light Bulb to go after those rare words or escape a sticky situation."},
    {40, "Grab the Light Bulb to see what I mean. Try and make a long word."},
    {42, "Oops. you tried an invalid word. Let's try that again."},
    {43, "Congratulations! You have completed the STORY mode tutorial. Now I will send you on your way. I wish you "
         "the best in your quest for enlightenment."},
};

static const QB_TUTORIAL_TEXT qb_tutorial_casual_text[] = {
    {14, "Let's learn how to play CASUAL mode."},
    {15, "In CASUAL mode it's just you and the game board."},
    {16, "Each word you make will fill your meter up one tenth of the way."},
    {17, "Make a word to see what I mean."},
    {19, "You will not be able to exchange invalid words in this mode."},
    {20, "That's all there is to it. Use your vocabulary skills to shoot for the high score."},
    {21, "Have fun!"},
};

// Step 28 stands outside the running order: it is entered from 18 when the word was exchanged on
// the Home space, and step 29 leads from it back to 19.
static const QB_TUTORIAL_TEXT qb_tutorial_puzzle_text[] = {
    {14, "Let's learn how to play PUZZLE mode."},
    {15, "In PUZZLE mode your goal is to clear as much of the board as possible."},
    {16, "Letters taken from the board are not replaced in this mode."},
    {17, "Make a word to see what I mean."},
    {19, "Did you notice the @ symbol in the center of the board? That is the Home space."},
    {20, "Move to the Home space when you are done playing."},
    {21, "Try it out."},
    {23, "Be sure to clear as much of the board as you can before going to the Home space to maximize your score."},
    {24, "Any unused letters will take away from your final score, so try not to leave too many."},
    {25, "That's all there is to PUZZLE mode. Let's see if you can rack up an insane score."},
    {28, "Now try to make another word."},
};

static const QB_TUTORIAL_TEXT qb_tutorial_guru_text[] = {
    {14, "GURU mode is my personal favorite. Let me explain how to play it."},
    {15, "The goal in GURU mode is to go for the high score. In this mode, you will lose life with each move, just "
         "as you did in STORY mode."},
    {16, "The game ends when your life meter is depleted."},
    {17, "Keep the game going for as long as you can by exchanging rare words."},
    {18, "Give it a try."},
    {20, "That's pretty much it. Have fun and enjoy!"},
};

/* ---- texts ---------------------------------------------------------------- */

template <int N>
static const char *_qb_find_text(const QB_TUTORIAL_TEXT (&table)[N], int step)
{
    // The table is passed by reference with its size, so it needs no end marker and a row is found
    // wherever it stands. If a step had two rows, the first would win.
    for(const QB_TUTORIAL_TEXT &entry : table)
        if(entry.step == step)
            return entry.text;
    return nullptr;
}

/* the mode's own texts, for steps 14 and up */
static const char *_qb_mode_text(int mode, int step)
{
    // From 14 on the modes use the same numbers for different things: 18 is a text in story mode
    // and a play step in casual mode. A step number means nothing here without its mode.
    if(step < QB_TUTORIAL_FIRST_MODE_STEP)
        return nullptr;
    if(qb_game_mode_is_story(mode))
        return _qb_find_text(qb_tutorial_story_text, step);
    switch(mode)
    {
        case QB_MODE_CASUAL: return _qb_find_text(qb_tutorial_casual_text, step);
        case QB_MODE_PUZZLE: return _qb_find_text(qb_tutorial_puzzle_text, step);
        case QB_MODE_GURU: return _qb_find_text(qb_tutorial_guru_text, step);
        default: return nullptr;
    }
}

const char *_qb_tutorial_text(int mode, int step)
{
    if(step <= QB_TUTORIAL_LAST_BASIC_STEP)
        return _qb_find_text(qb_tutorial_basic_text, step);
    return _qb_mode_text(mode, step);
}

/* ---- shared pieces of the steps ------------------------------------------- */

static QB_PLAYER *_qb_pupil(QB_INSTANCE *instance)
{
    return &instance->game.players[0];
}

static void _qb_forget_hover(QB_INSTANCE *instance)
{
    // -1 is no column or row of the board, so no tile counts as hovered. The text steps repeat
    // this on each tick they wait.
    _qb_pupil(instance)->hover_column = -1;
    _qb_pupil(instance)->hover_row = -1;
}

// Returns whether the select came on this tick. Callers use that to place a power-up or take life
// exactly once, on leaving the text. The touch state is cleared as well, so that the touch which
// closed the text does not also count in the next step.
bool qb_tutorial_click_to_next_step(int step, QB_INSTANCE *instance)
{
    bool pressed = instance->user_input.select.pressed;
    if(pressed)
    {
        instance->tutorial_step = step;
        r7f_clear_touch_state();
    }
    _qb_forget_hover(instance);
    return pressed;
}

/* a basic text step: the same, without touching the touch state */
static void _qb_basic_text_step(int step, QB_INSTANCE *instance)
{
    if(instance->user_input.select.pressed)
        instance->tutorial_step = step;
    _qb_forget_hover(instance);
}

/* The player acts and the rules apply; the outcome is watched across the step. */
static QB_TUTORIAL_PLAY _qb_play_step(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_pupil(instance);
    QB_TUTORIAL_PLAY play;
    // Count and powers are read before the two calls, because a word is exchanged inside them and
    // may use up the very power that a step asks about.
    int words = player->valid_words;
    play.powers_before = player->powers;
    qb_game_player_control(instance);
    qb_player_rules_logic(instance);
    play.word_made = player->valid_words > words;
    play.powers_after = player->powers;
    return play;
}

/* A hit or an invalid word counts once: on the tick its look begins. */
static bool _qb_character_just_became(QB_INSTANCE *instance, int state)
{
    const QB_SPRITE *sprite = &_qb_pupil(instance)->sprite;
    return sprite->state == state && sprite->tick == 0;
}

static bool _qb_standing_on_home(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_pupil(instance);
    return player->motion == QB_PLAYER_MOTION_STAND && player->column == QB_TUTORIAL_HOME_COLUMN &&
           player->row == QB_TUTORIAL_HOME_ROW;
}

static QB_BOARD_TILE *_qb_tile_at(QB_INSTANCE *instance, int column, int row)
{
    // Tiles are stored row by row, so column 3 of row 2 is at 2 * QB_BOARD_COLUMNS + 3. The range
    // is not checked here: _qb_fly_away tests the player's place first, and places for power-ups
    // are clamped.
    return &instance->game.tiles[row * QB_BOARD_COLUMNS + column];
}

/* the character leaves the board upward; optionally its tile is emptied first */
static void _qb_fly_away(QB_INSTANCE *instance, bool empty_tile)
{
    QB_PLAYER *player = _qb_pupil(instance);
    if(empty_tile && player->column >= 0 && player->column < QB_BOARD_COLUMNS && player->row >= 0 &&
       player->row < QB_BOARD_ROWS)
        _qb_tile_at(instance, player->column, player->row)->letter = QB_TILE_EMPTY;
    player->motion = QB_PLAYER_MOTION_FLY_AWAY;
}

/* ---- watched sprites ------------------------------------------------------ */

/* The watched sprite is gone when nothing was placed, its slot was freed, or the
   slot now holds something else. */
static bool _qb_watched_gone(QB_INSTANCE *instance, int kind)
{
    // The index is -1 when the pool was full, so its range is tested before the array is read. A
    // sprite that could not be placed counts as gone, which lets step 25 go on to 27 and step 36
    // to 37 instead of waiting for it without end.
    int index = instance->tutorial_sprite;
    if(index < 0 || index >= QB_MAX_SPRITES)
        return true;
    const QB_SPRITE *sprite = &instance->game.sprites[index];
    return !sprite->active || sprite->kind != kind;
}

static QB_SPRITE *_qb_watched(QB_INSTANCE *instance, int kind)
{
    return _qb_watched_gone(instance, kind) ? nullptr : &instance->game.sprites[instance->tutorial_sprite];
}

/* A laser waiting at an edge along the player's row or column, its warning shown.
   With the pool full nothing is placed and nothing is watched. */
static void _qb_place_held_laser(QB_INSTANCE *instance)
{
    int index = qb_game_add_sprite(&instance->game, QB_SPRITE_LASER);
    instance->tutorial_sprite = index;
    if(index < 0)
        return;
    QB_SPRITE *laser = &instance->game.sprites[index];
    qb_game_initialize_hazard(laser, instance);
    // Set after the hazard's own set-up, so that nothing done there can overwrite it. The laser
    // then waits while the player reads texts 23 and 24, or 26 after a hit, until step 25 clears
    // the hold.
    laser->hold = 1;
}

static int _qb_clamp_to_board(int value)
{
    // Rows go through this as well, so the board needs at least as many rows as columns.
    return std::min(std::max(value, 0), QB_BOARD_COLUMNS - 1);
}

// Draws an offset of -2 to 2 on each axis: for a player at (3, 3), draws of 4 and 0 give column 5,
// row 1. Clamping can land on the player's own tile: from (0, 0), draws of 1 and 0 give (-1, -2)
// and then (0, 0). The column then moves by one, to the right up to column 4 and to the left from
// 5 on, so the two places differ. Column 4 moving to 5 needs a board of at least six columns.
void _qb_tutorial_powerup_tile(int player_column, int player_row, int *column, int *row)
{
    int c = _qb_clamp_to_board(player_column - 2 + qb_rand() % 5);
    int r = _qb_clamp_to_board(player_row - 2 + qb_rand() % 5);
    if(c == player_column && r == player_row)
        c += player_column <= 4 ? 1 : -1;
    *column = c;
    *row = r;
}

/* The sprite of the power-up just placed: the one of its kind on its tile, else
   the first of its kind; -1 when the pool had no room for it. */
static int _qb_find_powerup(QB_INSTANCE *instance, int kind, int tile)
{
    // For these sprites counter is compared with the tile's index, row * QB_BOARD_COLUMNS +
    // column. The first sprite of the kind is kept as a fallback in case none matches the tile.
    int first = -1;
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        const QB_SPRITE *sprite = &instance->game.sprites[i];
        if(!sprite->active || sprite->kind != kind)
            continue;
        if(sprite->counter == tile)
            return i;
        if(first < 0)
            first = i;
    }
    return first;
}

/* A power-up on a tile near the player; the index of its sprite, or -1. */
static int _qb_place_powerup(QB_INSTANCE *instance, char mark, int kind)
{
    const QB_PLAYER *player = _qb_pupil(instance);
    int column, row;
    _qb_tutorial_powerup_tile(player->column, player->row, &column, &row);
    _qb_tile_at(instance, column, row)->letter = mark;
    // The tile already carries the mark, which replaced whatever letter it held. This call takes
    // the row before the column, the other way round from _qb_tile_at.
    qb_board_generate_powerup_sprite(row, column, mark, instance);
    return _qb_find_powerup(instance, kind, row * QB_BOARD_COLUMNS + column);
}

static void _qb_place_watched_light_bulb(QB_INSTANCE *instance)
{
    instance->tutorial_sprite = _qb_place_powerup(instance, QB_TILE_LIGHT_BULB, QB_SPRITE_LIGHT_BULB);
}

/* half the life gone, with the look and the sound of a hurt */
static void _qb_take_half_the_life(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_pupil(instance);
    // A life of 80 becomes 40. Sad with tick 0 is also the sign that _qb_character_just_became
    // looks for, but no story step from 34 on asks for the sad look, so it is not taken for an
    // invalid word.
    player->life /= 2.0f;
    player->sprite.state = QB_SPRITE_STATE_SAD;
    player->sprite.tick = 0;
    player->sprite.counter = QB_TUTORIAL_SAD_TINT_TICKS;
    _qb_play_game_sample(instance, QB_TUTORIAL_SAMPLE_HURT, 1.0f, 0.0f);
}

/* ---- basic steps ---------------------------------------------------------- */

static void _qb_basic_step(QB_INSTANCE *instance)
{
    QB_PLAYER *player = _qb_pupil(instance);
    int step = instance->tutorial_step;
    switch(step)
    {
        // On steps 4 and 10 _qb_run_the_game has already let the player act, so just the outcome
        // is read here. Calling the control again would act twice in one tick.
        case 4:
            if(player->word_length > 0)
                instance->tutorial_step = 5;
            return;
        case 10:
            // A valid word is asked about first and wins. An invalid one shows text 12, whose
            // select leads to 9 and from there to 10 again, so the player can try as often as it
            // takes.
            if(player->valid_words > 0)
                instance->tutorial_step = 13;
            else if(_qb_character_just_became(instance, QB_SPRITE_STATE_SAD))
                instance->tutorial_step = 12;
            return;
        case 12:
            _qb_basic_text_step(9, instance);
            return;
        case 13:
            // Happens on each tick while text 13 is shown, not on its select, so the basics are
            // marked as seen even if the player goes no further. Setting the bit again changes
            // nothing.
            if(instance->profile)
                instance->profile->flags |= QB_PROFILE_FLAG_TUTORIAL_BASIC;
            qb_achievements_logic(instance->achievements, QB_ACHIEVEMENT_GOOD_PUPIL, instance);
            player->no_tutorial = true;
            _qb_basic_text_step(QB_TUTORIAL_FIRST_MODE_STEP, instance);
            return;
        default:
            if(_qb_tutorial_text(instance->game.mode, step))
                _qb_basic_text_step(step + 1, instance);
            return;
    }
}

/* ---- mode steps ----------------------------------------------------------- */

/* a text step of a mode: select goes on to the following step */
static void _qb_mode_text_step(QB_INSTANCE *instance)
{
    qb_tutorial_click_to_next_step(instance->tutorial_step + 1, instance);
}

static void _qb_story_play_steps(QB_INSTANCE *instance)
{
    switch(instance->tutorial_step)
    {
        case 17:
            if(_qb_play_step(instance).word_made)
                instance->tutorial_step = 18;
            return;
        case 25:
        {
            if(QB_SPRITE *laser = _qb_watched(instance, QB_SPRITE_LASER))
                laser->hold = 0;
            _qb_play_step(instance);
            // The hit is tested before the laser's end, because both can be true on one tick and a
            // hit has to repeat the exercise. The next laser is placed right away and held, so
            // that it is on the board while text 26 is read.
            if(_qb_character_just_became(instance, QB_SPRITE_STATE_HURT))
            {
                instance->tutorial_step = 26;
                _qb_place_held_laser(instance);
            }
            else if(_qb_watched_gone(instance, QB_SPRITE_LASER))
                instance->tutorial_step = 27;
            return;
        }
        case 31:
        {
            QB_TUTORIAL_PLAY play = _qb_play_step(instance);
            // An invalid word ends the try as well. The powers from before the step decide, since
            // the Hourglass lasts until the exchange and may already be missing from powers_after.
            if(play.word_made || _qb_character_just_became(instance, QB_SPRITE_STATE_SAD))
                instance->tutorial_step = (play.powers_before & QB_POWER_HOURGLASS) ? 33 : 32;
            return;
        }
        case 36:
            _qb_play_step(instance);
            if(_qb_watched_gone(instance, QB_SPRITE_HEALTH_BOX))
                instance->tutorial_step = 37;
            return;
        case 41:
        {
            QB_TUTORIAL_PLAY play = _qb_play_step(instance);
            // A valid word is tested first, because it may use up the Light Bulb too. A power held
            // before the step and missing after it, without a word, means that the try was spent,
            // and step 42 offers another.
            if(play.word_made)
                instance->tutorial_step = 43;
            else if((play.powers_before & QB_POWER_LIGHT_BULB) && !(play.powers_after & QB_POWER_LIGHT_BULB))
                instance->tutorial_step = 42;
            return;
        }
        default:
            return;
    }
}

void qb_game_tutorial_logic_story(QB_INSTANCE *instance)
{
    switch(instance->tutorial_step)
    {
        case 22:
            _qb_place_held_laser(instance);
            instance->tutorial_step = 23;
            return;
        // This step and the others with a text and a case of their own need more than moving on by
        // one, so they are dealt with before the general lookup below.
        case 26:
            qb_tutorial_click_to_next_step(25, instance);
            return;
        case 30:
            if(qb_tutorial_click_to_next_step(31, instance))
                _qb_place_powerup(instance, QB_TILE_HOURGLASS, QB_SPRITE_HOURGLASS);
            return;
        // Reached when the Hourglass was not held at the exchange, so no second one is placed.
        // Step 42 differs: there the Light Bulb was used up and a new one is needed.
        case 32:
            qb_tutorial_click_to_next_step(31, instance);
            return;
        case 33:
            if(qb_tutorial_click_to_next_step(34, instance))
                _qb_take_half_the_life(instance);
            return;
        case 35:
            if(qb_tutorial_click_to_next_step(36, instance))
                instance->tutorial_sprite = _qb_place_powerup(instance, QB_TILE_HEALTH_BOX, QB_SPRITE_HEALTH_BOX);
            return;
        case 40:
            if(qb_tutorial_click_to_next_step(41, instance))
                _qb_place_watched_light_bulb(instance);
            return;
        case 42:
            if(qb_tutorial_click_to_next_step(41, instance))
                _qb_place_watched_light_bulb(instance);
            return;
        // The flight begins here, and step 45 lets one more tick pass. After that _qb_tutorial_end
        // waits until the character is out of sight.
        case 44:
            _qb_fly_away(instance, true);
            instance->tutorial_step = 45;
            return;
        case 45:
            instance->tutorial_step = QB_TUTORIAL_STEP_DONE;
            return;
        default:
            break;
    }
    // For the steps without a case above, the text decides: 24 has one and waits for a select, 25
    // has none and goes to the play steps.
    if(_qb_mode_text(instance->game.mode, instance->tutorial_step))
        _qb_mode_text_step(instance);
    else
        _qb_story_play_steps(instance);
}

void qb_game_tutorial_logic_casual(QB_INSTANCE *instance)
{
    switch(instance->tutorial_step)
    {
        case 18:
            if(_qb_play_step(instance).word_made)
                instance->tutorial_step = 19;
            return;
        case 22:
            _qb_fly_away(instance, true);
            instance->tutorial_step = 23;
            return;
        case 23:
            instance->tutorial_step = QB_TUTORIAL_STEP_DONE;
            return;
        default:
            if(_qb_mode_text(QB_MODE_CASUAL, instance->tutorial_step))
                _qb_mode_text_step(instance);
            return;
    }
}

void qb_game_tutorial_logic_puzzle(QB_INSTANCE *instance)
{
    switch(instance->tutorial_step)
    {
        case 18:
            // Step 22 ends as soon as the player stands on the Home space, so someone who
            // exchanged the word there would pass it without a move. The detour through 28 and 29
            // gets the player off that space first.
            if(_qb_play_step(instance).word_made)
                instance->tutorial_step = _qb_standing_on_home(instance) ? 28 : 19;
            return;
        case 22:
            _qb_play_step(instance);
            if(!_qb_standing_on_home(instance))
                return;
            _qb_tile_at(instance, QB_TUTORIAL_HOME_COLUMN, QB_TUTORIAL_HOME_ROW)->letter = QB_TILE_EMPTY;
            _qb_fly_away(instance, false);
            instance->tutorial_step = 23;
            return;
        case 26:
            instance->tutorial_step = 27;
            return;
        case 27:
            instance->tutorial_step = QB_TUTORIAL_STEP_DONE;
            return;
        case 29:
            _qb_play_step(instance);
            // Standing on another tile is what ends the step, whether or not a word was made on
            // the way.
            if(_qb_pupil(instance)->motion == QB_PLAYER_MOTION_STAND && !_qb_standing_on_home(instance))
                instance->tutorial_step = 19;
            return;
        default:
            if(_qb_mode_text(QB_MODE_PUZZLE, instance->tutorial_step))
                _qb_mode_text_step(instance);
            return;
    }
}

void qb_game_tutorial_logic_guru(QB_INSTANCE *instance)
{
    switch(instance->tutorial_step)
    {
        case 19:
            if(_qb_play_step(instance).word_made)
                instance->tutorial_step = 20;
            return;
        case 21:
            _qb_fly_away(instance, false);
            // Goes straight to the end without a step in between; the ticks that the flight still
            // needs are waited out in _qb_tutorial_end.
            instance->tutorial_step = QB_TUTORIAL_STEP_DONE;
            return;
        default:
            if(_qb_mode_text(QB_MODE_GURU, instance->tutorial_step))
                _qb_mode_text_step(instance);
            return;
    }
}

/* ---- the end -------------------------------------------------------------- */

/* the tutorials a finished (or skipped) tutorial of this mode counts as seen */
static uint32_t _qb_seen_flags(int mode)
{
    // Each mode's tutorial begins with the basics, so their flag is included whatever the mode. A
    // mode without steps of its own gets that flag alone.
    uint32_t flags = QB_PROFILE_FLAG_TUTORIAL_BASIC;
    if(qb_game_mode_is_story(mode))
        return flags | QB_PROFILE_FLAG_TUTORIAL_STORY;
    switch(mode)
    {
        case QB_MODE_CASUAL: return flags | QB_PROFILE_FLAG_TUTORIAL_CASUAL;
        case QB_MODE_PUZZLE: return flags | QB_PROFILE_FLAG_TUTORIAL_PUZZLE;
        case QB_MODE_GURU: return flags | QB_PROFILE_FLAG_TUTORIAL_GURU;
        default: return flags;
    }
}

/* Once the character has flown off the top, the tutorials count as seen and the
   game starts again for real at the same level. */
static void _qb_tutorial_end(QB_INSTANCE *instance)
{
    // Depth falls as the character flies off: at exactly -427 the wait goes on, below it the
    // tutorial ends. The tutorial state stays in force until then, so the flight is seen to its
    // end.
    if(_qb_pupil(instance)->sprite.z >= QB_TUTORIAL_OFF_BOARD_Z)
        return;
    if(instance->profile)
        instance->profile->flags |= _qb_seen_flags(instance->game.mode);
    qb_achievements_logic(instance->achievements, QB_ACHIEVEMENT_GOOD_PUPIL, instance);
    if(!qb_game_initialize(instance, QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_UNCOUNTED))
        r7f_log(R7F_LOG_WARNING, "the game after the tutorial could not be set up again");
    // Set after the game was set up again, so that nothing done to the player there can undo it.
    _qb_pupil(instance)->no_tutorial = true;
    instance->state = QB_STATE_GAME;
    instance->paused_from_state = QB_STATE_GAME;
    instance->tutorial_forced = false;
    // The index belonged to a sprite of the tutorial's game and could name an unrelated one in the
    // new game.
    instance->tutorial_sprite = -1;
    if(qb_game_mode_is_story(instance->game.mode))
        qb_game_scroll_level_name(instance);
}

/* ---- the state ------------------------------------------------------------ */

/* A tutorial left for the pause menu goes on where it was: play resumed under its
   switches (no life meter, no story progress during the basics) would strand the
   game. */
int qb_play_state_after_pause(const QB_INSTANCE *instance)
{
    return instance->paused_from_state == QB_STATE_GAME_TUTORIAL ? QB_STATE_GAME_TUTORIAL : QB_STATE_GAME;
}

static void _qb_mode_steps(QB_INSTANCE *instance)
{
    int mode = instance->game.mode;
    if(qb_game_mode_is_story(mode))
        qb_game_tutorial_logic_story(instance);
    else if(mode == QB_MODE_CASUAL)
        qb_game_tutorial_logic_casual(instance);
    else if(mode == QB_MODE_PUZZLE)
        qb_game_tutorial_logic_puzzle(instance);
    else if(mode == QB_MODE_GURU)
        qb_game_tutorial_logic_guru(instance);
}

static void _qb_back_or_overlay(QB_INSTANCE *instance)
{
    if(instance->user_input.back.pressed)
    {
        // Stored before the state is overwritten below; qb_play_state_after_pause reads it to lead
        // back into the tutorial. The rest of this tick still runs, the current step included.
        instance->paused_from_state = instance->state;
        qb_select_menu(QB_MENU_TUTORIAL, instance);
        instance->state = QB_STATE_GAME_PAUSED;
    }
    else
        qb_game_process_overlay_menu(instance->menu[QB_MENU_GAME_OVERLAY], instance);
}

/* The game around the tutorial runs as in play, but without the hazard timer and
   with the player in control only where a step allows it. */
static void _qb_run_the_game(QB_INSTANCE *instance, int step)
{
    QB_GAME *game = &instance->game;
    qb_process_particle_list(instance->game_particles);
    qb_clear_board_flags(instance);
    qb_game_sprite_logic(game, instance);
    qb_board_logic(instance);
    // In the mode steps _qb_play_step gives the player control, so it is not given here and the
    // player acts at most once per tick. A new basic step in which the player acts has to be added
    // to this test.
    if(step == 4 || step == 10)
        qb_game_player_control(instance);
    qb_game_player_logic(instance);
    qb_game_guru_logic(instance);
    qb_game_level_bg_logic(instance);
    qb_message_logic(&game->messages, false);
    qb_message_logic(&instance->popup_queue, true);
    if(instance->profile)
        instance->profile->play_ticks++;
}

/* A select that ends the basic tutorial does not also pass the mode's first text:
   the mode steps start on the next tick. */
void qb_game_tutorial_logic(QB_INSTANCE *instance)
{
    // Kept for the whole tick. The steps below change instance->tutorial_step, and testing the new
    // value would let a basic step and a mode step run on the same tick.
    int step = instance->tutorial_step;
    _qb_back_or_overlay(instance);
    _qb_run_the_game(instance, step);
    if(step <= QB_TUTORIAL_LAST_BASIC_STEP)
        _qb_basic_step(instance);
    else if(step != QB_TUTORIAL_STEP_DONE)
        qb_game_setup_type(instance);
    else
        _qb_tutorial_end(instance);
    if(step >= QB_TUTORIAL_FIRST_MODE_STEP)
        _qb_mode_steps(instance);
    // Progress is wiped on each tick of the basics, so the practice word of step 10 leaves nothing
    // on the meter and the word made in step 18 fills it from zero.
    if(instance->game.mode == QB_MODE_CASUAL && instance->tutorial_step <= QB_TUTORIAL_LAST_BASIC_STEP)
    {
        QB_PLAYER *player = _qb_pupil(instance);
        player->progress = 0;
        player->shown_progress = 0;
        player->progress_moved = false;
    }
}

/* ---- drawing -------------------------------------------------------------- */

static void _qb_draw_step_text(QB_INSTANCE *instance, const char *text)
{
    // Steps in which the player acts have no text, and so no box covers the board then.
    if(!text)
        return;
    ALLEGRO_COLOR black = al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f);
    qb_draw_text_box(instance->box, instance->font[QB_TUTORIAL_FONT], black, black, instance->tutorial_box_x,
                     instance->tutorial_box_center_y, instance->tutorial_box_width, QB_TEXT_BOX_CENTRE_Y,
                     instance->tick, text);
}

static void _qb_render_mode_text(QB_INSTANCE *instance, int mode)
{
    _qb_draw_step_text(instance, _qb_mode_text(mode, instance->tutorial_step));
}

// This and the three functions after it test the mode themselves, so qb_game_tutorial_render can
// call all four in a row and at most one draws.
void qb_game_tutorial_render_story(QB_INSTANCE *instance)
{
    if(qb_game_mode_is_story(instance->game.mode))
        _qb_render_mode_text(instance, instance->game.mode);
}

void qb_game_tutorial_render_casual(QB_INSTANCE *instance)
{
    if(instance->game.mode == QB_MODE_CASUAL)
        _qb_render_mode_text(instance, QB_MODE_CASUAL);
}

void qb_game_tutorial_render_puzzle(QB_INSTANCE *instance)
{
    if(instance->game.mode == QB_MODE_PUZZLE)
        _qb_render_mode_text(instance, QB_MODE_PUZZLE);
}

void qb_game_tutorial_render_guru(QB_INSTANCE *instance)
{
    if(instance->game.mode == QB_MODE_GURU)
        _qb_render_mode_text(instance, QB_MODE_GURU);
}

void qb_game_tutorial_render(QB_INSTANCE *instance)
{
    // The game is drawn first so that the text box lies over the board.
    qb_game_render(instance);
    if(instance->tutorial_step <= QB_TUTORIAL_LAST_BASIC_STEP)
        _qb_draw_step_text(instance, _qb_tutorial_text(instance->game.mode, instance->tutorial_step));
    qb_game_tutorial_render_story(instance);
    qb_game_tutorial_render_casual(instance);
    qb_game_tutorial_render_puzzle(instance);
    qb_game_tutorial_render_guru(instance);
}
