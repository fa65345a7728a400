// The game session without a display: the start in each mode and with each flag,
// the board fill, the tick's level preload and level changes, the apparition, the
// ends per mode, and the moves-left count of the game screen.
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/particles.h"
#include "game/preferences.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/session.h"
#include "game/session_internal.h"
#include "game/shapes.h"
#include "modules/profile.h"
#include "r7f/collision.h"
#include "support/image_tracking.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

uint32_t fixed_seed(void *data)
{
    return *static_cast<uint32_t *>(data);
}

int counting_rand(void *data)
{
    uint32_t *state = static_cast<uint32_t *>(data) + 1;
    *state = *state * 1103515245u + 12345u;
    return static_cast<int>((*state >> 16) & 0x7fff);
}

void counting_srand(void *data, uint32_t seed)
{
    static_cast<uint32_t *>(data)[1] = seed;
}

const char *level_text = "[Level Data]\nname = %s\nbg = bg.ini\nshapes = 1\nbitmap = shapes.png\n"
                         "[shape 0]\nx = 0\ny = 0\nw = 100\nh = 50\n";

class SessionTest : public ::testing::Test
{
protected:
    uint32_t seed[2] = {7, 0};

    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        ASSERT_TRUE(qb_start_image_tracking());
        root = qb_scratch_dir() + "/session";
        for(const char *d : {"", "/data", "/data/levels"})
            mkdir((root + d).c_str(), 0700);
        ALLEGRO_BITMAP *image = qb_fixture_image(8, 8);
        ASSERT_TRUE(al_save_bitmap((root + "/data/levels/bg.png").c_str(), image));
        ASSERT_TRUE(al_save_bitmap((root + "/data/levels/shapes.png").c_str(), image));
        al_destroy_bitmap(image);
        qb_write_file(root + "/data/levels/bg.ini", "[Size 1.0]\nfilename = bg.png\n");
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        ASSERT_EQ(chdir(root.c_str()), 0);
        QB_RANDOM_HOOK hook = {counting_rand, counting_srand, fixed_seed, seed};
        _qb_set_random_hook(&hook);

        instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
        instance->resource_scale = 1.0f;
        instance->state = QB_STATE_TITLE;
        instance->profile = qb_create_profile();
        instance->profile->flags |= QB_PROFILE_FLAG_NO_TUTORIALS;
        instance->game_particles = qb_create_particle_list(512);
        instance->frontend_particles = qb_create_particle_list(64);
        instance->shape_lists = qb_create_shape_lists(32);
        make_levels(3);
        instance->level_list = &list;
    }

    void TearDown() override
    {
        _qb_game_free_collision_boxes(&instance->game);
        qb_destroy_level(instance->level);
        qb_destroy_level(instance->next_level);
        qb_destroy_particle_list(instance->game_particles);
        qb_destroy_particle_list(instance->frontend_particles);
        qb_destroy_shape_lists(instance->shape_lists);
        qb_destroy_profile(instance->profile);
        free(instance);
        for(int i = 0; i < list.count; i++)
            free(list.entries[i].path);
        free(list.entries);
        _qb_set_random_hook(nullptr);
        EXPECT_EQ(chdir(saved_cwd), 0);
        qb_stop_image_tracking();
    }

    /* levels 0 .. n-1 on disk, all of story 0 */
    void make_levels(int n)
    {
        list.entries = static_cast<QB_LEVEL_ENTRY *>(calloc(n, sizeof(QB_LEVEL_ENTRY)));
        list.count = list.capacity = n;
        for(int i = 0; i < n; i++)
        {
            std::string path = "data/levels/level" + std::to_string(i) + ".ini";
            char text[512];
            snprintf(text, sizeof(text), level_text, ("Level " + std::to_string(i)).c_str());
            qb_write_file(path, text);
            list.entries[i].path = strdup(path.c_str());
            list.entries[i].story_index = 0;
            list.entries[i].life_decrease = 2.0f;
            list.entries[i].base_range = 3;
        }
        story.first_level = 0;
        story.last_level = n - 1;
        story.base_range = 3;
        list.stories = &story;
        list.story_count = list.story_capacity = 1;
    }

    bool start(int mode, int level, int flags)
    {
        instance->game.mode = mode;
        instance->game.players[0].start_level = level;
        return qb_game_initialize(instance, flags);
    }

    void ticks(int n)
    {
        for(int i = 0; i < n; i++)
        {
            qb_game_logic(instance);
            instance->tick++;
        }
    }

    char letter(int column, int row)
    {
        return instance->game.tiles[row * QB_BOARD_COLUMNS + column].letter;
    }

    std::string board()
    {
        std::string s;
        for(const QB_BOARD_TILE &tile : instance->game.tiles)
            s += tile.letter;
        return s;
    }

    std::string root;
    char saved_cwd[4096];
    QB_INSTANCE *instance = nullptr;
    QB_LEVEL_LIST list = {};
    QB_STORY_MODE story = {};
};

TEST_F(SessionTest, ACasualStartDealsAFullBoardAndDropsTheCharacterIn)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    const QB_GAME &game = instance->game;
    const QB_PLAYER &player = game.players[0];
    EXPECT_EQ(instance->state, QB_STATE_GAME);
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
    EXPECT_FLOAT_EQ(player.sprite.z, -427.0f);
    EXPECT_FLOAT_EQ(player.sprite.vz, 14.0f);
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
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    EXPECT_EQ(board(), first);
    ticks(30);
    EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_DROP_IN);
    ticks(1);
    EXPECT_EQ(instance->game.players[0].motion, QB_PLAYER_MOTION_STAND);
}

TEST_F(SessionTest, TheModesSetTheirOwnRules)
{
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
    EXPECT_EQ(instance->profile->games_played, 5);
}

TEST_F(SessionTest, TheBoardFillsOneDiagonalEverySecondTickAndLeavesTheCentre)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    QB_LEVEL *level = instance->level;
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
    ticks(4);
    EXPECT_EQ(instance->game.board_fill_counter, -1);

    // without the animate switch the board keeps its letters
    std::string before = board();
    ASSERT_TRUE(qb_game_initialize(instance, QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_ANIMATE_BOARD));
    EXPECT_EQ(board(), before);
    EXPECT_EQ(instance->game.board_fill_counter, -1);
}

TEST_F(SessionTest, AStartWhoseLevelCannotLoadFails)
{
    unlink("data/levels/level1.ini");
    EXPECT_FALSE(start(QB_MODE_CASUAL, 1, 0));
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_TRUE(start(QB_MODE_CASUAL, 0, 0));
}

TEST_F(SessionTest, TheCollisionBoxesAreFreedOnceAcrossRestartsAndExits)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    ASSERT_TRUE(start(QB_MODE_GURU, 0, 0));
    _qb_game_free_collision_boxes(&instance->game);
    EXPECT_EQ(instance->game.players[0].sprite.cobject, nullptr);
    _qb_game_free_collision_boxes(&instance->game);
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    EXPECT_NE(instance->game.players[0].sprite.cobject, nullptr);
}

TEST_F(SessionTest, StoryProgressStartsAtTheStartLevel)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 2, 0));
    EXPECT_EQ(instance->game.players[0].level, 2);
    EXPECT_EQ(instance->game.players[0].progress, 300u);
    EXPECT_EQ(instance->game.players[0].shown_progress, 300);
    EXPECT_FALSE(instance->game.story_completed);
}

TEST_F(SessionTest, AStartBeyondTheLastLevelCompletesTheStoryAtOnce)
{
    instance->game.mode = QB_MODE_STORY;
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
        EXPECT_EQ(instance->game.players[0].hover_column, -1);
    }
}

TEST_F(SessionTest, BackPausesPlayButNotAGameThatEndedInTheSameTick)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    ticks(31);
    instance->user_input.back.pressed = true;
    ticks(1);
    EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);
    EXPECT_EQ(instance->paused_from_state, QB_STATE_GAME);

    // the tenth casual word fills the meter on this tick: the tally, no pause
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    ticks(31);
    QB_PLAYER &player = instance->game.players[0];
    player.progress = 150;
    player.shown_progress = 149;
    instance->user_input.back.pressed = true;
    ticks(1);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
}

TEST_F(SessionTest, TheNextStoryLevelPreloadsAndAFailedPreloadIsNotRetried)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    ticks(1);
    ASSERT_NE(instance->next_level, nullptr);
    EXPECT_EQ(instance->next_level->level_index, 1);

    qb_destroy_level(instance->next_level);
    instance->next_level = nullptr;
    ASSERT_TRUE(start(QB_MODE_STORY, 1, 0));
    std::string text = qb_read_file("data/levels/level2.ini");
    unlink("data/levels/level2.ini");
    ticks(1);
    EXPECT_EQ(instance->next_level, nullptr);
    qb_write_file("data/levels/level2.ini", text);
    ticks(5);
    EXPECT_EQ(instance->next_level, nullptr) << "a failed preload is asked for again";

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
    for(int i = 0; i < 100 && !qb_level_loaded(instance->next_level); i++)
    {
        al_rest(0.002);
        ticks(1);
    }
    ASSERT_TRUE(qb_level_loaded(instance->next_level));
    game.pending_level_changes = 1;
    ticks(1);
    EXPECT_EQ(game.players[0].level, 1);
    EXPECT_EQ(instance->level->level_index, 1);
    EXPECT_TRUE(game.transition_running);
    EXPECT_EQ(instance->next_level->level_index, 0) << "the old level stays until the change completes";

    // a second change asked for during the transition waits for it and for level 2
    game.pending_level_changes = 1;
    ticks(200);
    EXPECT_EQ(game.players[0].level, 1);
    EXPECT_TRUE(game.transition_running);
    int waited = 0;
    while(game.players[0].level == 1 && waited++ < 2000)
    {
        if(game.transition_running)
        {
            EXPECT_EQ(instance->next_level->level_index, 0);
        }
        al_rest(0.001);
        ticks(1);
    }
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
    for(int i = 0; i < 40; i++)
        qb_game_guru_logic(instance);
    EXPECT_EQ(a.counter, 30);
    EXPECT_FLOAT_EQ(a.color.a, 0.125f);
    EXPECT_LE(a.bob, 0.26f);
    EXPECT_GE(a.bob, -0.26f);
    a.state = QB_GURU_APPARITION_LEAVING;
    for(int i = 0; i < 29; i++)
        qb_game_guru_logic(instance);
    EXPECT_TRUE(a.active);
    qb_game_guru_logic(instance);
    EXPECT_FALSE(a.active);
}

TEST(GameScreen, MovesLeftCountsTheHopsAndShowsNoNumberForFreeHops)
{
    struct Case
    {
        float life, cost;
        int n;
    } cases[] = {{100.0f, 3.6f, 28}, {50.0f, 3.6f, 14}, {1.0f, 3.6f, 1}, {3.6f, 3.6f, 1},
                 {100.0f, 10.0f, 10}, {100.0f, 0.0f, 0}, {100.0f, -2.0f, 0}, {0.0f, 3.6f, 0}};
    for(const Case &c : cases)
        EXPECT_EQ(qb_game_moves_left(c.life, c.cost), c.n) << c.life << " at " << c.cost;
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(100.0f), 0.0f);
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(75.0f), 0.0625f);
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(50.0f), 0.125f);
    EXPECT_FLOAT_EQ(qb_game_moves_left_alpha(10.0f), 0.125f);
}

} // namespace
