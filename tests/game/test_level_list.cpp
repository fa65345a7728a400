// The level list: finding level files under data/levels, their order, the story
// records drawn from them, and which stories and levels a profile unlocks; on small
// fixture trees that each test writes into the scratch directory.
#include "game/level_list.h"
#include "game/level_list_internal.h"
#include "modules/profile.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <climits>
#include <clocale>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Hands the list back through qb_destroy_level_list when a ListPtr goes out of scope. ASSERT_*
// leaves a test with a plain return, so the list is released on a failed assertion as well as at
// the normal end.
struct ListDeleter
{
    void operator()(QB_LEVEL_LIST *list) const
    {
        qb_destroy_level_list(list);
    }
};
typedef std::unique_ptr<QB_LEVEL_LIST, ListDeleter> ListPtr;

// Does for profiles what ListDeleter does for lists; the fixture holds one for the length of each
// test.
struct ProfileDeleter
{
    void operator()(QB_PROFILE *profile) const
    {
        qb_destroy_profile(profile);
    }
};
typedef std::unique_ptr<QB_PROFILE, ProfileDeleter> ProfilePtr;

// Creates a directory with its missing parents. The search starts at index 1 so that the leading
// slash of an absolute path doesn't yield an empty prefix. The results of mkdir are ignored,
// because most prefixes usually exist already and that is no failure here.
void make_directories(const std::string &path)
{
    for(size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    // The loop makes only what stands before a slash: for "/t/data/levels" that is "/t" and
    // "/t/data", so the last directory needs its own call.
    mkdir(path.c_str(), 0700);
}

// A level file: its name (none for a file without one) and the lines of its "Story Data".
std::string level_text(const char *name, const std::string &story)
{
    // The text always ends in a newline, provided the story does, so callers may append further
    // sections to it.
    std::string text = "[Level Data]\nbg = bg.png\n";
    if(name)
        text += std::string("name = ") + name + "\n";
    if(!story.empty())
        text += "[Story Data]\n" + story;
    return text;
}

// Runs each test inside a fixture tree of its own: <scratch>/<test>/data/levels/...,
// with that tree's root as the working directory, as the game has it.
class LevelList : public ::testing::Test
{
protected:
    // Must be an absolute path: write_raw and the path comparisons still use it after SetUp has
    // made it the working directory.
    std::string root;
    std::string saved_cwd;
    // The test framework builds a new fixture object for each test, so progress and flags set by
    // one test never reach the next.
    ProfilePtr profile;

    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite, not once per test.
        al_init();
    }

    void SetUp() override
    {
        // Test names are unique within the suite, which gives each test a tree that no other test
        // writes into.
        root = qb_scratch_dir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        make_directories(root + "/data/levels");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        // Has to be taken before the chdir below, since TearDown needs it to leave the fixture
        // tree again.
        saved_cwd = cwd;
        ASSERT_EQ(chdir(root.c_str()), 0);
        profile.reset(qb_create_profile());
        ASSERT_NE(profile, nullptr);
    }

    void TearDown() override
    {
        // The working directory belongs to the whole process, so without this step later tests
        // would start inside this test's tree.
        EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    }

    // Writing the same file name again replaces the level; tests that loop over values count on
    // that to keep a single level in the tree.
    void write_level(const std::string &file, const char *name, const std::string &story = "")
    {
        write_raw(file, level_text(name, story));
    }

    void write_raw(const std::string &file, const std::string &text)
    {
        std::string path = root + "/data/levels/" + file;
        // The file name may hold subdirectories, as in "main/a.ini"; for a bare name this is
        // data/levels itself.
        make_directories(path.substr(0, path.rfind('/')));
        qb_write_file(path, text);
    }

    // The usual tree: a five-level main story, a two-level second story that needs the
    // main story finished, three free levels, and files that are not levels.
    void write_story_tree()
    {
        // File names deliberately disagree with slots: a.ini is slot 2 and b.ini slot 0, so an
        // order taken from file names would show up as wrong. Only this level names story 0, and
        // its base_range of 3 competes with the 5 in slot 4.
        write_level("main/a.ini", "Cave", "index = 0\nslot = 2\nname = Main Story\nbase_range = 3\n");
        write_level("main/b.ini", "Lake", "index = 0\nslot = 0\nlife_decrease = 0.25\nhazard_delay = 7\n");
        write_level("main/c.ini", "Forest", "index = 0\nslot = 1\n");
        // The upper-case extension checks that ".INI" is accepted like ".ini".
        write_level("main/d.INI", "Ruins", "index = 0\nslot = 3\n");
        write_level("main/e.ini", "Summit", "index = 0\nslot = 4\nbase_range = 5\npowerup_guru = 1\n");
        write_level("side/s0.ini", "Beach",
                    "index = 1\nslot = 0\nname = Side Story\nunlock_name = Main Story\ncharacter = Guru\n");
        write_level("side/s1.ini", "Harbor", "index = 1\nslot = 1\nunlock_name = Main Story\n");
        write_level("free/zeta.ini", "zeta");
        write_level("free/alpha.ini", "alpha");
        write_level("free/mid.ini", "Mid");
        // Slot 5 would become the last level of story 0 if a file without a name were taken, so
        // the story bounds would reveal it too.
        write_level("nameless.ini", nullptr, "index = 0\nslot = 5\n");
        write_raw("settings.ini", "[Something]\nname = not a level\n");
        write_raw("readme.txt", level_text("Text File", ""));
        // The directory itself ends in ".ini" and must not be taken for a level file; the file
        // inside has no "Level Data" section.
        write_raw("folder.ini/inner.ini", "[Other]\nkey = 1\n");
    }

    // Goes through the two scans in the order they need: the count sizes the list, then the
    // catalogue fills it. It uses EXPECT_* because ASSERT_* can't be used in a function that
    // returns a value; callers therefore check the result for null themselves.
    ListPtr catalog()
    {
        int count = qb_count_installed_levels();
        ListPtr list(qb_create_level_list(count));
        EXPECT_NE(list, nullptr);
        if(list)
        {
            EXPECT_EQ(qb_catalog_installed_levels(list.get()), 1);
        }
        return list;
    }

    static std::vector<std::string> level_names(const QB_LEVEL_LIST *list)
    {
        std::vector<std::string> names;
        for(int i = 0; i < list->count; i++)
            names.push_back(list->entries[i].level_name);
        return names;
    }

    // unlocked_levels holds indexes into entries, not entries, so each name takes two lookups. The
    // result keeps the order of the unlocked list, which differs from the order of entries.
    static std::vector<std::string> unlocked_names(const QB_LEVEL_LIST *list)
    {
        std::vector<std::string> names;
        for(int i = 0; i < list->unlocked_count; i++)
            names.push_back(list->entries[list->unlocked_levels[i]].level_name);
        return names;
    }
};

// Five main, two side and three free levels make 10; the nameless file, the settings file, the
// text file and the file under folder.ini are passed over.
TEST_F(LevelList, CountsOnlyLevelFiles)
{
    write_story_tree();
    EXPECT_EQ(qb_count_installed_levels(), 10);
}

TEST_F(LevelList, StoryLevelsComeInSlotOrderAndFreeLevelsByName)
{
    write_story_tree();
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    // "alpha" before "Mid" shows that free levels sort without regard to case; by byte value the
    // capital M would come first.
    std::vector<std::string> expected = {"Lake", "Forest", "Cave", "Ruins", "Summit",
                                         "Beach", "Harbor", "alpha", "Mid", "zeta"};
    EXPECT_EQ(level_names(list.get()), expected);
    EXPECT_EQ(list->capacity, 10);
    // Entry 3 is the level in slot 3, and its path is stored in full although the game runs from
    // the tree's root.
    EXPECT_EQ(list->entries[3].path, root + "/data/levels/main/d.INI");
}

TEST_F(LevelList, StoriesAreCountedWithTheirFirstAndLastLevels)
{
    write_story_tree();
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->story_count, 2);
    EXPECT_EQ(list->story_capacity, 16);
    EXPECT_EQ(list->stories[0].first_level, 0);
    EXPECT_EQ(list->stories[0].last_level, 4);
    EXPECT_EQ(list->stories[1].first_level, 5);
    EXPECT_EQ(list->stories[1].last_level, 6);
    // Records without levels keep first_level at the number of entries, here 10, and last_level at
    // 0. An index of 10 is one past the last entry, so it must be checked before it is used on
    // entries.
    for(int k = 2; k < 16; k++)
    {
        EXPECT_EQ(list->stories[k].first_level, 10) << k;
        EXPECT_EQ(list->stories[k].last_level, 0) << k;
        EXPECT_EQ(list->stories[k].name, nullptr) << k;
    }
}

TEST_F(LevelList, EntriesCarryTheirStoryDataAndDefaults)
{
    write_story_tree();
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    const QB_LEVEL_ENTRY &lake = list->entries[0];
    EXPECT_EQ(lake.story_index, 0);
    EXPECT_EQ(lake.slot, 0);
    EXPECT_FLOAT_EQ(lake.life_decrease, 0.25f);
    EXPECT_EQ(lake.hazard_delay, 7);
    // Keys absent from the file read as -1 for these fields, which keeps "not given" apart from a
    // real 0; the story record relies on that when it merges levels.
    EXPECT_EQ(lake.base_range, -1);
    EXPECT_EQ(lake.health_box, -1);
    EXPECT_EQ(lake.story_name, nullptr);
    // Entry 7 is the first free level, after five main and two side levels. Without story data its
    // index is 16, one past the valid 0 to 15, and its slot is 100000.
    const QB_LEVEL_ENTRY &alpha = list->entries[7];
    EXPECT_EQ(alpha.story_index, 16);
    EXPECT_EQ(alpha.slot, 100000);
    EXPECT_EQ(alpha.laser_chances, 0);
    EXPECT_FLOAT_EQ(alpha.life_decrease, 0.0f);
}

TEST_F(LevelList, NumbersReadTheSameUnderACommaLocale)
{
    // setlocale returns null and changes nothing when the locale isn't installed, so the test
    // can't run there. Under this locale the C library's number parsing expects a comma and would
    // stop at the point in "0.75", giving 0.
    if(!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    write_level("l.ini", "Comma", "index = 0\nslot = 0\nlife_decrease = 0.75\n");
    ListPtr list = catalog();
    // Comes before the assertions, since a failed ASSERT_* would return and leave the comma locale
    // set for later tests.
    setlocale(LC_NUMERIC, "C");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    EXPECT_FLOAT_EQ(list->entries[0].life_decrease, 0.75f);
}

// Story numbers far outside their range are kept to the range that means something;
// the shipped levels' numbers read as they stand.
TEST_F(LevelList, StoryNumbersOutsideTheirRangeAreClamped)
{
    // The member pointer lets one table check different fields. Values beyond 32 bits must end at
    // the upper limit instead of wrapping. The hazard_delay limit is (2147483647 - 150) / 60 =
    // 35791391, the largest value for which delay * 60 + 150 still fits in int32_t. The last row
    // shows a field that is not clamped.
    struct Case
    {
        const char *key, *value;
        int32_t QB_LEVEL_ENTRY::*field;
        int32_t expected;
    } cases[] = {
        {"base_range", "3", &QB_LEVEL_ENTRY::base_range, 3},
        {"base_range", "-1", &QB_LEVEL_ENTRY::base_range, -1},
        {"base_range", "2147483647", &QB_LEVEL_ENTRY::base_range, 7},
        {"base_range", "99999999999999", &QB_LEVEL_ENTRY::base_range, 7},
        {"hazard_delay", "14", &QB_LEVEL_ENTRY::hazard_delay, 14},
        {"hazard_delay", "-2147483648", &QB_LEVEL_ENTRY::hazard_delay, 0},
        {"hazard_delay", "99999999999999", &QB_LEVEL_ENTRY::hazard_delay, (INT32_MAX - 150) / 60},
        {"laser_chances", "10", &QB_LEVEL_ENTRY::laser_chances, 10},
        {"laser_chances", "99999999999999", &QB_LEVEL_ENTRY::laser_chances, 10},
        {"bomb_chances", "-2147483648", &QB_LEVEL_ENTRY::bomb_chances, 0},
        {"spike_chances", "2147483647", &QB_LEVEL_ENTRY::spike_chances, 10},
        {"slot", "99999999999999", &QB_LEVEL_ENTRY::slot, INT32_MAX},
        {"powerup_health", "-2147483648", &QB_LEVEL_ENTRY::health_box, INT32_MIN},
    };
    // One file per case, with the case number in the level's name. The slot case leaves out the
    // usual "slot = 0" so that its key appears only once.
    for(size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        write_level("l" + std::to_string(i) + ".ini", ("L" + std::to_string(i)).c_str(),
                    std::string("index = 0\n") + (cases[i].field == &QB_LEVEL_ENTRY::slot ? "" : "slot = 0\n") +
                        cases[i].key + " = " + cases[i].value + "\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, static_cast<int>(sizeof(cases) / sizeof(cases[0])));
    for(int i = 0; i < list->count; i++)
    {
        const QB_LEVEL_ENTRY &entry = list->entries[i];
        // Entries don't come in table order: l10.ini is scanned before l2.ini, and the slot case
        // sorts last. The number after the "L" leads back to the case, so "L10" gives cases[10].
        const Case &c = cases[std::stoi(entry.level_name + 1)];
        EXPECT_EQ(entry.*c.field, c.expected) << c.key << " = " << c.value;
    }
}

TEST_F(LevelList, HopCostsAreKeptWithinTheLifeMeter)
{
    // Costs are held to -100 to 100, and a negative cost is valid. The 1e-30 case checks that a
    // tiny value is neither refused nor turned into 0, which EXPECT_FLOAT_EQ would notice.
    struct Case
    {
        const char *value;
        float expected;
    } cases[] = {{"2.4", 2.4f}, {"-0.5", -0.5f}, {"99999999999999", 100.0f}, {"-1e30", -100.0f}, {"1e-30", 1e-30f}};
    for(const Case &c : cases)
    {
        write_level("l.ini", "L", std::string("index = 0\nslot = 0\nlife_decrease = ") + c.value + "\n");
        ListPtr list = catalog();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 1) << c.value;
        EXPECT_FLOAT_EQ(list->entries[0].life_decrease, c.expected) << c.value;
    }
}

// A number no level could mean makes the level damaged: neither scan takes it, the
// list keeps the good levels, and one line names the file and the value.
TEST_F(LevelList, LevelsWithNumbersNoLevelCouldMeanAreRefusedWithALine)
{
    // Each text is the tail of a file and opens the section it needs. Two borders matter:
    // base_range = -2 is refused while -1 is accepted, and [shape 1] is read only because "shapes
    // = 2" covers it.
    const char *const hostile[] = {
        "[Story Data]\nlife_decrease = nan\n",
        "[Story Data]\nlife_decrease = -inf\n",
        "[Story Data]\nbase_range = -2147483648\n",
        "[Story Data]\nbase_range = -2\n",
        "[Level Data]\nzoom = nan\n",
        "[Level Data]\nrotate = 1e30\n",
        "[Level Data]\ncolor_r = inf\n",
        "[Level Data]\ncx = -99999999999999\n",
        "[Level Data]\nshapes = 2\n[shape 1]\nw = nan\n",
        "[Level Data]\nshapes = 1\n[shape 0]\nh = 1e30\n",
        "[Level Data]\nshapes = 1\n[shape 0]\nx = -1e30\n",
    };
    write_level("good.ini", "Good", "index = 0\nslot = 0\nbase_range = 3\nlife_decrease = 1.8\n");
    for(const char *text : hostile)
    {
        // The text may reopen [Level Data] and set shapes again, so the case depends on the later
        // value counting. The name comes from the first part, so the file would be a level but for
        // the bad number.
        write_raw("bad.ini", level_text("Bad", "") + "[Level Data]\nshapes = 0\n" + text);
        // Created inside the loop and before the scans, so it holds the lines of this one file
        // only.
        QbLogCapture log;
        ListPtr list = catalog();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(level_names(list.get()), std::vector<std::string>{"Good"}) << text;
        // Both the count and the catalogue read the bad file, yet only one line may appear: the
        // two scans must not each report it.
        ASSERT_EQ(log.lines.size(), 1u) << text;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(log.lines[0].rfind("Refused damaged level file ", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find("data/levels/bad.ini: ["), std::string::npos) << log.lines[0];
    }
    // what is only out of range, or not a number at all (read as 0), is no damage
    write_raw("bad.ini", level_text("Fine", "index = 0\nslot = 1\nbase_range = -1\nlife_decrease = abc\n") +
                             "[Level Data]\ncolor_g = -2147483648\nzoom = 16384\nshapes = 1\n[shape 3]\nw = nan\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    // The nan in [shape 3] does no harm because "shapes = 1" covers shape 0 alone. "Fine" comes
    // second for its slot 1.
    EXPECT_EQ(level_names(list.get()), (std::vector<std::string>{"Good", "Fine"}));
}

TEST_F(LevelList, StoryRecordsTakeTheirLevelsDataLaterLevelsWinning)
{
    write_story_tree();
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    const QB_STORY_MODE &main = list->stories[0];
    EXPECT_STREQ(main.name, "Main Story");
    EXPECT_EQ(main.unlock_name, nullptr);
    EXPECT_STREQ(main.character, "Quorblex Guy");
    // Slot 2 gives 3 and slot 4 gives 5, so the later slot wins. The levels between and before
    // them hold -1, which must not overwrite a value.
    EXPECT_EQ(main.base_range, 5);
    EXPECT_EQ(main.light_bulb, 1);
    // No level sets this, and the record turns the entries' -1 into 0.
    EXPECT_EQ(main.health_box, 0);
    EXPECT_STREQ(main.intro_script, "data/scripts/story_main/intro.script");
    EXPECT_STREQ(main.ending_script, "data/scripts/story_main/ending.script");
    EXPECT_STREQ(main.pause_script, "data/scripts/story_main/pause.script");
    EXPECT_STREQ(main.continue_script, "data/scripts/story_main/continue.script");
    EXPECT_STREQ(main.quit_script, "data/scripts/story_main/quit.script");
    // Unlike the other five scripts, this one has no default and stays null, so users of the
    // record must allow for that.
    EXPECT_EQ(main.game_over_script, nullptr);
    const QB_STORY_MODE &side = list->stories[1];
    EXPECT_STREQ(side.name, "Side Story");
    EXPECT_STREQ(side.unlock_name, "Main Story");
    EXPECT_STREQ(side.character, "Guru");
    // EXPECT_EQ on two char pointers compares addresses, not texts. The record's strings therefore
    // live only as long as the list's entries.
    EXPECT_EQ(side.base_range, 0);
    // the record borrows the entry's texts
    EXPECT_EQ(side.character, list->entries[5].character_name);
}

// Script names are relative to their level file, or to the directory holding "data";
// names that are absolute or climb out with ".." are not used.
TEST_F(LevelList, ScriptPathsAreResolvedBesideTheLevelFile)
{
    // Covers each kind of name: beside the level file, starting with "data/", climbing out, and
    // absolute. "sub/../../over.script" has its ".." in the middle, so a check of the beginning
    // alone would miss it.
    write_level("story/one.ini", "One",
                "index = 0\nslot = 0\nintro_fn = scripts/intro.script\nending_fn = data/scripts/end.script\n"
                "pause_fn = ../../../pause.script\nquit_fn = /etc/passwd\ngame_over_fn = sub/../../over.script\n"
                "continue_fn = cont.script\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    std::string dir = root + "/data/levels/story/";
    const QB_STORY_MODE &story = list->stories[0];
    EXPECT_EQ(std::string(story.intro_script), dir + "scripts/intro.script");
    EXPECT_STREQ(story.ending_script, "data/scripts/end.script");
    EXPECT_EQ(std::string(story.continue_script), dir + "cont.script");
    // A refused name falls back to the default script, just as if the key were absent.
    EXPECT_STREQ(story.pause_script, "data/scripts/story_main/pause.script");
    EXPECT_STREQ(story.quit_script, "data/scripts/story_main/quit.script");
    // The refused name leaves null here, as there is no default to fall back on.
    EXPECT_EQ(story.game_over_script, nullptr);
}

// Progress of the main story and of the second one, and what they unlock.
TEST_F(LevelList, ProgressUnlocksLevelsOneByOne)
{
    write_story_tree();
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    // Each 150 points open one more level: 149 leaves only slot 0, 150 adds slot 1 and 300 adds
    // slot 2. The side story needs 4 * 150 = 600 in the main story, whose last slot is 4; at 450
    // it stays shut even with 900 points of its own. Free levels are open throughout, and names
    // are listed without regard to case or story.
    struct
    {
        uint32_t main, side;
        bool main_open, side_open;
        std::vector<std::string> unlocked;
    } cases[] = {
        {0, 0, true, false, {"alpha", "Lake", "Mid", "zeta"}},
        {149, 0, true, false, {"alpha", "Lake", "Mid", "zeta"}},
        {150, 0, true, false, {"alpha", "Forest", "Lake", "Mid", "zeta"}},
        {300, 0, true, false, {"alpha", "Cave", "Forest", "Lake", "Mid", "zeta"}},
        // the second story needs the main story's progress to reach its last level
        {450, 900, true, false, {"alpha", "Cave", "Forest", "Lake", "Mid", "Ruins", "zeta"}},
        {600, 0, true, true, {"alpha", "Beach", "Cave", "Forest", "Lake", "Mid", "Ruins", "Summit", "zeta"}},
        {600, 150, true, true,
         {"alpha", "Beach", "Cave", "Forest", "Harbor", "Lake", "Mid", "Ruins", "Summit", "zeta"}},
        {5000, 5000, true, true,
         {"alpha", "Beach", "Cave", "Forest", "Harbor", "Lake", "Mid", "Ruins", "Summit", "zeta"}},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "progress " << c.main << ", " << c.side);
        profile->story_progress[0] = c.main;
        profile->story_progress[1] = c.side;
        // The same list is updated for every case, so each call has to rebuild the unlocked list
        // instead of adding to it.
        qb_update_unlocked_level_list(list.get(), profile.get());
        EXPECT_EQ(list->story_unlocked[0], c.main_open);
        EXPECT_EQ(list->story_unlocked[1], c.side_open);
        EXPECT_EQ(unlocked_names(list.get()), c.unlocked);
    }
}

TEST_F(LevelList, TheUnlockFlagUnlocksEverything)
{
    write_story_tree();
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    qb_update_unlocked_level_list(list.get(), profile.get());
    EXPECT_EQ(list->story_unlocked[0], 1);
    EXPECT_EQ(list->story_unlocked[1], 1);
    std::vector<std::string> all = {"alpha", "Beach", "Cave", "Forest", "Harbor",
                                    "Lake",  "Mid",   "Ruins", "Summit", "zeta"};
    EXPECT_EQ(unlocked_names(list.get()), all);

    // and taking the flag away locks them again
    profile->flags &= ~QB_PROFILE_FLAG_UNLOCKED;
    // The flag is not remembered in the list: the update works from the profile each time. With no
    // progress, the three free levels and slot 0 of the main story remain, which makes 4.
    qb_update_unlocked_level_list(list.get(), profile.get());
    EXPECT_EQ(list->story_unlocked[1], 0);
    EXPECT_EQ(list->unlocked_count, 4);
}

TEST_F(LevelList, AnUnlockNameWithoutSuchAStoryLocks)
{
    write_level("a.ini", "Start", "index = 0\nslot = 0\nname = Main\n");
    write_level("b.ini", "Elsewhere", "index = 1\nslot = 0\nunlock_name = main\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    // Progress far above any need, so that the name alone can be what keeps the second level
    // locked.
    profile->story_progress[0] = profile->story_progress[1] = 10000;
    EXPECT_TRUE(_qb_level_unlocked(list.get(), 0, profile.get()));
    EXPECT_FALSE(_qb_level_unlocked(list.get(), 1, profile.get()));    // names match exactly
    // Indexes outside the list, here -1 and 2 with two entries, count as locked and read no entry.
    EXPECT_FALSE(_qb_level_unlocked(list.get(), -1, profile.get()));
    EXPECT_FALSE(_qb_level_unlocked(list.get(), 2, profile.get()));
}

// A story whose levels have no slot 0 has no first level and stays locked, even when
// everything is unlocked (it could not be started).
TEST_F(LevelList, AStoryWithoutAFirstLevelIsLocked)
{
    write_level("a.ini", "Start", "index = 0\nslot = 0\n");
    write_level("b.ini", "Middle", "index = 1\nslot = 1\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->story_count, 2);
    // 2 is the number of entries and so means "no first level", while last_level is still set to
    // the story's one entry. A last level therefore doesn't prove that the story can start.
    EXPECT_EQ(list->stories[1].first_level, 2);
    EXPECT_EQ(list->stories[1].last_level, 1);
    profile->story_progress[1] = 10000;
    qb_update_unlocked_level_list(list.get(), profile.get());
    EXPECT_EQ(list->story_unlocked[1], 0);
    EXPECT_FALSE(_qb_level_unlocked(list.get(), 1, profile.get()));
    profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    qb_update_unlocked_level_list(list.get(), profile.get());
    EXPECT_EQ(list->story_unlocked[0], 1);
    EXPECT_EQ(list->story_unlocked[1], 0);
    // The flag still lists both levels: it opens "Middle" as a level although its story stays
    // locked.
    EXPECT_EQ(list->unlocked_count, 2);
}

// A free level that names a story stays among the free levels: it neither breaks up
// the stories after it nor stretches its story.
TEST_F(LevelList, AFreeLevelWithAStoryIndexStaysFree)
{
    write_level("a.ini", "Main One", "index = 0\nslot = 0\n");
    write_level("b.ini", "Main Two", "index = 0\nslot = 1\n");
    write_level("c.ini", "Zed Side", "index = 1\nslot = 0\n");
    // Has an index but no slot, and the missing slot is what makes it free. Its name would sort
    // first, so its place at the end shows that free levels follow the stories.
    write_level("d.ini", "Aardvark", "index = 0\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> expected = {"Main One", "Main Two", "Zed Side", "Aardvark"};
    EXPECT_EQ(level_names(list.get()), expected);
    EXPECT_EQ(list->story_count, 2);
    EXPECT_EQ(list->stories[0].first_level, 0);
    EXPECT_EQ(list->stories[0].last_level, 1);
    EXPECT_EQ(list->stories[1].first_level, 2);
    EXPECT_EQ(list->stories[1].last_level, 2);
    // Entry 3 is open on a fresh profile, because a free level needs no progress in the story it
    // names.
    EXPECT_TRUE(_qb_level_unlocked(list.get(), 3, profile.get()));
}

// Levels outside the 16 stories neither count as stories nor reach a story record.
TEST_F(LevelList, StoryIndexesOutsideTheSixteenAreNoStories)
{
    write_level("a.ini", "Main", "index = 0\nslot = 0\n");
    write_level("b.ini", "Far", "index = 40\nslot = 0\nname = Far Story\n");
    write_level("c.ini", "Negative", "index = -3\nslot = 0\nname = Below\n");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->story_count, 1);
    // The only level of story 0 gives no story name, so any name found here would have leaked in
    // from index 40 or -3.
    for(int k = 0; k < 16; k++)
        EXPECT_EQ(list->stories[k].name, nullptr) << k;
    // The level with index -3 sorts ahead of story 0, so a story's first level need not be entry 0
    // even for the first story.
    EXPECT_EQ(list->stories[0].first_level, 1);
    qb_update_unlocked_level_list(list.get(), profile.get());
    // Slot 0 doesn't help levels whose index is outside 0 to 15: they stay in the list but are not
    // unlocked.
    EXPECT_EQ(unlocked_names(list.get()), std::vector<std::string>{"Main"});
}

// Levels that sort alike keep the order of the sorted directory scan.
TEST_F(LevelList, EqualKeysKeepTheScanOrder)
{
    write_level("b/one.ini", "Same", "index = 0\nslot = 0\n");
    write_level("a/two.ini", "Same 0", "index = 0\nslot = 0\n");
    write_level("d/three.ini", "twin");
    write_level("c/four.ini", "Twin");
    ListPtr list = catalog();
    ASSERT_NE(list, nullptr);
    // "Same 0" is in directory a and "Same" in b, with equal index and slot, so the scan order
    // decides. "Twin" and "twin" are equal without regard to case, and c comes before d.
    std::vector<std::string> expected = {"Same 0", "Same", "Twin", "twin"};
    EXPECT_EQ(level_names(list.get()), expected);
    profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    qb_update_unlocked_level_list(list.get(), profile.get());
    // The unlocked list sorts by name instead, so "Same" now precedes the longer "Same 0"; the
    // twins still tie and keep their order.
    std::vector<std::string> by_name = {"Same", "Same 0", "Twin", "twin"};
    EXPECT_EQ(unlocked_names(list.get()), by_name);
}

// Files added after the count are left out rather than overrunning the list.
TEST_F(LevelList, CataloguingStopsAtTheListsCapacity)
{
    write_story_tree();
    // Room for 3 where the tree has 10 levels, as if seven files had appeared after the count.
    ListPtr list(qb_create_level_list(3));
    ASSERT_NE(list, nullptr);
    // Running out of room still counts as success, so callers can't learn from the result that
    // levels were left out.
    EXPECT_EQ(qb_catalog_installed_levels(list.get()), 1);
    EXPECT_EQ(list->count, 3);
    profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    qb_update_unlocked_level_list(list.get(), profile.get());
    EXPECT_EQ(list->unlocked_count, 3);
}

TEST_F(LevelList, NoLevelsDirectoryGivesNoLevels)
{
    // rmdir removes only empty directories, which holds here because the test has written no level
    // yet.
    ASSERT_EQ(rmdir((root + "/data/levels").c_str()), 0);
    EXPECT_EQ(qb_count_installed_levels(), 0);
    // A capacity of 0 still gives a real list, so callers needn't treat "no levels" as a failed
    // creation.
    ListPtr list(qb_create_level_list(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(qb_catalog_installed_levels(list.get()), 1);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->story_count, 0);
    // With an empty list the update accepts a null profile.
    qb_update_unlocked_level_list(list.get(), nullptr);
    EXPECT_EQ(list->unlocked_count, 0);
    // Called directly because unique_ptr doesn't run its deleter on a null pointer, so ListPtr
    // would never reach this case.
    qb_destroy_level_list(nullptr);
}

}  // namespace
