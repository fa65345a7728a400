// A game instance without a display for session tests: three story levels on disk
// in a scratch directory, a profile that skips tutorials, particle and shape lists,
// and a scripted random generator behind the random hook.
#ifndef QB_TEST_SESSION_FIXTURE_H
#define QB_TEST_SESSION_FIXTURE_H

#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/session.h"
#include "game/session_internal.h"
#include "game/shapes.h"
#include "game/title.h"
#include "modules/profile.h"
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

// Gives each test a freshly zeroed game instance, backed by small level and image files written to
// disk, and a repeatable source of random numbers. SetUp writes the images, changes into the
// scratch root, installs the random hook and then fills the instance. A test calls start() to
// begin a game, ticks() to advance it, and letter() or board() to read the tiles. Level paths are
// relative, so they resolve only while the scratch root is the working directory. TearDown undoes
// the process-wide changes: random hook, working directory and image tracking.
inline const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

inline uint32_t fixed_seed(void *data)
{
    return *static_cast<uint32_t *>(data);
}

// A linear congruential step on the second word of the hook's data; the first word, which
// fixed_seed returns, stays untouched. Bits 16 to 30 of the new state form the result, 0 to 32767:
// from state 0 the first draws are 0 and 21468.
inline int counting_rand(void *data)
{
    uint32_t *state = static_cast<uint32_t *>(data) + 1;
    *state = *state * 1103515245u + 12345u;
    return static_cast<int>((*state >> 16) & 0x7fff);
}

inline void counting_srand(void *data, uint32_t seed)
{
    static_cast<uint32_t *>(data)[1] = seed;
}

// Used as a printf format whose single %s takes the level's name. The two images it refers to are
// written by SetUp into the same directory.
inline const char *level_text = "[Level Data]\nname = %s\nbg = bg.ini\nshapes = 1\nbitmap = shapes.png\n"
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
        // Parents come before children, as mkdir makes one level at a time. Its result is ignored,
        // so directories left by an earlier test do no harm.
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
        // The instance only points at the fixture's list, so TearDown frees the entries
        // separately.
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
        qb_title_exit(instance); // the menus a game's end builds
        free(instance);
        for(int i = 0; i < list.count; i++)
            free(list.entries[i].path);
        free(list.entries);
        // The hook points into this fixture's seed array, so it must be gone before the fixture is
        // destroyed.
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
        // The last level is inclusive: three levels give 0 to 2.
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
            // The tick advances after the logic, so the first call sees the tick as it stood
            // before.
            instance->tick++;
        }
    }

    char letter(int column, int row)
    {
        // Tiles lie row by row, so column must stay below QB_BOARD_COLUMNS or the index runs into
        // the next row.
        return instance->game.tiles[row * QB_BOARD_COLUMNS + column].letter;
    }

    // Joins the letters in tile order, so letter(column, row) stands at index row *
    // QB_BOARD_COLUMNS + column.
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

#endif
