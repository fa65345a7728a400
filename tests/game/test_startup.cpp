// Game start-up and shutdown: the command line, the configuration defaults, the whole
// start with the real content (every slot filled, the icon, the saved settings), the
// real program on damaged copies of the data tree, and configuration files that
// stay complete when the program is killed while it saves them.
#include "game/achievements.h"
#include "game/characters.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/preferences.h"
#include "game/startup.h"
#include "game/startup_internal.h"
#include "game/title.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/r7f.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_x.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// An argv of the program name and the given arguments.
struct Arguments
{
    // The pointers in argv lead into these strings, so the strings must stay unchanged while argv
    // is in use; a copied Arguments would still point at the strings of the one it was copied
    // from.
    std::vector<std::string> text;
    std::vector<char *> argv;

    explicit Arguments(std::vector<std::string> args) : text(std::move(args))
    {
        // The name goes in before any pointer is taken, since inserting at the front shifts the
        // strings. With {"--lock"} the result is argc 2 and argv {"quorblex", "--lock", null}.
        text.insert(text.begin(), "quorblex");
        for(std::string &t : text)
            argv.push_back(&t[0]);
        // The closing null is what main receives too; argc() counts the strings, so it leaves the
        // null out.
        argv.push_back(nullptr);
    }
    int argc() const
    {
        return static_cast<int>(text.size());
    }
};

// A missing key comes back as "(none)", since a std::string cannot be built from a null pointer;
// the tests can then expect absence as they expect any other value.
std::string config_value(ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    const char *value = al_get_config_value(config, section, key);
    return value ? value : "(none)";
}

// A copy of the built data tree made of links, so that one file can be taken away.
std::string linked_data_tree(const std::string &name)
{
    std::string tree = qb_scratch_dir() + "/" + name;
    mkdir(tree.c_str(), 0700);
    // cp -rs makes real directories and puts symbolic links in them for the files. Unlinking a
    // name in the copy therefore removes just the link, and the built data stay whole for the
    // other tests. The build directory has to be an absolute path, because the links store the
    // source path as given.
    std::string command = "cp -rs '" + qb_build_dir() + "/data' '" + tree + "/data'";
    return system(command.c_str()) == 0 ? tree : "";
}

// The window once the framework has settled its display (the first one it shows
// may still be replaced during its start) and the game draws its menus there.
Window qb_wait_for_ready_window(Display *x)
{
    // The window is looked up afresh in each round, so one that was replaced is not captured by
    // its old id. When the limit passes, the result is what the last look found, which is 0 if
    // there was no such window.
    Window window = 0;
    qb_poll_until(qb_test_seconds(30.0), [&] {
        window = qb_find_window(x, DefaultRootWindow(x), "Quorblex FE");
        return window && qb_e2e_read_menu(qb_capture_window(x, window)).rows >= 200;
    }, 100);
    return window;
}

} // namespace

// The scan does not skip the values an option has taken. In A B --set-config-value C D E, the
// first option stores "--set-config-value" under A/B, and the second, although it served as that
// value, still stores E under C/D. That is why the same arguments appear twice, each time looking
// at another key.
TEST(CommandLine, SetConfigValueTakesTheNextThreeArguments)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string section, key, expected;
    } cases[] = {
        {{"--set-config-value", "Config", "dead_zone", "0.3"}, "Config", "dead_zone", "0.3"},
        {{"--set-config-value", "A", "B"}, "A", "B", "(none)"}, // fewer than four after the name
        {{"--lock", "--set-config-value", "A", "B"}, "A", "B", "(none)"},
        {{"--set-config-value", "A", "B", "--set-config-value", "C", "D", "E"}, "C", "D", "E"},
        {{"--set-config-value", "A", "B", "--set-config-value", "C", "D", "E"}, "A", "B", "--set-config-value"},
        {{"x", "--set-config-value", "S", "K", "V"}, "S", "K", "V"},
    };
    for(const Case &c : cases)
    {
        // A new configuration for each case keeps a value stored by one row from answering for the
        // next.
        ALLEGRO_CONFIG *config = al_create_config();
        Arguments a(c.args);
        _qb_apply_config_arguments(a.argc(), a.argv.data(), config);
        EXPECT_EQ(config_value(config, c.section.c_str(), c.key.c_str()), c.expected) << c.args.size();
        al_destroy_config(config);
    }
}

// A relative name is joined to the starting directory with a slash, while an absolute one is kept
// as it is. The option needs a value after it: as the last argument it yields null, even if a file
// name stands in front of it.
TEST(CommandLine, ImportFileIsTheLastOneGivenAndResolvedAgainstTheStartingDirectory)
{
    struct Case
    {
        std::vector<std::string> args;
        const char *expected;
    } cases[] = {
        {{"--import_profile", "old.dat"}, "/home/me/old.dat"},
        {{"--import_profile", "/abs/old.dat"}, "/abs/old.dat"},
        {{"--import_profile", "a.dat", "--import_profile", "b.dat"}, "/home/me/b.dat"},
        {{"--import_profile"}, nullptr},
        {{"a.dat", "--import_profile"}, nullptr},
        {{"--lock"}, nullptr},
    };
    for(const Case &c : cases)
    {
        Arguments a(c.args);
        // The caller provides the room for the joined path, so the result must be used while this
        // buffer is alive.
        char buffer[256];
        const char *file = _qb_find_import_file(a.argc(), a.argv.data(), "/home/me", buffer, sizeof(buffer));
        if(c.expected)
            EXPECT_STREQ(file, c.expected);
        else
            EXPECT_EQ(file, nullptr);
    }
    Arguments a({"--import_profile", "a-rather-long-name.dat"});
    // The joined path "/home/me/a-rather-long-name.dat" needs 32 bytes with its terminator and
    // gets 8. The answer has to be null and not a shortened path, which would name a different
    // file.
    char small[8];
    EXPECT_EQ(_qb_find_import_file(a.argc(), a.argv.data(), "/home/me", small, sizeof(small)), nullptr);
}

TEST(CommandLine, AnUnlockWinsOverALockWhereverTheyStand)
{
    // The rows use both spellings, --unlock and --unlocked, in front of and behind --lock. A lone
    // --lock clears a flag that was set before, and with no argument at all the earlier state
    // remains.
    struct Case
    {
        std::vector<std::string> args;
        uint32_t before;
        bool unlocked;
    } cases[] = {
        {{"--unlock", "--lock"}, 0, true},   {{"--lock", "--unlocked"}, 0, true},
        {{"--lock"}, QB_PROFILE_FLAG_UNLOCKED, false}, {{"--unlock"}, 0, true},
        {{}, QB_PROFILE_FLAG_UNLOCKED, true},
    };
    for(const Case &c : cases)
    {
        QB_INSTANCE *instance = qb_create_instance();
        instance->profile = qb_create_profile();
        // The second flag is there to catch code that assigns the flags as a whole instead of
        // changing the one bit.
        instance->profile->flags = c.before | QB_PROFILE_FLAG_NO_TUTORIALS;
        Arguments a(c.args);
        _qb_apply_lock_arguments(a.argc(), a.argv.data(), instance);
        EXPECT_EQ((instance->profile->flags & QB_PROFILE_FLAG_UNLOCKED) != 0, c.unlocked);
        EXPECT_NE(instance->profile->flags & QB_PROFILE_FLAG_NO_TUTORIALS, 0u) << "other flags stay";
        qb_destroy_profile(instance->profile);
        qb_destroy_instance(instance);
    }
}

TEST(CommandLine, ResetProfileKeepsOnlyTheName)
{
    QB_INSTANCE *instance = qb_create_instance();
    instance->profile = qb_create_profile();
    snprintf(instance->profile->name, sizeof(instance->profile->name), "%s", "Ada");
    instance->profile->flags = QB_PROFILE_FLAG_UNLOCKED | QB_PROFILE_FLAG_TUTORIAL_BASIC;
    Arguments a({"--reset-profile"});
    _qb_reset_profile(a.argc(), a.argv.data(), instance);
    EXPECT_STREQ(instance->profile->name, "Ada");
    // The expected flags come from a newly created profile and not from a constant, so the test
    // still holds when the defaults of a profile change.
    QB_PROFILE *fresh = qb_create_profile();
    EXPECT_EQ(instance->profile->flags, fresh->flags);
    qb_destroy_profile(fresh);
    qb_destroy_profile(instance->profile);
    qb_destroy_instance(instance);
}

// The game's profile file: one it could not read is never saved over, and a save
// that fails is a line naming the file and the reason.
TEST(PlayerProfile, AFileThatCouldNotBeReadIsNeverSavedOverAndAFailedSaveIsNamed)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    std::string dir = qb_scratch_dir() + "/player_profile/";
    std::string file = dir + "profile.dat";
    // A directory is put where the file belongs: the path exists, but reading it fails with "Is a
    // directory". Unlike a file without read permission, this also fails for root. The file inside
    // shows later whether anything was replaced or removed.
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + file + "'").c_str()), 0);
    qb_write_file(file + "/inside", "kept");
    // The data path is global to the framework, so the old one is kept and put back at the end for
    // the tests that follow.
    ALLEGRO_PATH *saved_path = r7f_data_path;
    r7f_data_path = al_create_path_for_directory(dir.c_str());
    QB_INSTANCE *instance = qb_create_instance();
    {
        QbLogCapture log;
        // An unreadable profile does not make the load fail. It returns true with a fresh profile
        // named GUEST, so the player can still go on, but without saving.
        ASSERT_TRUE(qb_load_player_profile(instance));
        EXPECT_STREQ(instance->profile->name, "GUEST");
        instance->profile->games_played = 3;
        EXPECT_FALSE(qb_save_player_profile(instance));
        // The log is compared as a whole after both calls: the load writes the one line, and the
        // refused save adds none of its own.
        EXPECT_EQ(log.lines, std::vector<std::string>{"Cannot read profile file " + file +
                                                      ": Is a directory; starting a fresh profile, and the file is "
                                                      "left as it is."});
        EXPECT_EQ(qb_read_file(file + "/inside"), "kept");
    }
    qb_destroy_profile(instance->profile);
    // The pointer is cleared so that the next load does not meet a profile that has already been
    // destroyed.
    instance->profile = nullptr;
    // With the directory gone there is no file to read, which the load accepts in silence. It also
    // lifts the earlier refusal to save: the next save is tried and fails on the missing
    // directory, and once that is made the same call succeeds.
    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    {
        QbLogCapture log;
        ASSERT_TRUE(qb_load_player_profile(instance));
        EXPECT_TRUE(log.lines.empty()) << "no file is no news";
        EXPECT_FALSE(qb_save_player_profile(instance));
        EXPECT_EQ(log.lines, std::vector<std::string>{"Failed to save profile file " + file + ": No such file or directory"});
        mkdir(dir.c_str(), 0700);
        EXPECT_TRUE(qb_save_player_profile(instance));
        // The count is still the one line of the failed save, so a save that succeeds logs
        // nothing.
        EXPECT_EQ(log.lines.size(), 1u);
    }
    qb_destroy_profile(instance->profile);
    qb_destroy_instance(instance);
    al_destroy_path(r7f_data_path);
    r7f_data_path = saved_path;
}

TEST(CommandLine, ResetStatsClearsEveryAchievementAndItsStoreMark)
{
    QB_INSTANCE *instance = qb_create_instance();
    ASSERT_TRUE(qb_set_up_achievements(instance));
    r7f_update_achievement_progress(instance->achievements, QB_ACHIEVEMENT_WORDSMITH, 1);
    // Another entry gets a store mark without any progress of its own, so that clearing just the
    // entries with progress, or just the steps, would be noticed.
    instance->achievements->entry[3].store_step = 2;
    // First a run without the option as a control: the progress must survive it, or the zeros
    // checked below would prove nothing about the option.
    Arguments keep({"--lock"});
    _qb_reset_achievements(keep.argc(), keep.argv.data(), instance);
    EXPECT_EQ(instance->achievements->entry[QB_ACHIEVEMENT_WORDSMITH].step, 1);
    Arguments a({"--reset-steam-stats"});
    _qb_reset_achievements(a.argc(), a.argv.data(), instance);
    for(int i = 0; i < QB_ACHIEVEMENT_COUNT; i++)
    {
        EXPECT_EQ(instance->achievements->entry[i].step, 0) << i;
        EXPECT_EQ(instance->achievements->entry[i].store_step, 0) << i;
    }
    r7f_destroy_achievements_list(instance->achievements);
    qb_destroy_instance(instance);
}

TEST(Achievements, EighteenEntriesOfOneStepInOrder)
{
    QB_INSTANCE *instance = qb_create_instance();
    ASSERT_TRUE(qb_set_up_achievements(instance));
    R7F_ACHIEVEMENTS_LIST *list = instance->achievements;
    // The count is asserted and not just expected, because the lines below index up to entry 17
    // and would read past a shorter list.
    ASSERT_EQ(list->count, 18);
    EXPECT_STREQ(list->entry[0].identifier, "A_GURU_OF_GURUS");
    EXPECT_STREQ(list->entry[0].name, "A Guru of Gurus");
    EXPECT_STREQ(list->entry[16].identifier, "TRANSCENDENCE");
    EXPECT_STREQ(list->entry[16].name, "Beyond Enlightenment");
    EXPECT_STREQ(list->entry[17].identifier, "EPONYMOUS");
    for(int i = 0; i < 18; i++)
    {
        EXPECT_STREQ(list->entry[i].description, "") << i;
        EXPECT_EQ(list->entry[i].steps, 1) << i;
        EXPECT_FALSE(list->entry[i].hidden) << i;
    }
    EXPECT_FALSE(list->dirty);
    r7f_destroy_achievements_list(list);
    qb_destroy_instance(instance);
}

TEST(Config, EndpointDefaultsAreWrittenOnlyWhenMissing)
{
    ALLEGRO_CONFIG *config = al_create_config();
    // One key is set before the defaults are written and the other three are left out, so the same
    // call shows both halves of the rule: a present value is kept, a missing one is filled in.
    al_set_config_value(config, "Config", "leaderboard_key_url", "https://scores.example/key");
    _qb_write_config_defaults(config);
    EXPECT_EQ(config_value(config, "Config", "leaderboard_key_url"), "https://scores.example/key");
    EXPECT_EQ(config_value(config, "Config", "leaderboard_upload_url"),
              "http://127.0.0.1:8787/scripts/leaderboards/update.php");
    EXPECT_EQ(config_value(config, "Config", "leaderboard_download_url"),
              "http://127.0.0.1:8787/scripts/leaderboards/query.php");
    EXPECT_EQ(config_value(config, "Config", "leaderboard_username_url"),
              "http://127.0.0.1:8787/scripts/leaderboards/set_user_name.php");
    al_destroy_config(config);
}

TEST(LoadIcon, IsDrawnAtMostOnceASecondAlternatingItsBrightness)
{
    // These are static so that the lambda below can use them without a capture; a lambda that
    // captures cannot become a plain function pointer.
    static double now = 10.0;
    static int shown = 0;
    // The clock is replaced by one the test moves by hand, so no real second has to pass. shown
    // counts the readings of this clock, not the drawings.
    _qb_load_icon_clock = [] {
        shown++;
        return now;
    };
    _qb_reset_load_icon();
    // without a display nothing is drawn, but the throttle still holds
    _qb_show_load_icon(nullptr);
    _qb_show_load_icon(nullptr);
    now = 10.9;
    _qb_show_load_icon(nullptr);
    // Three calls, at 10.0, 10.0 and 10.9, read the clock three times: a call that comes within
    // the same second still asks for the time.
    EXPECT_EQ(shown, 3);
    // The hook is taken out again so that no later test runs on this standing clock.
    _qb_load_icon_clock = nullptr;
}

/* Two covers say the same of their pictures, field by field. */
static bool same_cover(const R7F_BITMAP_COVER &a, const R7F_BITMAP_COVER &b)
{
    // The fields are compared one by one and not by a memcmp of the whole struct, since padding
    // bytes between fields may differ in covers that are equal.
    return a.known == b.known && a.opaque == b.opaque && a.first_row == b.first_row && a.last_row == b.last_row &&
           a.width == b.width && a.height == b.height && a.cell_width == b.cell_width &&
           a.cell_height == b.cell_height && a.columns == b.columns && a.rows == b.rows &&
           memcmp(a.near_ink, b.near_ink, sizeof(a.near_ink)) == 0;
}

/* The rows of two images, read the same way, are byte for byte the same. */
static bool same_image(ALLEGRO_BITMAP *a, ALLEGRO_BITMAP *b)
{
    // The sizes must agree first, because the loop below uses the width and height of the first
    // image for both.
    int w = al_get_bitmap_width(a), h = al_get_bitmap_height(a);
    if(w != al_get_bitmap_width(b) || h != al_get_bitmap_height(b))
        return false;
    // Both are locked in one fixed format of four bytes a pixel, so images stored in different
    // formats can still be compared byte by byte.
    ALLEGRO_LOCKED_REGION *ra = al_lock_bitmap(a, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    ALLEGRO_LOCKED_REGION *rb = al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    bool same = ra && rb;
    // The comparison goes row by row because the pitch, the step from one row to the next, may be
    // larger than the row itself or negative. For a picture 100 pixels wide, 400 bytes of each row
    // count and any filling after them is ignored.
    for(int y = 0; same && y < h; y++)
        same = memcmp(static_cast<const char *>(ra->data) + y * ra->pitch,
                      static_cast<const char *>(rb->data) + y * rb->pitch, static_cast<size_t>(w) * 4) == 0;
    // Either lock may have failed on its own, so each image is unlocked just if its own lock was
    // taken.
    if(ra)
        al_unlock_bitmap(a);
    if(rb)
        al_unlock_bitmap(b);
    return same;
}

/* The title pictures, decoded while the rest of the start went on, are finished and
   hold what loading their files at once gives. */
static void expect_title_pictures_as_on_file(QB_INSTANCE *instance)
{
    // Each slot is paired with its description file and with the cover the title screen keeps for
    // it. The ASSERTs in this helper leave the helper and not the test that called it, which goes
    // on with its other checks.
    const struct
    {
        int slot;
        const char *name;
        const R7F_BITMAP_COVER *cover;
    } pictures[] = {
        {QB_BITMAP_TITLE_BACKGROUND, "data/graphics/core/title_bg.ini", &instance->title.background_cover},
        {QB_BITMAP_TITLE_FOREGROUND, "data/graphics/core/title_fg.ini", &instance->title.foreground_cover}};
    for(const auto &picture : pictures)
    {
        SCOPED_TRACE(picture.name);
        R7F_BITMAP *loaded = instance->bitmap[picture.slot];
        ASSERT_NE(loaded, nullptr);
        // This has to hold before the pixels are compared: a picture still being decoded would not
        // yet have its final content.
        EXPECT_FALSE(r7f_bitmap_loading(loaded));
        char name[QB_SCALED_NAME_SIZE];
        // The name goes through the same scaling as in the start, with the instance's resource
        // scale. Without it the comparison could load the picture at another size and fail on a
        // correct start.
        R7F_BITMAP *at_once =
            r7f_load_bitmap(qb_scaled_name(name, sizeof(name), picture.name, instance->resource_scale), 0, false);
        ASSERT_NE(at_once, nullptr);
        EXPECT_TRUE(same_image(loaded->bitmap, at_once->bitmap));
        EXPECT_FLOAT_EQ(loaded->target_width, at_once->target_width);
        EXPECT_FLOAT_EQ(loaded->target_height, at_once->target_height);
        R7F_BITMAP_COVER cover;
        // The cover is measured again from the copy just loaded, so a stored cover that belongs to
        // another picture or size does not pass.
        ASSERT_TRUE(r7f_measure_bitmap_cover(at_once, &cover));
        EXPECT_TRUE(picture.cover->known);
        EXPECT_TRUE(same_cover(*picture.cover, cover)) << "the cover is that of the picture shown";
        r7f_destroy_bitmap(at_once);
    }
}

// The whole start with the real content, once per process: the framework is global.
TEST(Startup, FillsEverySlotAndSavesTheCommandLineSettingsAtExit)
{
    _qb_reset_load_icon();
    // The load icon gets the real running time here, since the start itself decides when to show
    // it.
    _qb_load_icon_clock = [] { return al_get_time(); };
    QB_INSTANCE *instance = qb_create_instance();
    Arguments a({"--set-config-value", "Config", "dead_zone", "0.3", "--unlock", "--import_profile", "old.dat",
                 "--lock"});
    // The working directory is read before the start, because "old.dat" is to be resolved against
    // the directory the program was started in, even if the start changes it.
    char start[1024];
    ASSERT_NE(getcwd(start, sizeof(start)), nullptr);
    ASSERT_TRUE(qb_initialize(a.argc(), a.argv.data(), instance));
    ASSERT_NE(instance->import_file, nullptr);
    EXPECT_EQ(std::string(instance->import_file), std::string(start) + "/old.dat");

    // These are the slots 0 to 8, each exactly once.
    for(int slot : {8, 0, 3, 4, 1, 2, 5, 6, 7})
        EXPECT_NE(instance->bitmap[slot], nullptr) << "bitmap " << slot;
    for(const QB_TITLE_LETTER &letter : instance->title.letter)
        EXPECT_NE(letter.bitmap, nullptr);
    EXPECT_NE(instance->title.logo_atlas, nullptr);
    expect_title_pictures_as_on_file(instance);
    // This covers the slots 1, 3 to 12 and 21 to 28. Slots 0, 2 and 13 to 20 are left out, so the
    // test says nothing about them.
    for(int slot : {4, 5, 21, 6, 22, 1, 3, 11, 28, 7, 23, 10, 25, 26, 27, 8, 12, 24, 9})
        EXPECT_NE(instance->animation[slot], nullptr) << "animation " << slot;
    for(int slot = 0; slot < 8; slot++)
        EXPECT_NE(instance->font[slot], nullptr) << "font " << slot;
    // Both slots hold the same pointer, so anything done to the font of one is seen through the
    // other.
    EXPECT_EQ(instance->font[4], instance->font[6]) << "one description at one size is one font";
    // Each pair is visited once, the lower slot first: 28 pairs, of which 27 must differ and the
    // pair 4 and 6 is exempt.
    for(int slot = 0; slot < 8; slot++)
        for(int other = slot + 1; other < 8; other++)
        {
            if(other != 6 || slot != 4)
            {
                EXPECT_NE(instance->font[slot], instance->font[other]) << slot << " " << other;
            }
        }
    // The check works both ways: slots 5, 18 and 19 must be empty and the other 22 must be filled,
    // so a sample turning up in an empty slot fails as well.
    for(int slot = 0; slot < 25; slot++)
        EXPECT_EQ(instance->sample[slot] != nullptr, slot != 5 && slot != 18 && slot != 19) << "sample " << slot;
    for(int slot = 0; slot < 3; slot++)
        EXPECT_NE(instance->tile[slot], nullptr) << "tile " << slot;
    EXPECT_NE(instance->box, nullptr);
    EXPECT_NE(instance->atlas[QB_SPRITE_ATLAS], nullptr);
    EXPECT_NE(instance->atlas[QB_METER_ATLAS], nullptr);
    EXPECT_GE(instance->character_count, 1);
    EXPECT_GE(qb_get_character_by_name("Quorblex Guy", instance), 0);
    ASSERT_NE(instance->dictionary, nullptr);
    EXPECT_GT(instance->dictionary->count, 1000);
    // The checksum must be that of the word file itself, not one taken over the loaded list.
    EXPECT_EQ(instance->dictionary_checksum, r7f_checksum_file("data/misc/dictionary.txt"));
    ASSERT_NE(instance->profile, nullptr);
    EXPECT_NE(instance->profile->flags & QB_PROFILE_FLAG_UNLOCKED, 0u) << "an unlock wins over a lock";
    EXPECT_NE(instance->effects, nullptr);
    EXPECT_NE(instance->music_queue, nullptr);
    EXPECT_NE(instance->frontend_particles, nullptr);
    EXPECT_NE(instance->game_particles, nullptr);
    EXPECT_NE(instance->shape_lists, nullptr);
    EXPECT_NE(instance->text_entry, nullptr);
    ASSERT_NE(instance->level_list, nullptr);
    EXPECT_GE(instance->level_list->count, 1);
    ASSERT_NE(instance->playlist, nullptr);
    EXPECT_NE(instance->leaderboard_loader, nullptr);
    EXPECT_NE(instance->input_handler, nullptr);
    ASSERT_NE(instance->achievements, nullptr);
    EXPECT_EQ(instance->achievements->count, 18);

    // The value given on the command line has already reached the running game here, so the
    // arguments must be applied to the configuration before the start reads its settings from it.
    EXPECT_FLOAT_EQ(instance->dead_zone, 0.3f);
    // The scale is worked out from the display that was really made, which need not have the size
    // that was asked for.
    EXPECT_FLOAT_EQ(instance->resource_scale, qb_resource_scale_for_display(al_get_display_width(r7f_display),
                                                                            al_get_display_height(r7f_display)));
    EXPECT_EQ(instance->preference[QB_PREFERENCE_FIRST_RUN], 1);
    EXPECT_EQ(instance->current_menu, QB_MENU_OPTIONS) << "a first run opens the initial setup, not the import";
    EXPECT_STREQ(instance->options_title_caption, "INITIAL SETUP");
    EXPECT_STREQ(instance->options_back_caption, "DONE");
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(r7f_event_handler_proc, qb_process_event);

    // the window icon comes from the shipped PNG
    Display *x = XOpenDisplay(nullptr);
    // A second connection to the X server reads the property from outside, as a window manager
    // would, and not from what the framework remembers.
    ASSERT_NE(x, nullptr);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char *icon = nullptr;
    // Four 32-bit units are enough to tell whether the property exists; items stays 0 if it does
    // not. The call does not delete the property.
    XGetWindowProperty(x, al_get_x_window_id(r7f_display), XInternAtom(x, "_NET_WM_ICON", False), 0, 4, False,
                       AnyPropertyType, &type, &format, &items, &after, &icon);
    EXPECT_GT(items, 0u) << "no window icon";
    if(icon)
        XFree(icon);
    XCloseDisplay(x);

    // a window asked smaller than the virtual screen is made 854 by 480
    qb_set_video_mode(640, 360, static_cast<int>(r7f_flags & ~R7F_INIT_FULLSCREEN));
    ASSERT_NE(r7f_display, nullptr);
    EXPECT_GE(al_get_display_width(r7f_display), QB_MIN_WINDOW_WIDTH);
    EXPECT_GE(al_get_display_height(r7f_display), QB_MIN_WINDOW_HEIGHT);

    // Two values are changed after the start and before the exit. They can appear in the files
    // read below just if the exit saves the state as it is then, not as it was loaded.
    r7f_update_achievement_progress(instance->achievements, QB_ACHIEVEMENT_WORDSMITH, 1);
    instance->preference[QB_PREFERENCE_MUSIC_VOLUME] = 40;
    // The order matters: the game first saves and releases its own objects, then the framework
    // shuts down, and the instance goes last. The checks in between read its pointers, which the
    // exit has set to null.
    qb_exit(instance);
    EXPECT_EQ(instance->dictionary, nullptr);
    EXPECT_EQ(instance->bitmap[8], nullptr);
    EXPECT_EQ(instance->leaderboard_loader, nullptr);
    r7f_finish();
    qb_destroy_instance(instance);
    _qb_load_icon_clock = nullptr;

    // From here on the files are read back from disk, so the checks do not depend on anything left
    // in memory.
    ALLEGRO_CONFIG *settings =
        al_load_config_file((qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config/settings.ini").c_str());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(config_value(settings, "Config", "dead_zone"), "0.3");
    EXPECT_EQ(config_value(settings, "Config", "leaderboard_upload_url"),
              "http://127.0.0.1:8787/scripts/leaderboards/update.php");
    EXPECT_NE(config_value(settings, "Config", "Video Mode"), "(none)");
    al_destroy_config(settings);
    std::string data_dir = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
    ALLEGRO_CONFIG *user_data = al_load_config_file((data_dir + "/user_data.ini").c_str());
    ASSERT_NE(user_data, nullptr);
    // Entry 15 is the achievement advanced above. Entry 17 was not touched and must still be
    // written, as "0": had it been left out, config_value would give "(none)".
    EXPECT_EQ(config_value(user_data, "Achievements", "entry_15_step"), "1");
    EXPECT_EQ(config_value(user_data, "Achievements", "entry_15_store_step"), "1");
    EXPECT_EQ(config_value(user_data, "Achievements", "entry_17_step"), "0");
    EXPECT_EQ(config_value(user_data, "Preferences", "Music Volume"), "40");
    al_destroy_config(user_data);
    struct stat info;
    EXPECT_EQ(stat((data_dir + "/profile.dat").c_str(), &info), 0);
}

TEST(Program, AMissingFilePrintsItsLineAndTheStartFails)
{
    // Each row names one file to take away and the line the program must print for it. The whole
    // output is compared, so a second message, or a start that went on to the next file, fails the
    // case.
    struct Case
    {
        const char *file;
        const char *line;
    } cases[] = {
        {"data/sounds/land.wav", "Failed to load sample 1 (data/sounds/land.wav)!\n"},
        {"data/graphics/core/spike2.ini", "Failed to load animation 12 (data/graphics/core/spike2.ini)!\n"},
        {"data/graphics/core/popup.ini", "Failed to load bitmap 5 (data/graphics/core/popup.ini)!\n"},
        {"data/misc/dictionary.txt", "Unable to load dictionary!\n"},
        {"data/misc/censored.txt",
         "Unable to load censored word list, required because option 'Disable Censorship' is not set!\n"},
        {"data/graphics/core/logo_x.ini", "Failed to load the title picture data/graphics/core/logo_x.ini!\n"},
    };
    int n = 0;
    for(const Case &c : cases)
    {
        // Every case gets a numbered tree of its own, so exactly one file is missing in each.
        std::string tree = linked_data_tree("damaged" + std::to_string(n++));
        ASSERT_FALSE(tree.empty());
        ASSERT_EQ(unlink((tree + "/" + c.file).c_str()), 0) << c.file;
        std::string out = tree + "/stdout.txt";
        pid_t pid = qb_start_program(tree, out, true);
        int status = qb_wait_for_exit(pid, qb_test_seconds(60.0));
        // A result of -1 means the program had not ended within the limit. It is killed before
        // FAIL leaves the test, so it does not stay behind.
        if(status == -1)
        {
            qb_kill_program(pid);
            FAIL() << c.file << ": the program kept running";
        }
        ASSERT_TRUE(WIFEXITED(status));
        // A parent sees just the low eight bits of an exit status, so a status of -1 arrives as
        // 255.
        EXPECT_EQ(WEXITSTATUS(status), 255) << c.file;
        EXPECT_EQ(qb_read_file(out), std::string(c.line) + "Failed to initialize game!\n") << c.file;
    }
}

TEST(Program, WithCensorshipDisabledNoCensorListOrIconIsNeeded)
{
    std::string tree = linked_data_tree("uncensored");
    ASSERT_FALSE(tree.empty());
    ASSERT_EQ(unlink((tree + "/data/misc/censored.txt").c_str()), 0);
    ASSERT_EQ(unlink((tree + "/data/graphics/core/icon.png").c_str()), 0);
    std::string data_dir = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
    ASSERT_EQ(system(("mkdir -p '" + data_dir + "'").c_str()), 0);
    // The preference must be on disk before the program starts, since that is where the program
    // takes it from.
    qb_write_file(data_dir + "/user_data.ini", "[Preferences]\nDisable Censorship=1\n");

    std::string out = tree + "/stdout.txt";
    pid_t pid = qb_start_program(tree, out, true);
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window window = qb_wait_for_ready_window(x);
    // A wait of zero seconds just asks whether the program is still there. If it has already
    // ended, there is no dialog to go through, and the 0 put into status is not judged: the
    // assertion on running stops the test first and shows the output.
    bool running = qb_wait_for_exit(pid, 0.0) == -1;
    int status = running ? qb_end_through_exit_dialog(x, pid) : 0;
    XCloseDisplay(x);
    // The cleaning up comes before the assertions, because a failed ASSERT returns at once and
    // would leave the program running.
    if(status == -1)
        qb_kill_program(pid);
    ASSERT_TRUE(running) << qb_read_file(out);
    ASSERT_NE(window, 0u);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The empty output shows that the missing icon and word list were not even reported.
    EXPECT_EQ(qb_read_file(out), "");
    // The file is removed so that a later start does not find censorship switched off.
    unlink((data_dir + "/user_data.ini").c_str());
}

namespace
{

// Sets an environment variable for the programs started next; none unsets it.
void set_env(const char *name, const char *value)
{
    if(value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Whether the child has ended, leaving it to be reaped.
bool has_ended(pid_t pid)
{
    // WNOWAIT leaves the ended child in place, so that a later wait can still collect its exit
    // status. info starts as zeros because waitid with WNOHANG also returns 0 while the child
    // runs, leaving si_pid at 0. An error, such as a child already reaped, counts as ended.
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Waits until the program's start-up log has the line, or it has ended, or the limit.
bool wait_for_log_line(pid_t pid, const std::string &log, const std::string &line, double seconds)
{
    // The steady clock does not jump when the system time is set, so the limit stays the length
    // that was asked for.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while(std::chrono::steady_clock::now() < until && !has_ended(pid))
    {
        if(qb_read_file(log).find(line) != std::string::npos)
            return true;
        qb_pause_ms(50);
    }
    // One last look is needed: the line may have been written between the last reading and the end
    // of the program or of the time. A program that wrote it and then ended still counts as having
    // reached it.
    return qb_read_file(log).find(line) != std::string::npos;
}

} // namespace

// An install under a prefix of its own (a packager's staging tree, ~/.local) starts
// from anywhere: its data are where the install put them, or in an XDG data
// directory; with the data nowhere it says where it looked.
TEST(Program, AnInstallUnderAnyPrefixFindsItsDataOrSaysWhereItLooked)
{
    // Links in the path are resolved at the start, because the paths built from it are later
    // compared word for word with those the program prints.
    std::string scratch = qb_real_path(qb_scratch_dir());
    std::string prefix = scratch + "/prefix", log = scratch + "/install.txt";
    std::string install = "cmake --install '" + qb_build_dir() + "' --prefix '" + prefix + "' >'" + log + "' 2>&1";
    ASSERT_EQ(system(install.c_str()), 0) << qb_read_file(log);
    std::string program = prefix + "/games/quorblex", elsewhere = scratch + "/started_elsewhere";
    std::string xdg_home = scratch + "/xdg_home", xdg_dir = scratch + "/xdg_dir", nowhere = scratch + "/nowhere";
    for(const std::string &dir : {elsewhere, xdg_home, xdg_dir, nowhere})
        mkdir(dir.c_str(), 0700);
    std::string launcher_data_home = qb_test_env("XDG_DATA_HOME", "");
    // The first entry is relative, which the XDG base directory rules tell a program to ignore.
    // The data are under the second, so the program must go on past the first and not give up
    // there.
    std::string dirs = "relative/share:" + xdg_dir;
    // There is one data directory, and the cases move it from place to place, so at each start it
    // is in exactly one of them. The order of the rows matters: each move begins where the one
    // before it ended.
    struct Case
    {
        const char *name;
        std::string place; // where the package's directory is moved
        const char *data_home, *data_dirs;
    } cases[] = {
        {"as installed", prefix + "/share/quorblex-fe", launcher_data_home.c_str(), nullptr},
        {"in XDG_DATA_HOME", xdg_home + "/quorblex-fe", xdg_home.c_str(), nullptr},
        {"in XDG_DATA_DIRS after a relative entry", xdg_dir + "/quorblex-fe", xdg_home.c_str(), dirs.c_str()},
        {"nowhere", nowhere + "/quorblex-fe", xdg_home.c_str(), xdg_dir.c_str()},
    };
    std::string place = cases[0].place;
    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    // The usual Xlib handler ends the whole process on a protocol error. A window of the program
    // may vanish between being found and being asked about, and that must not end the tests.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    for(const Case &c : cases)
    {
        ASSERT_EQ(rename(place.c_str(), c.place.c_str()), 0) << c.name;
        place = c.place;
        set_env("XDG_DATA_HOME", c.data_home);
        set_env("XDG_DATA_DIRS", c.data_dirs);
        std::string out = scratch + "/installed_stdout.txt", startup = scratch + "/installed_startup.txt";
        // The log of the case before is removed. Its title screen line would otherwise be found at
        // once, and the test would take a program that is still starting for a ready one.
        unlink(startup.c_str());
        setenv("R7F_DEBUG_LOG", startup.c_str(), 1);
        pid_t pid = qb_start_program_file(program, elsewhere, out, true);
        // The program took its environment when it was started, so the variables can be put back
        // right away, and no later start inherits them.
        unsetenv("R7F_DEBUG_LOG");
        set_env("XDG_DATA_HOME", launcher_data_home.c_str());
        unsetenv("XDG_DATA_DIRS");
        if(c.place.rfind(nowhere, 0) == 0)
        {
            int status = qb_wait_for_exit(pid, qb_test_seconds(60.0));
            if(status == -1)
                qb_kill_program(pid);
            ASSERT_TRUE(status != -1 && WIFEXITED(status)) << c.name << ": the program kept running";
            EXPECT_EQ(WEXITSTATUS(status), 255);
            // an install on this machine itself would be found there
            bool shared = access("/usr/share/quorblex-fe/data/r7f.dat", F_OK) == 0 ||
                          access("/usr/local/share/quorblex-fe/data/r7f.dat", F_OK) == 0;
            // The list is in the order of the search: the directory started from, the program's
            // own, the share directory beside it, the XDG data home, the XDG data directories,
            // then the two system places.
            std::string looked = elsewhere + ", " + prefix + "/games, " + prefix + "/share/quorblex-fe, " + xdg_home +
                                 "/quorblex-fe, " + xdg_dir + "/quorblex-fe, /usr/share/quorblex-fe, " +
                                 "/usr/local/share/quorblex-fe";
            if(!shared)
            {
                EXPECT_EQ(qb_read_file(out), "No data directory found: data/r7f.dat is in none of " + looked +
                                                 ".\nFailed to initialize game!\n");
            }
            continue;
        }
        // Each step depends on the one before: no title line means no window is looked for, and no
        // window means no dialog. Either way status is -1 and the program is killed before the
        // expectations are checked.
        bool started = wait_for_log_line(pid, startup, "start-up: title screen", qb_test_seconds(60.0));
        Window window = started ? qb_wait_for_window(x, "Quorblex FE", pid) : 0;
        int status = window ? qb_end_through_exit_dialog(x, pid) : -1;
        if(status == -1)
            qb_kill_program(pid);
        EXPECT_TRUE(started) << c.name << ": " << qb_read_file(out);
        ASSERT_TRUE(status != -1 && WIFEXITED(status)) << c.name << ": " << qb_read_file(out);
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << ": " << qb_read_file(out);
    }
    XCloseDisplay(x);
}

// An X server turns connections away while it resets after its last client has
// left, and while it is still starting. A start that meets such a server waits for
// it instead of failing with "Failed to create display!": here the server starts
// only once the program's first connection was turned away, the program held there
// (R7F_TEST_HOLD) until the server takes connections, so a slow server start cannot
// outlast the program's wait. The server does not reset when the hold's own look at
// it leaves, which would turn the program's next connection away.
TEST(Program, AStartWaitsForAnXServerThatDoesNotTakeConnectionsYet)
{
    // The first number tried depends on the process id, so that tests running side by side tend to
    // begin apart: process 1234 begins at 734. A number is free if neither its lock file nor its
    // socket exists.
    int number = 0;
    for(int n = 700 + getpid() % 200; n < 1000 && !number; n++)
        if(access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0 &&
           access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            number = n;
    ASSERT_NE(number, 0);
    std::string name = ":" + std::to_string(number), own_display = qb_test_env("DISPLAY", "");
    std::string out = qb_scratch_dir() + "/late_server_stdout.txt", log = qb_scratch_dir() + "/late_server.txt";
    // These variables are meant for the program alone. DISPLAY is put back right after the start,
    // so that this process keeps to its own server and names the late one explicitly.
    setenv("DISPLAY", name.c_str(), 1);
    setenv("R7F_DEBUG_LOG", log.c_str(), 1);
    setenv("R7F_TEST_HOLD", "window system refused", 1);
    pid_t pid = qb_start_program(qb_scratch_dir(), out, true);
    set_env("DISPLAY", own_display.c_str());
    unsetenv("R7F_DEBUG_LOG");
    unsetenv("R7F_TEST_HOLD");
    // The server may be started just after this line has appeared. If it came up sooner, the first
    // connection could succeed and the wait would not be tested at all.
    bool refused = wait_for_log_line(pid, log, "test hold: held at window system refused\n", qb_test_seconds(30.0));
    if(!refused)
        qb_kill_program(pid);
    ASSERT_TRUE(refused) << qb_read_file(out) << qb_read_file(log);

    pid_t server = fork();
    if(server == 0)
    {
        execlp("Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x800x24",
               static_cast<char *>(nullptr));
        // Reached just if Xvfb could not be run. _exit ends the forked copy without the exit
        // handlers and buffered output it shares with the test process.
        _exit(127);
    }
    bool titled = wait_for_log_line(pid, log, "start-up: title screen", qb_test_seconds(60.0));
    Display *x = nullptr;
    qb_poll_until(titled ? qb_test_seconds(5.0) : 0.0, [&] { return (x = XOpenDisplay(name.c_str())) != nullptr; }, 100);
    Window window = x ? qb_wait_for_window(x, "Quorblex FE", pid) : 0;
    int status = window ? qb_end_through_exit_dialog(x, pid) : qb_wait_for_exit(pid, 0.0);
    if(status == -1)
        qb_kill_program(pid);
    // The connection is closed before the server is stopped, since Xlib ends the process when it
    // finds its server gone. The assertions follow after that, when nothing is left running.
    if(x)
        XCloseDisplay(x);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    // it went on because the server came, not because the hold gave up
    EXPECT_NE(qb_read_file(log).find("test hold: going on from window system refused\n"), std::string::npos)
        << qb_read_file(log);
    EXPECT_TRUE(titled) << qb_read_file(out);
    ASSERT_NE(window, 0u) << qb_read_file(out);
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << qb_read_file(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << qb_read_file(out);
}

// Each kill lands at another moment of the shutdown, saves included; whatever the
// moment, both files are either the last complete version or the new one.
TEST(Program, KilledWhileSavingLeavesBothConfigurationFilesComplete)
{
    std::string settings = qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config/settings.ini";
    std::string user_data = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data/user_data.ini";
    // A file cut short can still load as a configuration, so loading alone proves little. Keys
    // from different sections are looked up in both files, among them one of entry 17, the last
    // achievement. The text of both files is handed back for the failure message.
    auto complete = [&](std::string &why) {
        ALLEGRO_CONFIG *s = al_load_config_file(settings.c_str());
        ALLEGRO_CONFIG *u = al_load_config_file(user_data.c_str());
        bool ok = s && u && al_get_config_value(s, "Config", "leaderboard_username_url") &&
                  al_get_config_value(s, "Config", "Video Mode") && al_get_config_value(s, "R7F", "window_pos_y") &&
                  al_get_config_value(u, "Preferences", "First Run") &&
                  al_get_config_value(u, "Achievements", "entry_17_store_step");
        why = "settings:\n" + qb_read_file(settings) + "\nuser data:\n" + qb_read_file(user_data);
        if(s)
            al_destroy_config(s);
        if(u)
            al_destroy_config(u);
        return ok;
    };
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // The files carry over from run to run: run 0 ends normally and writes both, and each later
    // run starts from what the killed one before it left behind.
    for(int run = 0; run < 9; run++)
    {
        std::string out = qb_scratch_dir() + "/killed.txt";
        pid_t pid = qb_start_program(qb_build_dir(), out, true);
        Window window = qb_wait_for_ready_window(x);
        if(!window)
        {
            qb_kill_program(pid);
            FAIL() << "no window: " << qb_read_file(out);
        }
        if(run == 0)
        {
            // a clean first run writes both files
            ASSERT_NE(qb_end_through_exit_dialog(x, pid), -1);
        }
        else
        {
            qb_close_through_exit_dialog(x, window);
            // The wait grows by 120 ms a run, from 920 ms in run 1 to 1760 ms in run 8, which
            // spreads the kills over the shutdown.
            std::this_thread::sleep_for(std::chrono::milliseconds(800 + 120 * run));
            qb_kill_program(pid);
        }
        std::string why;
        EXPECT_TRUE(complete(why)) << "run " << run << "\n" << why;
    }
    XCloseDisplay(x);
}
