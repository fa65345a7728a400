// The picture keys of the screens that stand still: a paused game keeps its key
// while nothing changes, and every change the screen would draw differently (the
// menu's selection or pointer, a caption edited in place, the low-life pulse, a
// message, the fade) gives a new key; the screens that move have none.
#include "game/effects.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/messages.h"
#include "game/picture_key.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/session_states.h"
#include "r7f/gui.h"
#include "support/session_fixture.h"

#include <functional>
#include <set>

namespace
{

// Takes the key of a paused casual game, changes one thing or lets ticks pass, and compares it
// with a second key. SetUp builds effects and menus, starts the game and lets the board settle,
// and only then switches to the paused state, so that later differences come from the test's own
// change. Time passes only through paused_ticks, which runs the state's logic, the effects and the
// tick counter. Some tests set the state or the previous state by hand to reach other screens.
class PictureKeyTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        instance->effects = qb_create_effects_data();
        // A negative countdown means that the program is not fading out; one of the changes below
        // sets it to 30 to get a new key.
        instance->exit_countdown = -1;
        instance->input_type = QB_INPUT_KEYBOARD;
        instance->menu[QB_MENU_GAME_PAUSED] = qb_create_game_paused_menu(instance);
        instance->menu[QB_MENU_GAME_EXIT] = qb_create_game_exit_menu(instance);
        ASSERT_TRUE(start(QB_MODE_CASUAL, 0, QB_GAME_INIT_NO_MUSIC));
        ticks(120); // the board has settled
        // Full life keeps the low-life pulse out of the picture, as the pulse would change the key
        // on every tick.
        instance->game.players[0].life = 100.0f;
        instance->state = QB_STATE_GAME_PAUSED;
        qb_select_menu(QB_MENU_GAME_PAUSED, instance);
    }

    void TearDown() override
    {
        qb_destroy_effects_data(instance->effects);
        // Cleared after destruction so that the base class does not meet a pointer to freed
        // effects.
        instance->effects = nullptr;
        SessionTest::TearDown();
    }

    // For screens that must have a key. A missing one fails the test but does not stop it, and 0
    // is returned.
    uint64_t key()
    {
        uint64_t value = 0;
        EXPECT_TRUE(qb_picture_key(instance, &value));
        return value;
    }

    bool has_key()
    {
        uint64_t value = 0;
        return qb_picture_key(instance, &value);
    }

    // one tick of the paused state as the program runs it
    void paused_ticks(int n)
    {
        for(int i = 0; i < n; i++)
        {
            // The state is read afresh on each pass, so a change made by the logic takes effect on
            // the next tick.
            qb_state_logic(instance->state, instance);
            qb_process_effects(instance->effects);
            instance->tick++;
        }
    }

    R7F_GUI *pause_menu()
    {
        return instance->menu[QB_MENU_GAME_PAUSED];
    }
};

struct KeyChange
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    std::function<void(QB_INSTANCE *)> change;
};

// Each entry makes one change to a paused game whose menu has nothing selected. The caption entry
// writes into the existing text, so the pointer stays the same and a key built from the address
// would miss it. The letter entry picks between A and B by what the tile holds, so that it does
// change the tile.
const KeyChange KEY_CHANGES[] = {
    {"selected_row", [](QB_INSTANCE *i) { i->menu[QB_MENU_GAME_PAUSED]->selected = 1; }},
    {"pointer_row", [](QB_INSTANCE *i) { i->menu[QB_MENU_GAME_PAUSED]->pointer_y = 250.0f; }},
    {"caption_edited_in_place", [](QB_INSTANCE *i) { i->menu[QB_MENU_GAME_PAUSED]->element[0].text[0] = 'X'; }},
    {"menu_moved", [](QB_INSTANCE *i) { i->menu[QB_MENU_GAME_PAUSED]->y += 4; }},
    {"other_menu", [](QB_INSTANCE *i) { qb_select_menu(QB_MENU_GAME_EXIT, i); }},
    {"board_letter", [](QB_INSTANCE *i) { i->game.tiles[3].letter = i->game.tiles[3].letter == 'A' ? 'B' : 'A'; }},
    {"score", [](QB_INSTANCE *i) { i->game.players[0].score += 10; }},
    {"particle", [](QB_INSTANCE *i) { i->game_particles->particles[0].x += 1.0f; }},
    {"pointer_moved", [](QB_INSTANCE *i) { i->user_input.pointer_x += 1.0f; }},
    {"input_kind", [](QB_INSTANCE *i) { i->input_type = QB_INPUT_TOUCH; }},
    {"message", [](QB_INSTANCE *i) { qb_add_message(&i->global_queue, 0, "HELLO", nullptr, 0, i); }},
    {"popup", [](QB_INSTANCE *i) { qb_add_message(&i->popup_queue, 0, "+10", nullptr, 0, i); }},
    {"fade_started", [](QB_INSTANCE *i) {
         qb_fade_to(i->effects, al_map_rgba_f(0, 0, 0, 1), al_map_rgba_f(0, 0, 0, 0), 30);
     }},
    {"program_fading_out", [](QB_INSTANCE *i) { i->exit_countdown = 30; }},
};

class PictureKeyChangeTest : public PictureKeyTest, public ::testing::WithParamInterface<KeyChange>
{
};

} // namespace

TEST_F(PictureKeyTest, PausedGameKeepsItsKeyWhileNothingHappens)
{
    uint64_t first = key();
    // The tick counter advances by 150 here, so the key cannot simply include it.
    paused_ticks(150);
    EXPECT_EQ(key(), first);
}

TEST_P(PictureKeyChangeTest, ChangeTheScreenWouldShowGivesANewKey)
{
    paused_ticks(2);
    uint64_t before = key();
    // No tick runs between the change and the second key, so the key has to be taken from the
    // present state and not from something the logic refreshes.
    GetParam().change(instance);
    EXPECT_NE(key(), before);
}

INSTANTIATE_TEST_SUITE_P(Changes, PictureKeyChangeTest, ::testing::ValuesIn(KEY_CHANGES),
                         [](const ::testing::TestParamInfo<KeyChange> &info) { return std::string(info.param.name); });

TEST_F(PictureKeyTest, LostGameBehindItsMenuKeepsItsKeyUntilTheMenuMoves)
{
    for(int state : {QB_STATE_GAME_OVER, QB_STATE_GAME_OVER_WAIT})
    {
        instance->state = state;
        uint64_t first = key();
        paused_ticks(60);
        EXPECT_EQ(key(), first) << state;
        pause_menu()->selected = 0;
        EXPECT_NE(key(), first) << state;
        // Back to no selection, so that the second state starts from the same menu as the first.
        pause_menu()->selected = -1;
    }
}

TEST_F(PictureKeyTest, SelectionBackWhereItWasGivesTheOldKeyAgain)
{
    uint64_t none = key();
    pause_menu()->selected = 2;
    uint64_t third = key();
    pause_menu()->selected = -1;
    // The key depends on what is shown and not on how often it changed: selecting row 2 and
    // undoing it gives the first key again.
    EXPECT_EQ(key(), none);
    EXPECT_NE(third, none);
}

TEST_F(PictureKeyTest, LowLifePulsesSoEveryTickOfTheBeatHasItsOwnKey)
{
    instance->game.players[0].life = 5.0f;
    std::set<uint64_t> keys;
    for(int i = 0; i < 60; i++)
    {
        // The key is taken before each tick, so the set covers 60 successive ticks; a single
        // repeat would leave fewer than 60 entries.
        keys.insert(key());
        paused_ticks(1);
    }
    EXPECT_EQ(keys.size(), 60u);
    // Life stays at 5, so the steady key that follows is due to the power alone.
    instance->game.players[0].powers |= QB_POWER_HOURGLASS; // the hourglass stops the pulse
    uint64_t held = key();
    paused_ticks(5);
    EXPECT_EQ(key(), held);
}

TEST_F(PictureKeyTest, RunningFadeChangesTheKeyEveryTickUntilItEnds)
{
    qb_fade_to(instance->effects, al_map_rgba_f(0, 0, 0, 1), al_map_rgba_f(0, 0, 0, 0), 10);
    uint64_t previous = key();
    // Nine of the fade's ten ticks are compared one by one. The five after them carry it past its
    // end, and from there the key must hold still.
    for(int i = 0; i < 9; i++)
    {
        paused_ticks(1);
        uint64_t now = key();
        EXPECT_NE(now, previous) << "tick " << i;
        previous = now;
    }
    paused_ticks(5);
    uint64_t settled = key();
    paused_ticks(5);
    EXPECT_EQ(key(), settled);
}

TEST_F(PictureKeyTest, TextCursorBlinksWithTheTick)
{
    // The element takes a writable char pointer, so the text is an array and not a literal. It is
    // only lent to the menu: the menu's own caption goes back before the check, and so before the
    // menu is destroyed.
    static char caption[] = "NAME\\_";
    char *kept = pause_menu()->element[0].text;
    pause_menu()->element[0].text = caption;
    uint64_t before = key();
    paused_ticks(1);
    uint64_t after = key();
    pause_menu()->element[0].text = kept;
    EXPECT_NE(after, before);
}

TEST_F(PictureKeyTest, ExitQuestionOverThePausedGameFollowsItsMenuAndTheGame)
{
    // The previous state tells what lies behind the question, and the key depends on it.
    instance->previous_state = QB_STATE_GAME_PAUSED;
    instance->state = QB_STATE_EXIT_MENU;
    uint64_t over_pause = key();
    paused_ticks(30);
    EXPECT_EQ(key(), over_pause);
    instance->menu[QB_MENU_GAME_EXIT]->selected = 1;
    uint64_t selected = key();
    EXPECT_NE(selected, over_pause);
    instance->game.players[0].score += 10;
    EXPECT_NE(key(), selected);
    // With a running game behind the question the picture moves, so there is no key, although the
    // question itself is unchanged.
    instance->previous_state = QB_STATE_GAME;
    EXPECT_FALSE(has_key());
}

TEST_F(PictureKeyTest, ExitQuestionOverTheTitleFollowsTheTitleAsItStands)
{
    instance->state = QB_STATE_EXIT_MENU;
    instance->previous_state = QB_STATE_TITLE;
    uint64_t first = key();
    instance->previous_state = QB_STATE_TITLE_LEADERBOARDS;
    EXPECT_NE(key(), first);
    // Restored first, so that the shifted word is the only difference from the first key.
    instance->previous_state = QB_STATE_TITLE;
    instance->title.word[3].x += 1.0f;
    uint64_t word_moved = key();
    EXPECT_NE(word_moved, first);
    // Compared with the key after the word moved, which shows that the letters count separately
    // from the words.
    instance->title.letter[0].depth -= 1.0f;
    EXPECT_NE(key(), word_moved);
}

TEST_F(PictureKeyTest, MovingScreensHaveNoKey)
{
    for(int state : {QB_STATE_TITLE, QB_STATE_GAME, QB_STATE_GAME_INTRO, QB_STATE_MUSIC, QB_STATE_TITLE_CREDITS})
    {
        instance->state = state;
        EXPECT_FALSE(has_key()) << state;
    }
}

TEST_F(PictureKeyTest, PauseOverACutSceneHasNoKey)
{
    instance->cinema = reinterpret_cast<QB_CINEMA *>(instance); // only whether one is there counts
    EXPECT_FALSE(has_key());
    // The borrowed pointer is not a real scene and must be gone before TearDown. The key then
    // returns, which shows that the scene alone had suppressed it.
    instance->cinema = nullptr;
    EXPECT_TRUE(has_key());
}
