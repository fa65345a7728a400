// The tutorial without a display: a real game in each mode (board, character,
// sprites and the player's real hops and exchanges by mouse clicks) driven through
// the tutorial state, one scripted table per mode of (step, what the player does,
// the step that follows, the text shown at the step). Then the sprites the story
// tutorial watches, the skip dialog's answers, the restart from the pause dialog and
// the placement of its power-ups.
#include "game/achievements.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/scoring.h"
#include "game/session_states.h"
#include "game/sprites.h"
#include "game/sprites_internal.h"
#include "game/tutorial.h"
#include "game/tutorial_internal.h"
#include "modules/dictionary.h"
#include "r7f/achievements.h"
#include "support/dictionary.h"
#include "support/scripted_rand.h"
#include "support/session_fixture.h"

#include <string>
#include <vector>

namespace
{

const char *const tutorial_words = "ABA 50\nBEE 50\nCAT 50\nDOG 50\nEAR 50\nFIG 50\nGUM 50\nHAT 50\nICE 50\n"
                                   "JAM 50\nKIT 50\nLOG 50\nMAP 50\nNET 50\nOAK 50\nPIG 50\nQUA 50\nRUE 50\n"
                                   "SUN 50\nTEA 50\nURN 50\nVAN 50\nWEB 50\nXIS 50\nYAK 50\nZOO 50\n";

// what the player does during one row of a script
enum Act
{
    SELECT,        // presses select once
    WAIT,          // one tick without input
    TAKE_LETTER,   // hops onto the letter above
    VALID_WORD,    // exchanges "RUE" on the own tile
    INVALID_WORD,  // exchanges "XQZ" on the own tile
    WAIT_FOR_HIT,  // stands still until the held laser, let go, hits
    DODGE,         // hops off the laser's row and column and waits for it to pass
    TAKE_POWER_UP, // hops onto the watched or placed power-up and waits a tick
    GO_HOME,       // hops onto the centre tile
    LEAVE_HOME,    // hops from the centre onto the tile above
    FLY_OFF,       // waits until the tutorial has ended
};

struct Row
{
    int step;
    Act act;
    int next;
    const char *text; // shown at the step; none for steps without a text
};

const Row basic_steps[] = {
    {0, SELECT, 1, "Welcome to Quorblex!\n\nThis tutorial will teach you how to play the game."},
    {1, SELECT, 2, "First, let's cover the basics"},
    {2, SELECT, 3, "You are standing on the game board. You are allowed to move to any of the highlighted spaces."},
    {3, SELECT, 4, "Click any highlighted space to move to that space. Try it out."},
    {4, WAIT, 4, nullptr},
    {4, TAKE_LETTER, 5, nullptr},
    {5, SELECT, 6,
     "By moving to a space with a letter, you take the letter that is in that space. You can also drop letters by "
     "moving to empty spaces. Your goal is to make words by taking letters from the game board."},
    {6, SELECT, 7,
     "Letters taken from the board are shown above. Once you have made a word, you can exchange that word for points "
     "by clicking the space on which you are standing."},
    {7, SELECT, 8, "Valid words are any real English words that are at least 3 letters long and are not proper nouns."},
    {8, SELECT, 9,
     "Exchanging invalid words, if the current game mode allows it, will make bad things happen. Avoid doing this if "
     "you want things to go well for you."},
    {9, SELECT, 10, "Try to make a word."},
};

const Row basic_valid_end[] = {
    {10, VALID_WORD, 13, nullptr},
    {13, SELECT, 14, "And that is basically how you play the game."},
};

const Row story_steps[] = {
    {10, INVALID_WORD, 12, nullptr},
    {12, SELECT, 9, "You made an invalid word. Try again."},
    {9, SELECT, 10, "Try to make a word."},
    {10, VALID_WORD, 13, nullptr},
    {13, SELECT, 14, "And that is basically how you play the game."},
    {14, SELECT, 15, "Let's learn how to play STORY mode."},
    {15, SELECT, 16,
     "In STORY mode your life meter (left) drains with each move you make. Exchanged words will refill your life "
     "meter in addition to giving you points."},
    {16, SELECT, 17, "Make a word to see what I am talking about."},
    {17, WAIT, 17, nullptr},
    {17, VALID_WORD, 18, nullptr},
    {18, SELECT, 19,
     "As you can see, your life meter is recharged when you exchange a word. Better words replenish more of your "
     "life."},
    {19, SELECT, 20,
     "You may have also noticed the progress meter (bottom) also filled slightly. When the progress meter fills all "
     "the way up you will move on to the next level."},
    {20, SELECT, 21,
     "Now let's talk about hazards. There are a few types of hazards you will encounter on your journey. You "
     "typically want to avoid crossing paths with these."},
    {21, SELECT, 22, "I will send one your way to demonstrate."},
    {22, WAIT, 23, nullptr},
    {23, SELECT, 24,
     "Notice the tiles that are shaded red? In order to avoid being hit by the hazard you will want to make sure you "
     "are not standing on any of these red tiles."},
    {24, SELECT, 25, "Try and avoid the hazard."},
    {25, WAIT_FOR_HIT, 26, nullptr},
    {26, SELECT, 25,
     "Oops, you got hit. Let's try that again. Avoid the hazard by moving to a space that is not shaded red."},
    {25, DODGE, 27, nullptr},
    {27, SELECT, 28, "Good job. Avoiding hazards is essential to completing your journey."},
    {28, SELECT, 29,
     "Lastly, let's cover powerups. You will come across various kinds of powerups as you make your journey. "
     "Generally, you will want to acquire these when you come across them."},
    {29, SELECT, 30,
     "The first powerup I want to show you is the Hourglass. When you pick up an Hourglass, your life meter will be "
     "frozen until you try to exchange a word for points."},
    {30, SELECT, 31,
     "The Hourglass will give you the opportunity to make an amazing word. It will also come in handy when your life "
     "meter is low. Grab the Hourglass and make a word."},
    {31, VALID_WORD, 32, nullptr},
    {32, SELECT, 31, "Oops, you forgot to get the powerup. Let's try that again."},
    {31, TAKE_POWER_UP, 31, nullptr},
    {31, VALID_WORD, 33, nullptr},
    {33, SELECT, 34, "As you can see, your life meter didn't deplete with each move as it normally does."},
    {34, SELECT, 35,
     "Next we're going to cover the Health Box, but first, let me take away half of your health. I am doing this to "
     "make the effects of the Health Box more apparent."},
    {35, SELECT, 36,
     "Health Boxes replenish your life meter completely. These come in very handy when your life meter gets low. "
     "Grab the Health Box and see what I mean."},
    {36, TAKE_POWER_UP, 37, nullptr},
    {37, SELECT, 38,
     "Using Health Boxes wisely could mean the difference between descending into darkness and reaching "
     "enlightenment."},
    {38, SELECT, 39,
     "We have one more powerup to talk about. The Light Bulb allows you to channel the Guru. Practically speaking, "
     "it will allow you to reach any space on the board in one move."},
    {39, SELECT, 40, "Use the Light Bulb to go after those rare words or escape a sticky situation."},
    {40, SELECT, 41, "Grab the Light Bulb to see what I mean. Try and make a long word."},
    {41, TAKE_POWER_UP, 41, nullptr},
    {41, INVALID_WORD, 42, nullptr},
    {42, SELECT, 41, "Oops. you tried an invalid word. Let's try that again."},
    {41, TAKE_POWER_UP, 41, nullptr},
    {41, VALID_WORD, 43, nullptr},
    {43, SELECT, 44,
     "Congratulations! You have completed the STORY mode tutorial. Now I will send you on your way. I wish you the "
     "best in your quest for enlightenment."},
    {44, WAIT, 45, nullptr},
    {45, WAIT, 99, nullptr},
    {99, FLY_OFF, 99, nullptr},
};

const Row casual_steps[] = {
    {14, SELECT, 15, "Let's learn how to play CASUAL mode."},
    {15, SELECT, 16, "In CASUAL mode it's just you and the game board."},
    {16, SELECT, 17, "Each word you make will fill your meter up one tenth of the way."},
    {17, SELECT, 18, "Make a word to see what I mean."},
    {18, INVALID_WORD, 18, nullptr},
    {18, VALID_WORD, 19, nullptr},
    {19, SELECT, 20, "You will not be able to exchange invalid words in this mode."},
    {20, SELECT, 21, "That's all there is to it. Use your vocabulary skills to shoot for the high score."},
    {21, SELECT, 22, "Have fun!"},
    {22, WAIT, 23, nullptr},
    {23, WAIT, 99, nullptr},
    {99, FLY_OFF, 99, nullptr},
};

const Row puzzle_steps[] = {
    {14, SELECT, 15, "Let's learn how to play PUZZLE mode."},
    {15, SELECT, 16, "In PUZZLE mode your goal is to clear as much of the board as possible."},
    {16, SELECT, 17, "Letters taken from the board are not replaced in this mode."},
    {17, SELECT, 18, "Make a word to see what I mean."},
    {18, GO_HOME, 18, nullptr},
    {18, VALID_WORD, 28, nullptr},
    {28, SELECT, 29, "Now try to make another word."},
    {29, WAIT, 29, nullptr},
    {29, LEAVE_HOME, 19, nullptr},
    {19, SELECT, 20, "Did you notice the @ symbol in the center of the board? That is the Home space."},
    {20, SELECT, 21, "Move to the Home space when you are done playing."},
    {21, SELECT, 22, "Try it out."},
    {22, GO_HOME, 23, nullptr},
    {23, SELECT, 24,
     "Be sure to clear as much of the board as you can before going to the Home space to maximize your score."},
    {24, SELECT, 25, "Any unused letters will take away from your final score, so try not to leave too many."},
    {25, SELECT, 26, "That's all there is to PUZZLE mode. Let's see if you can rack up an insane score."},
    {26, WAIT, 27, nullptr},
    {27, WAIT, 99, nullptr},
    {99, FLY_OFF, 99, nullptr},
};

const Row guru_steps[] = {
    {14, SELECT, 15, "GURU mode is my personal favorite. Let me explain how to play it."},
    {15, SELECT, 16,
     "The goal in GURU mode is to go for the high score. In this mode, you will lose life with each move, just as "
     "you did in STORY mode."},
    {16, SELECT, 17, "The game ends when your life meter is depleted."},
    {17, SELECT, 18, "Keep the game going for as long as you can by exchanging rare words."},
    {18, SELECT, 19, "Give it a try."},
    {19, VALID_WORD, 20, nullptr},
    {20, SELECT, 21, "That's pretty much it. Have fun and enjoy!"},
    {21, WAIT, 99, nullptr},
    {99, FLY_OFF, 99, nullptr},
};

class Tutorial : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        instance->dictionary = qb_load_test_dictionary("tutorial_dictionary.txt", tutorial_words);
        ASSERT_NE(instance->dictionary, nullptr);
        ASSERT_TRUE(qb_set_up_achievements(instance));
        instance->profile->flags = 0;
        instance->input_type = QB_INPUT_MOUSE;
        for(int i = 0; i < list.count; i++)
            list.entries[i].hazard_delay = 10; // no hazard of the game's own during the drop-in
    }

    void TearDown() override
    {
        qb_destroy_dictionary(instance->dictionary);
        r7f_destroy_achievements_list(instance->achievements);
        SessionTest::TearDown();
    }

    QB_PLAYER &player()
    {
        return instance->game.players[0];
    }

    // a game of the mode whose character has just landed
    void begin(int mode)
    {
        ASSERT_TRUE(start(mode, 0, 0));
        for(int i = 0; i < 60 && player().motion == QB_PLAYER_MOTION_DROP_IN; i++)
            ticks(1);
        ASSERT_EQ(player().motion, QB_PLAYER_MOTION_STAND);
    }

    void tick()
    {
        qb_game_tutorial_logic(instance);
        instance->user_input = QB_USER_INPUT{};
        instance->tick++;
    }

    void wait_for_reach()
    {
        for(int i = 0; i < 30; i++)
            tick();
    }

    void click(int column, int row)
    {
        instance->user_input.pointer_x = 179.0f + 48.0f * column + 24.0f;
        instance->user_input.pointer_y = 72.0f + 48.0f * row + 24.0f;
        instance->user_input.select.pressed = true;
        tick();
    }

    // a hop onto a tile, until the character stands again
    void hop(int column, int row)
    {
        click(column, row);
        for(int i = 0; i < 40 && player().motion != QB_PLAYER_MOTION_STAND; i++)
            tick();
    }

    void exchange(const char *word)
    {
        strcpy(player().word, word);
        player().word_length = static_cast<int>(strlen(word));
        click(player().column, player().row);
    }

    void tile(int column, int row, char letter)
    {
        instance->game.tiles[row * QB_BOARD_COLUMNS + column].letter = letter;
    }

    // the tile of the power-up the step placed: the watched one, else the only one
    int power_up_tile()
    {
        if(instance->tutorial_sprite >= 0 && instance->game.sprites[instance->tutorial_sprite].active)
            return instance->game.sprites[instance->tutorial_sprite].counter;
        for(const QB_SPRITE &sprite : instance->game.sprites)
            if(sprite.active && sprite.kind == QB_SPRITE_HOURGLASS)
                return sprite.counter;
        return -1;
    }

    void until_step_changes(int limit)
    {
        int step = instance->tutorial_step;
        for(int i = 0; i < limit && instance->tutorial_step == step; i++)
            tick();
    }

    void act(Act what)
    {
        switch(what)
        {
            case SELECT: instance->user_input.select.pressed = true; tick(); break;
            case WAIT: tick(); break;
            case TAKE_LETTER:
                tile(player().column, player().row - 1, 'R');
                hop(player().column, player().row - 1);
                break;
            case VALID_WORD: exchange("RUE"); break;
            case INVALID_WORD: exchange("XQZ"); break;
            case WAIT_FOR_HIT: until_step_changes(400); break;
            case DODGE:
            {
                int column = player().column < 6 ? player().column + 1 : player().column - 1;
                int row = player().row < 6 ? player().row + 1 : player().row - 1;
                hop(column, row);
                until_step_changes(400);
                break;
            }
            case TAKE_POWER_UP:
            {
                int at = power_up_tile();
                ASSERT_GE(at, 0);
                hop(at % QB_BOARD_COLUMNS, at / QB_BOARD_COLUMNS);
                tick();
                break;
            }
            case GO_HOME: hop(3, 3); break;
            case LEAVE_HOME:
                tile(3, 2, 'R');
                hop(3, 2);
                break;
            case FLY_OFF:
                for(int i = 0; i < 60 && instance->state == QB_STATE_GAME_TUTORIAL; i++)
                    tick();
                break;
        }
    }

    template <int N>
    void run(const Row (&rows)[N], int mode)
    {
        run(rows, N, mode);
    }

    void run(const Row *rows, int count, int mode)
    {
        for(const Row *at = rows; at < rows + count; at++)
        {
            const Row &row = *at;
            SCOPED_TRACE("step " + std::to_string(row.step) + ", act " + std::to_string(row.act));
            ASSERT_EQ(instance->tutorial_step, row.step);
            const char *shown = _qb_tutorial_text(mode, row.step);
            EXPECT_STREQ(shown ? shown : "(none)", row.text ? row.text : "(none)");
            act(row.act);
            ASSERT_EQ(instance->tutorial_step, row.next);
        }
    }

    bool earned(int number)
    {
        return r7f_achievement_gotten(instance->achievements, number);
    }

    int active_sprites(int kind)
    {
        int n = 0;
        for(const QB_SPRITE &sprite : instance->game.sprites)
            n += sprite.active && sprite.kind == kind;
        return n;
    }
};

// A fresh profile's first casual game: the basic tutorial, then the casual one; the
// character flies off and the game starts again for real, the two tutorials seen.
TEST_F(Tutorial, CasualRunsTheBasicThenTheCasualStepsAndRecordsBoth)
{
    begin(QB_MODE_CASUAL);
    ASSERT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    wait_for_reach();
    run(basic_steps, QB_MODE_CASUAL);
    run(basic_valid_end, QB_MODE_CASUAL);
    EXPECT_TRUE(earned(QB_ACHIEVEMENT_GOOD_PUPIL));
    EXPECT_EQ(player().progress, 0u) << "the basic word fills no casual meter";
    run(casual_steps, QB_MODE_CASUAL);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_EQ(instance->profile->flags, 0x05u);
    EXPECT_TRUE(player().no_tutorial);
    EXPECT_EQ(player().motion, QB_PLAYER_MOTION_DROP_IN);
    EXPECT_EQ(player().valid_words, 0) << "the game began again";
    // the restarted game drops in and stays in play
    ticks(60);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_EQ(player().motion, QB_PLAYER_MOTION_STAND);
}

// The story tutorial with a failed try at every stage: the invalid word of the
// basics, a hit by the laser, a word without the hourglass, an invalid word with
// the light bulb.
TEST_F(Tutorial, StoryTeachesHazardsAndPowerUpsAndLetsEachFailedTryAgain)
{
    begin(QB_MODE_STORY);
    ASSERT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    EXPECT_FALSE(instance->game.life_meter_on) << "the basics drain no life";
    wait_for_reach();
    run(basic_steps, QB_MODE_STORY);
    run(story_steps, QB_MODE_STORY);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_EQ(instance->profile->flags, 0x03u);
    EXPECT_EQ(instance->game.messages.count, 1) << "the level's name comes in";
}

TEST_F(Tutorial, PuzzleMakesAWordOnTheHomeTileLeaveItBeforeGoingOn)
{
    begin(QB_MODE_PUZZLE);
    wait_for_reach();
    run(basic_steps, QB_MODE_PUZZLE);
    run(basic_valid_end, QB_MODE_PUZZLE);
    run(puzzle_steps, QB_MODE_PUZZLE);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_EQ(instance->profile->flags, 0x09u);
}

TEST_F(Tutorial, GuruFliesOffWithoutEmptyingItsTile)
{
    instance->profile->flags = QB_PROFILE_FLAG_TUTORIAL_BASIC;
    begin(QB_MODE_GURU);
    ASSERT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    ASSERT_EQ(instance->tutorial_step, 14) << "the basics were seen";
    for(int i = 0; i < 20; i++)
        tick();
    const int before_fly_off = 7;
    run(guru_steps, before_fly_off, QB_MODE_GURU);
    tile(player().column, player().row, 'K');
    run(guru_steps + before_fly_off, 1, QB_MODE_GURU);
    EXPECT_EQ(player().motion, QB_PLAYER_MOTION_FLY_AWAY);
    EXPECT_EQ(instance->game.tiles[player().row * 7 + player().column].letter, 'K');
    act(FLY_OFF);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_EQ(instance->profile->flags, 0x11u);
}

// The select that ends the basics is not also the select of the mode's first text.
TEST_F(Tutorial, OneSelectPassesOneText)
{
    begin(QB_MODE_CASUAL);
    instance->tutorial_step = 13;
    act(SELECT);
    EXPECT_EQ(instance->tutorial_step, 14);
    act(WAIT);
    EXPECT_EQ(instance->tutorial_step, 14);
}

// A full sprite pool places no laser and watches nothing; the demonstration goes on
// instead of waiting for a laser that never comes.
TEST_F(Tutorial, AFullSpritePoolNeverStallsTheLaserSteps)
{
    begin(QB_MODE_STORY);
    for(QB_SPRITE &sprite : instance->game.sprites)
    {
        sprite.active = true;
        sprite.kind = QB_SPRITE_EFFECT;
        sprite.counter = 1000000;
    }
    instance->tutorial_step = 22;
    act(WAIT);
    EXPECT_EQ(instance->tutorial_step, 23);
    EXPECT_EQ(instance->tutorial_sprite, -1);
    instance->tutorial_step = 25;
    act(WAIT);
    EXPECT_EQ(instance->tutorial_step, 27);
}

// One hit is counted once: the hurt look lasts half a second, and a select inside
// it brings no second laser.
TEST_F(Tutorial, OneHitPlacesOneNewLaser)
{
    begin(QB_MODE_STORY);
    wait_for_reach();
    instance->tutorial_step = 22;
    act(WAIT);
    instance->tutorial_step = 25;
    act(WAIT_FOR_HIT);
    ASSERT_EQ(instance->tutorial_step, 26);
    ASSERT_EQ(active_sprites(QB_SPRITE_LASER), 1);
    EXPECT_EQ(instance->game.sprites[instance->tutorial_sprite].hold, 1) << "the new laser waits";
    EXPECT_EQ(player().sprite.state, QB_SPRITE_STATE_HURT);
    act(SELECT);
    for(int i = 0; i < 5; i++)
        act(WAIT);
    EXPECT_EQ(instance->tutorial_step, 25);
    EXPECT_EQ(active_sprites(QB_SPRITE_LASER), 1);
}

// A word at step 31 without the hourglass brings the "Oops" text once and places no
// second hourglass.
TEST_F(Tutorial, AWordWithoutTheHourglassPlacesNoSecondOne)
{
    begin(QB_MODE_STORY);
    instance->tutorial_step = 30;
    act(SELECT);
    ASSERT_EQ(active_sprites(QB_SPRITE_HOURGLASS), 1);
    act(INVALID_WORD);
    EXPECT_EQ(instance->tutorial_step, 32);
    act(SELECT);
    for(int i = 0; i < 5; i++)
        act(WAIT);
    EXPECT_EQ(instance->tutorial_step, 31) << "the sad look of the same word counts once";
    EXPECT_EQ(active_sprites(QB_SPRITE_HOURGLASS), 1);
}

TEST_F(Tutorial, TheHalfOfTheLifeGoesWithTheTextAfterTheHourglass)
{
    begin(QB_MODE_STORY);
    instance->tutorial_step = 33;
    player().life = 80.0f;
    static std::vector<int> played;
    played.clear();
    _qb_set_sprite_sound_proc([](QB_INSTANCE *, int sample, float, float, float, void *) { played.push_back(sample); },
                              nullptr);
    act(SELECT);
    _qb_set_sprite_sound_proc(nullptr, nullptr);
    EXPECT_EQ(played, std::vector<int>{16}) << "the hurt sound";
    EXPECT_EQ(instance->tutorial_step, 34);
    EXPECT_FLOAT_EQ(player().life, 40.0f);
    EXPECT_EQ(player().sprite.state, QB_SPRITE_STATE_SAD);
    EXPECT_EQ(player().sprite.counter, 30);
}

// Skipping: YES records "no tutorials" and the mode's tutorials, the character
// flies off and the game starts again; NO goes back to the step it was at.
TEST_F(Tutorial, BackOpensTheSkipDialogWhoseAnswersEndOrResumeIt)
{
    begin(QB_MODE_CASUAL);
    instance->tutorial_step = 5;
    instance->user_input.back.pressed = true;
    tick();
    EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);
    EXPECT_EQ(instance->current_menu, QB_MENU_TUTORIAL);
    qb_menu_proc_tutorial_skip_no(instance, 0, nullptr);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    EXPECT_EQ(instance->tutorial_step, 5);

    instance->user_input.back.pressed = true;
    tick();
    qb_menu_proc_tutorial_skip_yes(instance, 0, nullptr);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    EXPECT_EQ(instance->tutorial_step, 99);
    act(FLY_OFF);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_EQ(instance->profile->flags, 0x45u);
    EXPECT_TRUE(earned(QB_ACHIEVEMENT_GOOD_PUPIL));
}

// CONTINUE in the pause menu goes on with the tutorial where it was, after the
// story's continue scene too; play resumed under the tutorial's switches would
// leave a story game without its life meter or its progress.
TEST_F(Tutorial, ThePauseMenusContinueGoesBackToTheTutorial)
{
    for(int mode : {QB_MODE_CASUAL, QB_MODE_STORY})
    {
        begin(mode);
        instance->tutorial_step = 5;
        instance->paused_from_state = QB_STATE_GAME_TUTORIAL;
        instance->state = QB_STATE_GAME_PAUSED;
        if(mode == QB_MODE_STORY)
        {
            instance->state = QB_STATE_GAME_CONTINUE; // the continue scene, here already at its end
            qb_game_continue_logic(instance);
        }
        else
            qb_menu_proc_game_paused_continue(instance, 0, nullptr);
        EXPECT_EQ(instance->state, QB_STATE_GAME_TUTORIAL) << mode;
        EXPECT_EQ(instance->tutorial_step, 5);
    }
    instance->game.mode = QB_MODE_CASUAL;
    instance->paused_from_state = QB_STATE_GAME;
    instance->state = QB_STATE_GAME_PAUSED;
    qb_menu_proc_game_paused_continue(instance, 0, nullptr);
    EXPECT_EQ(instance->state, QB_STATE_GAME) << "a paused game goes on in play";
}

// "VIEW TUTORIAL" starts the basics again though every tutorial was seen; the
// request ends with the tutorial.
TEST_F(Tutorial, ViewTutorialRestartsAtTheFirstStep)
{
    instance->profile->flags = 0x1f;
    begin(QB_MODE_GURU);
    ASSERT_EQ(instance->state, QB_STATE_GAME);
    qb_menu_proc_game_paused_view_tutorial(instance, 0, nullptr);
    for(int i = 0; i < 60 && instance->state == QB_STATE_GAME; i++)
        ticks(1);
    ASSERT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    EXPECT_EQ(instance->tutorial_step, 0);
    EXPECT_FALSE(instance->game.life_meter_on);
    qb_menu_proc_tutorial_skip_yes(instance, 0, nullptr);
    act(FLY_OFF);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_FALSE(instance->tutorial_forced);
}

// Power-ups land within two tiles of the player, on the board and never under it.
TEST(TutorialPowerUps, PlacedNearThePlayerNeverOnIt)
{
    struct Case
    {
        int player_column, player_row;
        int draws[2];
        int column, row;
    } cases[] = {
        {3, 3, {0, 4}, 1, 5},
        {3, 3, {2, 2}, 4, 3}, // the player's own tile: one to the right
        {6, 6, {2, 2}, 5, 6}, // at the right edge: one to the left
        {0, 0, {2, 2}, 1, 0},
        {0, 0, {0, 0}, 1, 0}, // clamped onto the player's tile
        {6, 0, {4, 9}, 6, 2},
    };
    for(const Case &c : cases)
    {
        scripted_rand::install();
        scripted_rand::values = {c.draws[0], c.draws[1]};
        int column = -1, row = -1;
        _qb_tutorial_powerup_tile(c.player_column, c.player_row, &column, &row);
        EXPECT_EQ(column, c.column) << c.player_column << "," << c.player_row;
        EXPECT_EQ(row, c.row) << c.player_column << "," << c.player_row;
        scripted_rand::remove();
    }
}

} // namespace
