// Hostile data files through every loading path: a file whose text Allegro's
// parser never returns on (a code point above U+10FFFF), and a named pipe where a
// file is expected (a plain open waits for a writer for ever). Each path must end
// within a second, treating the file as missing or damaged.
#include "game/characters.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/level_internal.h"
#include "game/level_list.h"
#include "modules/nine_patch.h"
#include "r7f/bitmap_internal.h"
#include "r7f/r7f.h"
#include "r7f/resource_internal.h"
#include "r7f/sound_internal.h"
#include "support/test_env.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The four high bytes are the UTF-8 pattern for 0x110000, the first value past the last code
// point: 4 << 18 gives 0x100000 and 0x10 << 12 adds 0x10000. The explicit 11 is the full byte
// count, 7 up to the first newline and 4 for the key line, and must change with the text.
const std::string beyond_unicode("[\xF4\x90\x80\x80]\na=1\n", 11);

// Makes each parent first, as mkdir creates one level at a time: "/a/b" gives "/a", then "/a/b".
// The search starts at 1 so that a leading slash does not yield an empty name. Results are ignored
// because a level may already exist; a real failure surfaces at the chdir in SetUp.
void make_dirs(const std::string &path)
{
    for(size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

// The numeric value, 0 or 1, becomes a directory name in SetUp, which keeps the two kinds of run
// apart on disk.
enum class Hostile
{
    TEXT,
    PIPE
};

// Every test gets its own directory tree and makes it the working directory, so the relative data/
// paths in the tests reach only what that test wrote. The working directory belongs to the whole
// process, hence the restore in TearDown.
class HostileFiles : public ::testing::TestWithParam<Hostile>
{
protected:
    char old_cwd[4096] = "";
    QB_INSTANCE *instance = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon());
        // No display is created here, so bitmaps are requested in ordinary memory.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        ASSERT_TRUE(_r7f_init_bitmap_system());
        ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For a parameterized test the name itself holds a slash, as in
        // DescriptionsCountAsMissing/NamedPipe, so it adds two levels, which make_dirs creates.
        std::string root = qb_scratch_dir() + "/hostile/" + std::to_string(static_cast<int>(GetParam())) + "/" +
                           info->name();
        make_dirs(root + "/data/levels");
        make_dirs(root + "/data/characters");
        make_dirs(root + "/data/graphics");
        ASSERT_EQ(chdir(root.c_str()), 0);
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->resource_scale = 1.0f;
    }
    void TearDown() override
    {
        qb_destroy_instance(instance);
        _r7f_exit_bitmap_system();
        _r7f_uninitialize_resource_manager();
        EXPECT_EQ(chdir(old_cwd), 0);
    }
    // Puts the hostile file of this run at the path.
    void plant(const std::string &path)
    {
        // An entry left by an earlier run must go first: mkfifo fails on an existing name.
        unlink(path.c_str());
        if(GetParam() == Hostile::TEXT)
        {
            qb_write_file(path, beyond_unicode);
            return;
        }
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
};

// Runs the load and checks that it came back within a second.
void expect_quick(const char *what, const std::function<void()> &load)
{
    // The time is compared only after load returns; nothing here interrupts a load that blocks.
    // The steady clock keeps changes of the system time out of the result.
    auto start = std::chrono::steady_clock::now();
    load();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << what;
}

TEST_P(HostileFiles, TheLevelScanSkipsThemAndKeepsTheGoodLevels)
{
    plant("data/levels/a_hostile.ini");
    qb_write_file("data/levels/b_good.ini", "[Level Data]\nname = Good\nbg = bg.png\n");
    // A failed ASSERT inside the lambda leaves only the lambda, and the time check still follows.
    expect_quick("level scan", [&] {
        EXPECT_EQ(qb_count_installed_levels(), 1);
        QB_LEVEL_LIST *list = qb_create_level_list(1);
        ASSERT_NE(list, nullptr);
        qb_catalog_installed_levels(list);
        ASSERT_EQ(list->count, 1);
        EXPECT_STREQ(list->entries[0].level_name, "Good");
        qb_destroy_level_list(list);
    });
}

TEST_P(HostileFiles, ALevelThatTurnsHostileAfterTheScanDoesNotLoad)
{
    // The list entry below is built by hand, standing for a scan that accepted this path before
    // its content changed.
    plant("data/levels/level.ini");
    static QB_LEVEL_ENTRY entry;
    static QB_LEVEL_LIST list;
    entry.path = const_cast<char *>("data/levels/level.ini");
    entry.level_name = const_cast<char *>("Level");
    list.entries = &entry;
    list.count = list.capacity = 1;
    instance->level_list = &list;
    expect_quick("level load", [&] {
        EXPECT_EQ(qb_load_level(0, 0, instance), nullptr);
        EXPECT_EQ(qb_load_level(0, QB_LEVEL_LOAD_MUSIC_ONLY, instance), nullptr);
        char *music = _qb_get_music_path_by_level_name("Level", instance);
        EXPECT_TRUE(!music || !music[0]);
        free(music);
    });
    // The list and its entry are static and the strings are literals, so they are detached before
    // TearDown destroys the instance.
    instance->level_list = nullptr;
}

TEST_P(HostileFiles, TheCharacterScanSkipsThem)
{
    // The scan must succeed with zero characters, and loading the file directly, without the scan,
    // must give null.
    plant("data/characters/hostile.ini");
    expect_quick("character scan", [&] {
        EXPECT_TRUE(qb_load_characters(instance));
        EXPECT_EQ(instance->character_count, 0);
        EXPECT_EQ(qb_load_character("data/characters/hostile.ini", 1.0f), nullptr);
    });
}

TEST_P(HostileFiles, DescriptionsCountAsMissing)
{
    plant("data/graphics/hostile.ini");
    expect_quick("bitmap", [] { EXPECT_EQ(r7f_load_bitmap("data/graphics/hostile.ini#Size 1.0", 0, false), nullptr); });
    expect_quick("animation",
                 [] { EXPECT_EQ(r7f_load_animation("data/graphics/hostile.ini#Size 1.0", 15, false), nullptr); });
    expect_quick("nine-patch", [] {
        NINE_PATCH_BITMAP *box = nullptr;
        EXPECT_EQ(np_load_nine_patch_bitmap(&box, "data/graphics/hostile.ini#Size 1.0"), nullptr);
    });
    expect_quick("font", [] {
        // a font handle comes back whatever the file; it measures nothing
        R7F_FONT *font = r7f_load_font("data/graphics/hostile.ini#Size 1.0", 0, 24, 0, false);
        if(font)
        {
            EXPECT_EQ(r7f_get_text_width(font, "abc"), 0);
        }
        r7f_destroy_font(font);
    });
    expect_quick("sound settings", [] {
        // The -1 values are markers: start and gain still holding them afterwards shows that the
        // hostile description supplied neither.
        float start = -1.0f, end = -1.0f, gain = -1.0f;
        bool disabled = true;
        _r7f_get_sample_settings("data/graphics/hostile.wav", &start, &end, &disabled, &gain);
        EXPECT_EQ(start, -1.0f);
        EXPECT_EQ(gain, -1.0f);
    });
}

// Each TEST_P above runs once per value, and the returned text becomes the last part of the test
// name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(TextAndPipe, HostileFiles, ::testing::Values(Hostile::TEXT, Hostile::PIPE),
                         [](const ::testing::TestParamInfo<Hostile> &info) {
                             return info.param == Hostile::TEXT ? "BeyondUnicode" : "NamedPipe";
                         });

} // namespace
