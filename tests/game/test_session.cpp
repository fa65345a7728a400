// The game session without a display: the start in each mode and with each flag,
// the board fill, the tick's level preload and level changes, the apparition, the
// ends per mode, and the moves-left count of the game screen.
#include "game/menu.h"
#include "game/preferences.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/sprites.h"
#include "r7f/collision.h"
#include "support/session_fixture.h"

#include <cmath>

namespace
{

TEST_F(SessionTest, ACasualStartDealsAFullBoardAndDropsTheCharacterIn)
{
    // The arguments are the mode, the start level and the initialize flags.
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    const QB_GAME &game = instance->game;
    const QB_PLAYER &player = game.players[0];
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    // Letters are checked everywhere but the centre, which is left empty because the character
    // comes down there, at column 3, row 3.
    for(int i = 0; i < QB_BOARD_TILES; i++)
    {
        char c = game.tiles[i].letter;
        if(i == QB_BOARD_CENTER)
            EXPECT_EQ(c, QB_TILE_EMPTY);
        else
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << i << " holds " << c;
    }
    EXPECT_EQ(game.board_fill_counter, -1);
    EXPECT_EQ(player.column, 3);
    EXPECT_EQ(player.row, 3);
    EXPECT_EQ(player.motion, QB_PLAYER_MOTION_DROP_IN);
    // At a steady 14 a tick, a fall from -427 has 7 to go after 30 ticks and is past zero on the
    // 31st. That is why tests that need a standing character run 31 ticks first.
    EXPECT_FLOAT_EQ(player.sprite.z, -427.0f);
    EXPECT_FLOAT_EQ(player.sprite.vz, 14.0f);
    // Column 3 times the tile size of 48.
    EXPECT_FLOAT_EQ(player.sprite.x, 144.0f);
    EXPECT_FLOAT_EQ(player.life, 100.0f);
    EXPECT_FLOAT_EQ(player.shown_life, 0.0f);
    EXPECT_EQ(player.progress, 0u);
    EXPECT_FLOAT_EQ(game.panel_x, 747.0f);
    EXPECT_EQ(game.powerup_countdown, 30);
    EXPECT_EQ(game.normal_move_range, 3);
    ASSERT_NE(player.sprite.cobject, nullptr);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_left_x(player.sprite.cobject), 8.0f);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_right_x(player.sprite.cobject), 31.0f);
    // Every sprite has its collision box from the start, though none is active yet.
    for(const QB_SPRITE &sprite : game.sprites)
    {
        EXPECT_NE(sprite.cobject, nullptr);
        EXPECT_FALSE(sprite.active);
    }
    EXPECT_EQ(instance->profile->games_played, 1);
    EXPECT_GE(instance->profile->history_capacity, 1000u);
    ASSERT_NE(instance->level, nullptr);
    EXPECT_TRUE(instance->level->shape_placed);
    EXPECT_GT(game.shape_count[0], 1);
    EXPECT_LE(game.shape_count[0], 32);

    // the same seed deals the same board; the character lands on tick 31
    std::string first = board();
    // The board text was copied before this start, which deals again into the same tiles.
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    EXPECT_EQ(board(), first);
    ticks(30);
    EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_DROP_IN);
    ticks(1);
    EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_STAND);
}

TEST_F(SessionTest, TheModesSetTheirOwnRules)
{
    // A range of -1 means it is not checked: music mode does not set one of its own.
    struct Case
    {
        int mode;
        bool life_meter;
        int range;
        int state;
    } cases[] = {{QB_MODE_CASUAL, false, 3, QB_STATE_GAME},
                 {QB_MODE_PUZZLE, false, 3, QB_STATE_GAME},
                 {QB_MODE_GURU, true, 7, QB_STATE_GAME},
                 {QB_MODE_MUSIC, false, -1, QB_STATE_MUSIC},
                 {QB_MODE_STORY, true, 3, QB_STATE_GAME}};
    for(const Case &c : cases)
    {
        ASSERT_TRUE(start(c.mode, 0, 0)) << c.mode;
        EXPECT_EQ(instance->game.life_meter_on, c.life_meter) << c.mode;
        if(c.range >= 0)
        {
            EXPECT_EQ(instance->game.normal_move_range, c.range) << c.mode;
        }
        EXPECT_EQ(instance->state, c.state) << c.mode;
    }
    // The profile belongs to the instance and carries over the five starts, each of which counts
    // as a game.
    EXPECT_EQ(instance->profile->games_played, 5);
}

TEST_F(SessionTest, TheBoardFillsOneDiagonalEverySecondTickAndLeavesTheCentre)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    QB_LEVEL *level = instance->level;
    // This switch is needed besides the flag passed below, as the end of the test shows. The
    // tutorial switch is set only to see the start clear it.
    instance->game.board_animates_in = true;
    instance->game.players[0].no_tutorial = true;
    instance->state = QB_STATE_GAME_INTRO;
    ASSERT_TRUE(qb_game_initialize(instance, QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_ANIMATE_BOARD |
                                                 QB_GAME_INIT_NO_MUSIC));
    EXPECT_EQ(instance->level, level) << "the level is kept";
    EXPECT_FALSE(instance->game.players[0].no_tutorial);
    EXPECT_EQ(instance->state, QB_STATE_GAME_INTRO) << "with flags the caller picks the state";
    EXPECT_EQ(instance->game.board_fill_counter, 0);
    EXPECT_EQ(letter(0, 0), QB_TILE_UNFILLED);
    // A diagonal is the tiles with the same column plus row, and diagonal d fills on tick 2 * (d +
    // 1). The corner is diagonal 0, on tick 2; the tile beside it is diagonal 1, on tick 4; the
    // far corner is diagonal 12, on tick 26. The counts here add up as 1 + 1 + 23 + 1.
    ticks(1);
    EXPECT_EQ(letter(0, 0), QB_TILE_UNFILLED);
    ticks(1);
    EXPECT_NE(letter(0, 0), QB_TILE_UNFILLED) << "the corner fills on the second tick";
    EXPECT_EQ(letter(1, 0), QB_TILE_UNFILLED);
    ticks(23);
    EXPECT_EQ(letter(6, 6), QB_TILE_UNFILLED);
    ticks(1);
    EXPECT_NE(letter(6, 6), QB_TILE_UNFILLED) << "the far corner fills on the 26th tick";
    EXPECT_EQ(letter(3, 3), QB_TILE_EMPTY);
    for(int i = 0; i < QB_BOARD_TILES; i++)
        if(i != QB_BOARD_CENTER)
        {
            EXPECT_NE(instance->game.tiles[i].letter, QB_TILE_UNFILLED) << i;
        }
    // The counter runs on a little after the last tile and is back at -1, meaning no fill is
    // running, by tick 30.
    ticks(4);
    EXPECT_EQ(instance->game.board_fill_counter, -1);

    // without the animate switch the board keeps its letters
    std::string before = board();
    // The switch is not set again here, so the start before must have used it up; the flag alone
    // does not refill the board.
    ASSERT_TRUE(qb_game_initialize(instance, QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_ANIMATE_BOARD));
    EXPECT_EQ(board(), before);
    EXPECT_EQ(instance->game.board_fill_counter, -1);
}

TEST_F(SessionTest, AStartWhoseLevelCannotLoadFails)
{
    // The file is removed before the start, so the load of level 1 has nothing to read. The
    // instance stays usable after the failure: the next start, on level 0, succeeds.
    unlink("data/levels/level1.ini");
    EXPECT_FALSE(start(QB_MODE_CASUAL, 1, 0));
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_TRUE(start(QB_MODE_CASUAL, 0, 0));
}

// A start that is no game of its own neither counts nor grows the word history, and
// leaves the next state to the other flags: without them the mode's own state.
TEST_F(SessionTest, AnUncountedStartCountsNothingAndEntersTheModesStateAsAPlainStart)
{
    const int UNCOUNTED = QB_GAME_INIT_UNCOUNTED;
    // The last field serves twice, as the games the start should count and as the factor for the
    // history growth of 1000 per counted game.
    const struct
    {
        const char *what;
        int mode, flags, state_after, games;
    } cases[] = {
        {"music", QB_MODE_MUSIC, 0, QB_STATE_MUSIC, 1},
        {"music, uncounted", QB_MODE_MUSIC, UNCOUNTED, QB_STATE_MUSIC, 0},
        {"casual, uncounted", QB_MODE_CASUAL, UNCOUNTED, QB_STATE_GAME, 0},
        {"casual, uncounted, the caller choosing", QB_MODE_CASUAL, UNCOUNTED | QB_GAME_INIT_NO_MUSIC, QB_STATE_TITLE, 0},
    };
    for(const auto &c : cases)
    {
        // No start in the table is meant to end in the title by itself, so finding it afterwards
        // means that the start left the state to its caller.
        instance->state = QB_STATE_TITLE;
        // The profile keeps its totals from row to row, so each row compares with the values just
        // before its own start.
        int32_t games = instance->profile->games_played;
        uint32_t capacity = instance->profile->history_capacity;
        ASSERT_TRUE(start(c.mode, 0, c.flags)) << c.what;
        EXPECT_EQ(instance->state, c.state_after) << c.what;
        EXPECT_EQ(instance->profile->games_played - games, c.games) << c.what;
        EXPECT_EQ(instance->profile->history_capacity - capacity, 1000u * c.games) << c.what;
    }
}

TEST_F(SessionTest, TheCollisionBoxesAreFreedOnceAcrossRestartsAndExits)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    // A second start with no freeing in between has to deal with the boxes of the first one
    // itself.
    ASSERT_TRUE(start(QB_MODE_GURU, 0, 0));
    _qb_game_free_collision_boxes(&instance->game);
    EXPECT_EQ(instance->game.players[0].sprite.cobject, nullptr);
    // The first call left the pointers null, so this one finds nothing to free.
    _qb_game_free_collision_boxes(&instance->game);
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    EXPECT_NE(instance->game.players[0].sprite.cobject, nullptr);
}

TEST_F(SessionTest, StoryProgressStartsAtTheStartLevel)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 2, 0));
    EXPECT_EQ(instance->game.players[0].level, 2);
    // Each level is worth 150 of progress, so level 2 starts at 2 * 150. The shown value starts
    // there too, or the meter would first have to climb through two levels.
    EXPECT_EQ(instance->game.players[0].progress, 300u);
    EXPECT_EQ(instance->game.players[0].shown_progress, 300);
    EXPECT_FALSE(instance->game.story_completed);
}

TEST_F(SessionTest, AStartBeyondTheLastLevelCompletesTheStoryAtOnce)
{
    instance->game.mode = QB_MODE_STORY;
    // The story's levels are 0 to 2, so 3 is the first start level past the end.
    instance->game.players[0].start_level = 3;
    // the level field is lowered to the last level, so level 2 loads
    ASSERT_TRUE(qb_game_initialize(instance, 0));
    EXPECT_TRUE(instance->game.story_completed);
    EXPECT_EQ(instance->game.players[0].level, 2);
    EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_FLY_AWAY);
    EXPECT_EQ(instance->state, QB_STATE_TITLE) << "without an ending script the title follows";
}

TEST_F(SessionTest, ALostStoryShowsTheGameOverMenuOrTheLeaderboard)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    qb_game_end(instance);
    EXPECT_EQ(instance->state, QB_STATE_GAME_OVER);
    EXPECT_EQ(instance->current_menu, QB_MENU_GAME_OVER);

    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    // The leaderboard needs both this preference and at least one scored word, so the two are
    // turned on one after the other. The preference belongs to the instance and lasts into the
    // third start; the word count is set after it because a start resets the player.
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 1;
    qb_game_end(instance);
    EXPECT_EQ(instance->state, QB_STATE_GAME_OVER) << "no word scored, no leaderboard";

    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    instance->game.players[0].word_count = 1;
    qb_game_end(instance);
    EXPECT_EQ(instance->state, QB_STATE_GAME_OVER_WAIT);
    EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
    EXPECT_EQ(instance->leaderboard_mode_slot, QB_MODE_STORY);
    EXPECT_TRUE(instance->download_request);
}

// The story's end bursts every sprite and empties the tile under each power-up; a
// sprite between tiles stands on the tile its truncated position falls in.
TEST_F(SessionTest, TheStoryEndEmptiesTheTileUnderEachPowerUp)
{
    struct Case
    {
        float x, y;
        int column, row;
    };
    // Positions are divided by the tile size of 48 and cut off, not rounded: 126 / 48 is 2.6 and
    // gives column 2, and 232 / 48 is 4.8 and gives row 4. At 143.9 by 239.9 the sprite is a hair
    // from the next tile and still belongs to column 2, row 4.
    const Case cases[] = {{96.0f, 192.0f, 2, 4}, {126.0f, 232.0f, 2, 4}, {143.9f, 239.9f, 2, 4}, {0.0f, 0.0f, 0, 0}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
        QB_GAME &game = instance->game;
        // Every tile starts filled, so a tile that is empty afterwards was emptied by the story's
        // end.
        for(QB_BOARD_TILE &tile : game.tiles)
            tile.letter = QB_TILE_HEALTH_BOX;
        QB_SPRITE &sprite = game.sprites[0];
        sprite.active = true;
        sprite.kind = QB_SPRITE_HEALTH_BOX;
        sprite.x = c.x;
        sprite.y = c.y;
        EXPECT_EQ(qb_tile_under_sprite(&sprite, instance), &game.tiles[c.row * QB_BOARD_COLUMNS + c.column]);
        qb_game_end_story(instance);
        std::string emptied;
        // The character's own tile is left out, since it may be empty for another reason. The rest
        // are joined into one string, so a second emptied tile would make it longer and fail the
        // comparison.
        for(int i = 0; i < QB_BOARD_TILES; i++)
            if(game.tiles[i].letter == QB_TILE_EMPTY && i != game.players[0].row * QB_BOARD_COLUMNS + game.players[0].column)
                emptied += std::to_string(i % QB_BOARD_COLUMNS) + "," + std::to_string(i / QB_BOARD_COLUMNS);
        EXPECT_EQ(emptied, std::to_string(c.column) + "," + std::to_string(c.row));
    }
    QB_SPRITE beside = {};
    // Columns run from 0 to 6, so seven tiles along is the first position to the right of the
    // board.
    beside.x = 7.0f * QB_BOARD_TILE_SIZE;
    EXPECT_EQ(qb_tile_under_sprite(&beside, instance), nullptr) << "off the board";
}

TEST_F(SessionTest, NonStoryEndsGoToTheTallyWithTheModesDelay)
{
    struct Case
    {
        int mode;
        int delay;
    } cases[] = {{QB_MODE_CASUAL, 0}, {QB_MODE_PUZZLE, 60}, {QB_MODE_GURU, 0}};
    for(const Case &c : cases)
    {
        ASSERT_TRUE(start(c.mode, 0, 0));
        qb_game_end(instance);
        EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY) << c.mode;
        EXPECT_EQ(instance->tally_delay, c.delay) << c.mode;
        // No tile may stay marked as hovered once play is over.
        EXPECT_EQ(instance->game.players[0].hover_column, -1);
    }
}

TEST_F(SessionTest, BackPausesPlayButNotAGameThatEndedInTheSameTick)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    // Lets the character land first.
    ticks(31);
    instance->user_input.back.pressed = true;
    ticks(1);
    EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);
    EXPECT_EQ(instance->paused_from_state, QB_STATE_GAME);

    // the tenth casual word fills the meter on this tick: the tally, no pause
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    ticks(31);
    QB_PLAYER &player = instance->game.players[0];
    // Set directly in place of ten words. The shown value is one short, so this tick brings it to
    // 150 and ends the game, while the back button is down in the same tick.
    player.progress = 150;
    player.shown_progress = 149;
    instance->user_input.back.pressed = true;
    ticks(1);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
}

TEST_F(SessionTest, TheNextStoryLevelPreloadsAndAFailedPreloadWaitsForTheNextLevelChange)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    // One tick is enough for the level to be asked for, but not necessarily for it to finish
    // loading.
    ticks(1);
    ASSERT_NE(instance->next_level, nullptr);
    EXPECT_EQ(instance->next_level->level_index, 1);

    // Gives up the level preloaded by the first start, so that a null pointer below can only mean
    // that the second start's preload failed.
    qb_destroy_level(instance->next_level);
    instance->next_level = nullptr;
    ASSERT_TRUE(start(QB_MODE_STORY, 1, 0));
    // The text is kept and written back after the failed attempt. From then on a new attempt would
    // succeed, so the pointer staying null shows that none was made.
    std::string text = qb_read_file("data/levels/level2.ini");
    unlink("data/levels/level2.ini");
    ticks(1);
    EXPECT_EQ(instance->next_level, nullptr);
    qb_write_file("data/levels/level2.ini", text);
    ticks(5);
    EXPECT_EQ(instance->next_level, nullptr) << "not asked for again every tick";
    // the character's next word fills the level meter on the next tick
    auto fill_level_meter = [this]() {
        // Progress goes up by a whole level with the shown value one behind, so a single tick
        // carries the meter over the limit and asks for a level change.
        QB_PLAYER &player = instance->game.players[0];
        player.progress += QB_STORY_PROGRESS_STEP;
        player.shown_progress = static_cast<int32_t>(player.progress) - 1;
        ticks(1);
    };
    fill_level_meter();
    EXPECT_EQ(instance->game.pending_level_changes, 1);
    EXPECT_EQ(instance->next_level, nullptr) << "not within a second of the failed attempt";

    // Waits out the pause after the failure. The preload is asked for again by the next level
    // change, not by the waiting itself.
    ticks(QB_PRELOAD_RETRY_TICKS);
    fill_level_meter();
    EXPECT_EQ(instance->game.pending_level_changes, 2);
    ASSERT_NE(instance->next_level, nullptr) << "a failed preload is asked for again";
    EXPECT_EQ(instance->next_level->level_index, 2);
    // Loading can take real time, so the ticks are spread over a poll. It stops as soon as the
    // level changes, before a later change could hide the step to level 2.
    qb_poll_until(qb_test_seconds(10.0), [&] {
        ticks(1);
        return instance->game.players[0].level != 1;
    }, 1);
    EXPECT_EQ(instance->game.players[0].level, 2) << "the story goes on";

    // the last level preloads nothing
    ASSERT_TRUE(start(QB_MODE_STORY, 2, 0));
    ticks(2);
    EXPECT_EQ(instance->next_level, nullptr);
}

TEST_F(SessionTest, ALevelChangeWaitsForTheRunningTransitionAndTheNextLevel)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    ticks(31);
    QB_GAME &game = instance->game;
    // The predicate looks before it ticks, so no tick runs between the level being ready and the
    // change asked for below.
    qb_poll_until(qb_test_seconds(10.0), [&] {
        if(qb_level_loaded(instance->next_level))
            return true;
        ticks(1);
        return false;
    }, 2);
    ASSERT_TRUE(qb_level_loaded(instance->next_level));
    game.pending_level_changes = 1;
    ticks(1);
    EXPECT_EQ(game.players[0].level, 1);
    EXPECT_EQ(instance->level->level_index, 1);
    EXPECT_TRUE(game.transition_running);
    // The two levels trade places: the new one becomes current and the old one takes the slot of
    // the next level. While it is there, level 2 cannot be preloaded.
    EXPECT_EQ(instance->next_level->level_index, 0) << "the old level stays until the change completes";

    // a second change asked for during the transition waits for it and for level 2
    game.pending_level_changes = 1;
    // Not enough for the transition to finish, so the second change must still be waiting.
    ticks(200);
    EXPECT_EQ(game.players[0].level, 1);
    EXPECT_TRUE(game.transition_running);
    qb_poll_until(qb_test_seconds(10.0), [&] {
        if(game.players[0].level != 1)
            return true;
        // The old level must hold the slot for as long as the transition runs; a preload that
        // replaced it early would show here as another index.
        if(game.transition_running)
        {
            EXPECT_EQ(instance->next_level->level_index, 0);
        }
        ticks(1);
        return false;
    }, 1);
    EXPECT_EQ(game.players[0].level, 2);
    EXPECT_EQ(instance->level->level_index, 2);
    EXPECT_EQ(game.pending_level_changes, 0);
}

TEST_F(SessionTest, TheApparitionFadesInOverThirtyTicksAndOutAgain)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    QB_GURU_APPARITION &a = instance->game.apparition;
    EXPECT_FALSE(a.active);
    a.active = true;
    a.state = QB_GURU_APPARITION_APPEARING;
    a.counter = 0;
    a.size = 64.0f;
    a.bob = 0.0f;
    // Ten calls more than the fade needs, to show that the counter stops at 30 and the alpha at
    // 0.125. The logic is called directly, so nothing else moves the counter.
    for(int i = 0; i < 40; i++)
        qb_game_guru_logic(instance);
    EXPECT_EQ(a.counter, 30);
    EXPECT_FLOAT_EQ(a.color.a, 0.125f);
    EXPECT_LE(a.bob, 0.26f);
    EXPECT_GE(a.bob, -0.26f);
    a.state = QB_GURU_APPARITION_LEAVING;
    // Leaving counts the 30 back down: after 29 calls one is left and the apparition is still
    // active, and the next call ends it.
    for(int i = 0; i < 29; i++)
        qb_game_guru_logic(instance);
    EXPECT_TRUE(a.active);
    qb_game_guru_logic(instance);
    EXPECT_FALSE(a.active);
}

TEST(GameScreen, MovesLeftCountsTheHopsAndShowsNoNumberForFreeHops)
{
    // Hops are counted until life runs out, so a part of a hop counts as one: 100 / 3.6 is 27.8
    // and gives 28, and 1 life still allows one hop. An exact division adds none: 100 / 10 is 10.
    // A cost of zero, below zero or not a number gives 0, which stands for no number shown.
    // Subtracting 1e-30 from 100 leaves a float unchanged, so without the stop at 9999 the count
    // would not end.
    struct Case
    {
        float life, cost;
        int n;
    } cases[] = {{100.0f, 3.6f, 28}, {50.0f, 3.6f, 14}, {1.0f, 3.6f, 1}, {3.6f, 3.6f, 1},
                 {100.0f, 10.0f, 10}, {100.0f, 0.0f, 0}, {100.0f, -2.0f, 0}, {0.0f, 3.6f, 0},
                 // a cost too small to ever add up stops at the most the hint shows
                 {100.0f, 1e-30f, 9999}, {100.0f, NAN, 0}, {NAN, 3.6f, 0}};
    for(const Case &c : cases)
        EXPECT_EQ(qb_game_moves_left(c.life, c.cost), c.n) << c.life << " at " << c.cost;
    // The hint fades in as life drops from 100 to 50 and stays at 0.125 below that. At 75 it is
    // halfway: 25 / 50 * 0.125 = 0.0625.
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(100.0f), 0.0f);
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(75.0f), 0.0625f);
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(50.0f), 0.125f);
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(10.0f), 0.125f);
}

} // namespace
