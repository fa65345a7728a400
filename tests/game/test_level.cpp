// Level files written as small fixtures into a scratch data tree: every key with
// its default, the files that fail, the music lookups, names that leave the data
// directory, the resolution chosen by the resource scale, threaded loads that
// settle to the same level as plain ones, and the shipped level.
#include "game/instance.h"
#include "game/level.h"
#include "game/level_internal.h"
#include "game/level_list.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/async_loader_internal.h"
#include "support/image_tracking.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Runs during static initialisation, before any test starts. The && keeps the image addon from
// being initialised when the system install failed, and the null second argument registers no exit
// handler. SetUp asserts on the result, so a failed start shows up as a failed test.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

// The extension in the path picks the file format. A failed ASSERT leaves only this helper; the
// SetUp that called it runs on.
void save_image(const std::string &path, int w, int h)
{
    ALLEGRO_BITMAP *image = qb_fixture_image(w, h);
    ASSERT_TRUE(al_save_bitmap(path.c_str(), image));
    al_destroy_bitmap(image);
}

struct Entry
{
    // The list name is separate from the "name" key inside the file: load_text lists its level as
    // "Test", yet a file without that key is expected to load with a null name.
    std::string name; // level name in the list
    std::string file; // below data/levels
    // Empty text means set_entries writes no file, which is how a test lists a level that is not
    // on disk.
    std::string text; // the .ini
};

/* What a loaded level must hold; shapes as x, y, width, height, given w, given h. */
struct Expected
{
    const char *name;
    // Null and "" are different expectations here, since expect_text tells them apart: a left-out
    // name or music loads as null, a left-out artist or title as an empty string.
    const char *music;
    float color[4];
    float zoom, rotate, cx, cy, ox, oy;
    const char *artist, *music_artist, *music_title;
    std::vector<std::array<float, 6>> shapes;
    // Independent of the shapes: a level with "shapes = 0" and a bitmap holds no shapes but still
    // has its texture.
    bool texture;
};

// Each test runs inside a scratch data tree as the working directory, with a zeroed instance whose
// level list is the fixture's own. Tests write level text through set_entries or load_text,
// destroy every level they load, and TearDown then checks that the image resource count is back
// where it began.
class LevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        ASSERT_TRUE(qb_start_image_tracking());
        // Has to be read before any level is loaded, because TearDown compares the count with this
        // value.
        baseline = _r7f_resources;
        root = qb_scratch_dir() + "/level";
        // Parents come before children since mkdir makes one directory at a time; the empty string
        // makes the root itself. The result is ignored, so a directory that already exists is no
        // failure.
        for(const char *d : {"", "/data", "/data/levels", "/data/levels/sub", "/data/music"})
            mkdir((root + d).c_str(), 0700);
        // The sizes differ so that a wrong pick is visible: bg.png gives a centre of 4, 3 and
        // bg2.png one of 8, 6.
        save_image(root + "/data/levels/bg.png", 8, 6);
        save_image(root + "/data/levels/bg2.png", 16, 12);
        save_image(root + "/data/levels/shapes.png", 200, 100);
        // A real image that "../../outside.png" reaches from data/levels. Levels naming it must
        // therefore fail because of the path, not because the file is missing.
        save_image(root + "/outside.png", 4, 4);
        qb_write_file(root + "/data/levels/bg.ini",
                      "[Size 1.0]\nfilename = bg.png\n\n[Size 2.0]\nfilename = bg2.png\n");
        // The music tests compare paths only, so these files have to exist but need not hold
        // audio.
        for(const char *song : {"/data/music/song.ogg", "/data/levels/first.ogg", "/data/levels/twin1.ogg"})
            qb_write_file(root + song, "not really music");
        // The directory is saved before the change because level paths such as
        // data/levels/test.ini are relative and need the scratch root as working directory.
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        ASSERT_EQ(chdir(root.c_str()), 0);
        // Zeroed memory leaves every field not set below at null or 0, so a level load can use
        // only the scale and the list given here.
        instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
        instance->resource_scale = 1.0f;
        instance->level_list = &list;
    }
    void TearDown() override
    {
        // An empty list frees the strings and the array of the last one. The list itself is a
        // member of the fixture and is not freed with the instance.
        set_entries({});
        free(instance);
        // Goes back even when a test has changed directory itself, as the shipped level's test
        // does.
        EXPECT_EQ(chdir(saved_cwd), 0);
        EXPECT_EQ(_r7f_resources, baseline) << "an image outlived its level";
        qb_stop_image_tracking();
    }
    /* Writes the level files and makes them the instance's level list, in order. */
    void set_entries(const std::vector<Entry> &entries)
    {
        // The entries own their strings, so the old ones go before the array that points to them.
        for(int i = 0; i < list.count; i++)
        {
            free(list.entries[i].path);
            free(list.entries[i].level_name);
        }
        free(list.entries);
        // Cleared so that an empty list ends with a null array and a count of 0, and a second call
        // frees nothing twice.
        list.entries = nullptr;
        if(!entries.empty())
            list.entries = static_cast<QB_LEVEL_ENTRY *>(calloc(entries.size(), sizeof(QB_LEVEL_ENTRY)));
        list.count = list.capacity = static_cast<int>(entries.size());
        for(size_t i = 0; i < entries.size(); i++)
        {
            std::string path = "data/levels/" + entries[i].file;
            if(!entries[i].text.empty())
                qb_write_file(path, entries[i].text);
            // Copies from strdup, because the next call releases them with free.
            list.entries[i].path = strdup(path.c_str());
            list.entries[i].level_name = strdup(entries[i].name.c_str());
        }
    }
    /* One level file as entry 0. */
    QB_LEVEL *load_text(const std::string &text, int flags = 0)
    {
        // Each call rewrites the same test.ini and replaces the whole list. The caller owns the
        // level returned and must destroy it; null means the load was refused.
        set_entries({{"Test", "test.ini", text}});
        return qb_load_level(0, flags, instance);
    }
    /* Runs the per-tick update until every threaded load has been collected. */
    bool settle(QB_LEVEL *level)
    {
        // The update sits inside the polled condition because finished loads are collected by
        // qb_update_level, on the calling thread. Waiting without it would never see the level
        // become loaded. False means the time ran out first.
        return qb_poll_until(qb_test_seconds(10.0), [&] {
            qb_update_level(level);
            return qb_level_loaded(level);
        }, 1);
    }
    QB_INSTANCE *instance = nullptr;
    QB_LEVEL_LIST list = {};
    std::string root;
    char saved_cwd[4096];
    int baseline = 0;
};

void expect_text(const char *actual, const char *expected)
{
    // The null case is split off so that an expected null is met by a null pointer alone and not
    // by an empty string.
    if(!expected)
        EXPECT_EQ(actual, nullptr);
    else
    {
        ASSERT_NE(actual, nullptr);
        EXPECT_STREQ(actual, expected);
    }
}

// Compares a freshly loaded level, so depth, angle and shape_placed must still be at their
// starting values whatever the file says.
void expect_level(const QB_LEVEL *level, const Expected &e)
{
    expect_text(level->name, e.name);
    expect_text(level->music_path, e.music);
    EXPECT_FLOAT_EQ(level->color.r, e.color[0]);
    EXPECT_FLOAT_EQ(level->color.g, e.color[1]);
    EXPECT_FLOAT_EQ(level->color.b, e.color[2]);
    EXPECT_FLOAT_EQ(level->color.a, e.color[3]);
    EXPECT_FLOAT_EQ(level->zoom, e.zoom);
    EXPECT_FLOAT_EQ(level->rotate, e.rotate);
    EXPECT_FLOAT_EQ(level->depth, 0.0f);
    EXPECT_FLOAT_EQ(level->angle, 0.0f);
    EXPECT_FLOAT_EQ(level->cx, e.cx);
    EXPECT_FLOAT_EQ(level->cy, e.cy);
    EXPECT_FLOAT_EQ(level->ox, e.ox);
    EXPECT_FLOAT_EQ(level->oy, e.oy);
    expect_text(level->artist, e.artist);
    expect_text(level->music_artist, e.music_artist);
    expect_text(level->music_title, e.music_title);
    EXPECT_NE(level->background, nullptr);
    EXPECT_EQ(level->shape_texture != nullptr, e.texture);
    EXPECT_FALSE(level->shape_placed);
    // An ASSERT, because the loop below indexes the level's shapes by the expected count.
    ASSERT_EQ(level->shape_count, static_cast<int>(e.shapes.size()));
    for(size_t i = 0; i < e.shapes.size(); i++)
    {
        const QB_LEVEL_SHAPE &s = level->shape[i];
        std::array<float, 6> got = {s.x, s.y, s.width, s.height, s.given_width, s.given_height};
        // Exact float equality is fine here: the expected values, such as 1.5 times 2 = 3, have
        // exact binary forms.
        EXPECT_EQ(got, e.shapes[i]) << "shape " << i;
    }
}

// The texture is 200 x 100 and the target size 100 x 50, so one file unit is 2 texture pixels: x =
// 10 and w = 40 become 20 and 80, while given_width stays 40. Shape 1 gives only x, so its other
// values are 0.
const char *FULL_LEVEL = "[Level Data]\n"
                         "name = Full\n"
                         "music = data/music/song.ogg\n"
                         "bg = bg.ini\n"
                         "color_r = 0.25\ncolor_g = 0.5\ncolor_b = 0.75\ncolor_a = 0.5\n"
                         "zoom = 0.5\nrotate = -0.25\n"
                         "cx = 10\ncy = 20\nox = 100\noy = 50\n"
                         "artist = Painter\nmusic artist = Player\nmusic title = Tune\n"
                         "shapes = 3\n"
                         "bitmap = shapes.png\n"
                         "target_width = 100\ntarget_height = 50\n"
                         "[shape 0]\nx = 10\ny = 5\nw = 40\nh = 20\n"
                         "[shape 1]\nx = 50\n"
                         "[shape 2]\nx = 1.5\ny = 2.5\nw = 3\nh = 4\n";

/* Shapes of FULL_LEVEL on its 200 x 100 texture: file units times 2. */
const std::vector<std::array<float, 6>> FULL_SHAPES = {
    {20, 10, 80, 40, 40, 20},
    {100, 0, 0, 0, 0, 0},
    {3, 5, 6, 8, 3, 4},
};

/* Rectangles in the texture's own size, with the rest of the level at its defaults
   and the centre taken from the 8 x 6 background. */
const char *PLAIN_SHAPES_LEVEL = "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = shapes.png\n"
                                 "[shape 0]\nx = 7\ny = 8\nw = 90\nh = 60\n";

} // namespace

TEST_F(LevelTest, EveryKeyIsReadOrTakesItsDefault)
{
    // With no centre given, cx and cy are half the 8 x 6 background: 4 and 3. Giving only cy
    // leaves cx at 4. Target sizes of 0 and -5 count as not given, so x = 7 stays 7. A finite tint
    // is clamped, 1e30 to 1 and -2147483648 to 0, while a zoom of 16384 is kept as written.
    struct
    {
        const char *label;
        const char *text;
        Expected expected;
    } cases[] = {
        {"defaults", "[Level Data]\nbg = bg.ini\n",
         {nullptr, nullptr, {0, 0, 0, 1}, 0, 0, 4, 3, 427, 240, "", "", "", {}, false}},
        {"every key", FULL_LEVEL,
         {"Full", "data/music/song.ogg", {0.25f, 0.5f, 0.75f, 0.5f}, 0.5f, -0.25f, 10, 20, 100, 50, "Painter",
          "Player", "Tune", FULL_SHAPES, true}},
        {"shapes in texture units", "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = shapes.png\n"
                                    "[shape 0]\nx = 7\ny = 8\nw = 90\nh = 60\n",
         {nullptr, nullptr, {0, 0, 0, 1}, 0, 0, 4, 3, 427, 240, "", "", "", {{7, 8, 90, 60, 90, 60}}, true}},
        {"unusable target sizes", "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = shapes.png\n"
                                  "target_width = 0\ntarget_height = -5\n[shape 0]\nx = 7\nw = 90\n",
         {nullptr, nullptr, {0, 0, 0, 1}, 0, 0, 4, 3, 427, 240, "", "", "", {{7, 0, 90, 0, 90, 0}}, true}},
        {"one centre given", "[Level Data]\nbg = bg.ini\ncy = -3\n",
         {nullptr, nullptr, {0, 0, 0, 1}, 0, 0, 4, -3, 427, 240, "", "", "", {}, false}},
        {"no shapes", "[Level Data]\nbg = bg.ini\nshapes = 0\nbitmap = shapes.png\n",
         {nullptr, nullptr, {0, 0, 0, 1}, 0, 0, 4, 3, 427, 240, "", "", "", {}, true}},
        {"tint beyond 0 to 1", "[Level Data]\nbg = bg.ini\ncolor_r = 1e30\ncolor_g = -2147483648\ncolor_b = 0.5\n"
                               "color_a = 99999999999999\nzoom = 16384\nrotate = -16384\n",
         {nullptr, nullptr, {1, 0, 0.5f, 1}, 16384, -16384, 4, 3, 427, 240, "", "", "", {}, false}},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        // Captured around the load alone: a valid level must print nothing, and the capture has to
        // end before the next case starts another.
        testing::internal::CaptureStdout();
        QB_LEVEL *level = load_text(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(level, nullptr);
        expect_level(level, c.expected);
        EXPECT_EQ(level->level_index, 0);
        qb_destroy_level(level);
    }
}

TEST_F(LevelTest, SixteenShapesAreTheMostALevelHolds)
{
    // Seventeen sections are written but 16 shapes asked for, so [shape 16] must be left unread.
    // Each x equals its section number, which shows that the last slot holds [shape 15].
    std::string text = "[Level Data]\nbg = bg.ini\nbitmap = shapes.png\nshapes = 16\n";
    for(int i = 0; i < 17; i++)
        text += "[shape " + std::to_string(i) + "]\nx = " + std::to_string(i) + "\n";
    QB_LEVEL *level = load_text(text);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->shape_count, 16);
    EXPECT_FLOAT_EQ(level->shape[15].x, 15);
    qb_destroy_level(level);
}

TEST_F(LevelTest, BrokenLevelsLoadAsNone)
{
    // Three kinds of failure end in null. A background that is missing or out of bounds fails
    // silently, a bad shape count or bitmap prints "no shapes", and an unusable number prints the
    // file, section, key and text as written. Unlike an oversized tint, which is clamped, a tint
    // of nan is refused.
    struct
    {
        const char *label;
        const char *text;
        const char *output;
    } cases[] = {
        {"no bg", "[Level Data]\nname = Bare\n", ""},
        {"bg missing", "[Level Data]\nbg = nowhere.png\n", ""},
        {"bg outside data", "[Level Data]\nbg = ../../outside.png\n", ""},
        {"bg absolute", "[Level Data]\nbg = /etc/passwd\n", ""},
        {"shapes above 16", "[Level Data]\nbg = bg.ini\nbitmap = shapes.png\nshapes = 17\n", "no shapes\n"},
        {"shapes negative", "[Level Data]\nbg = bg.ini\nbitmap = shapes.png\nshapes = -1\n", "no shapes\n"},
        {"shapes without bitmap", "[Level Data]\nbg = bg.ini\nshapes = 2\n", "no shapes\n"},
        {"bitmap missing", "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = nowhere.png\n", "no shapes\n"},
        {"bitmap outside data", "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = ../../outside.png\n", "no shapes\n"},
        {"bitmap absolute", "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = /tmp/x.png\n", "no shapes\n"},
        {"tint not finite", "[Level Data]\nbg = bg.ini\ncolor_b = nan\n",
         "Refused damaged level file data/levels/test.ini: [Level Data] color_b = nan\n"},
        {"zoom beyond any step", "[Level Data]\nbg = bg.ini\nzoom = 99999999999999\n",
         "Refused damaged level file data/levels/test.ini: [Level Data] zoom = 99999999999999\n"},
        {"origin not finite", "[Level Data]\nbg = bg.ini\noy = -inf\n",
         "Refused damaged level file data/levels/test.ini: [Level Data] oy = -inf\n"},
        {"shape width not finite", "[Level Data]\nbg = bg.ini\nbitmap = shapes.png\nshapes = 2\n[shape 1]\nw = nan\n",
         "Refused damaged level file data/levels/test.ini: [shape 1] w = nan\n"},
        {"shape beyond any texture", "[Level Data]\nbg = bg.ini\nbitmap = shapes.png\nshapes = 1\n[shape 0]\nh = 1e30\n",
         "Refused damaged level file data/levels/test.ini: [shape 0] h = 1e30\n"},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        testing::internal::CaptureStdout();
        QB_LEVEL *level = load_text(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(level, nullptr);
        // Normally given null, which it accepts; it matters when a level loads against
        // expectation, so that its images do not also upset the count in TearDown.
        qb_destroy_level(level);
    }
}

TEST_F(LevelTest, OnlyListedLevelsThatCanBeReadLoad)
{
    // "Gone" has no text, so its file is never written, and the valid indexes are 0 and 1.
    set_entries({{"Gone", "gone.ini", ""}, {"Here", "here.ini", "[Level Data]\nbg = bg.ini\n"}});
    EXPECT_EQ(qb_load_level(0, 0, instance), nullptr); // no such file
    // Just below the list, just past its end (the count is 2) and far beyond it.
    for(int index : {-1, 2, 1000})
        EXPECT_EQ(qb_load_level(index, 0, instance), nullptr) << index;
    QB_LEVEL *level = qb_load_level(1, 0, instance);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->level_index, 1);
    qb_destroy_level(level);
    // A missing list and a missing instance both give null instead of being read through.
    instance->level_list = nullptr;
    EXPECT_EQ(qb_load_level(0, 0, instance), nullptr);
    EXPECT_EQ(qb_load_level(0, 0, nullptr), nullptr);
    instance->level_list = &list;
    qb_destroy_level(nullptr);
}

TEST_F(LevelTest, MusicComesFromBesideTheFileOrFromANamedLevel)
{
    // At 300 characters this is longer than the 255 that common file systems allow in one name, so
    // no such file can exist.
    std::string long_name(300, 'm');
    set_entries({
        {"First", "first.ini", "[Level Data]\nmusic = first.ogg\n"},
        {"Twin", "twin1.ini", "[Level Data]\nmusic = twin1.ogg\n"},
        {"Twin", "sub/twin2.ini", "[Level Data]\nmusic = twin2.ogg\n"}, // not there: unchecked by name
        {"twin", "lower.ini", "[Level Data]\nmusic = first.ogg\n"},
        {"Colon", "colon.ini", "[Level Data]\nmusic = :Twin\n"},
        {"Missing", "missing.ini", "[Level Data]\nmusic = gone.ogg\n"},
        {"Silent", "silent.ini", "[Level Data]\nname = Silent\n"},
        {"Nobody", "nobody.ini", "[Level Data]\nmusic = :Nobody\n"},
        {"Outside", "outside.ini", "[Level Data]\nmusic = ../../outside.png\n"},
        {"Long", "long.ini", "[Level Data]\nmusic = " + long_name + "\n"},
        {"Data", "sub/data.ini", "[Level Data]\nmusic = data/music/song.ogg\n"},
    });
    // One result per entry above, in the same order. A named file that is missing, outside data or
    // too long falls back to first.ogg, the music of the first entry. No music key, or a ":name"
    // that matches no level, gives null with no fallback.
    const char *expected[] = {
        "data/levels/first.ogg",     "data/levels/twin1.ogg", "data/levels/first.ogg",     "data/levels/first.ogg",
        "data/levels/sub/twin2.ogg", "data/levels/first.ogg", nullptr,                     nullptr,
        "data/levels/first.ogg",     "data/levels/first.ogg", "data/music/song.ogg",
    };
    for(int i = 0; i < list.count; i++)
    {
        SCOPED_TRACE(list.entries[i].path);
        // The flag stops the load at the music, so the name stays null even for "Silent", whose
        // file has one.
        QB_LEVEL *level = qb_load_level(i, QB_LEVEL_LOAD_MUSIC_ONLY, instance);
        ASSERT_NE(level, nullptr); // no "bg" needed for the music alone
        expect_text(level->music_path, expected[i]);
        EXPECT_EQ(level->name, nullptr);
        EXPECT_EQ(level->background, nullptr);
        qb_destroy_level(level);
    }
    // Of the two entries named "Twin" the later one wins, and "twin" does not match because case
    // counts. The path comes back although twin2.ogg does not exist, whereas loading that entry
    // itself falls back to first.ogg. The returned string belongs to the caller.
    char *music = _qb_get_music_path_by_level_name("Twin", instance);
    expect_text(music, "data/levels/sub/twin2.ogg");
    free(music);
    EXPECT_EQ(_qb_get_music_path_by_level_name("Silent", instance), nullptr);
    EXPECT_EQ(_qb_get_music_path_by_level_name(nullptr, instance), nullptr);
}

TEST_F(LevelTest, NamesInsideALevelResolveAndStayInsideData)
{
    // Names are taken from the data file's directory, except those starting with "data/", which
    // count from the root. A "#" part is carried over but cannot stand alone. Even "../x.png",
    // which would land inside data at data/x.png, is refused.
    struct
    {
        const char *data_file, *name, *expected;
    } cases[] = {
        {"data/levels/a.ini", "bg.ini", "data/levels/bg.ini"},
        {"data/levels/a.ini", "sub/bg.ini#Size 1.0", "data/levels/sub/bg.ini#Size 1.0"},
        {"data/levels/a.ini", "data/music/x.ogg", "data/music/x.ogg"},
        {"data/levels/a.ini", "../../x.png", nullptr},
        {"data/levels/a.ini", "../x.png", nullptr},
        {"data/levels/a.ini", "/etc/passwd", nullptr},
        {"data/levels/a.ini", "data/../../x.png", nullptr},
        {"data/levels/a.ini", "#Size 1.0", nullptr},
        {"data/levels/a.ini", "", nullptr},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        char out[256];
        bool ok = qb_resolve_data_file_name(c.data_file, c.name, out, sizeof(out));
        EXPECT_EQ(ok, c.expected != nullptr);
        if(ok && c.expected)
        {
            EXPECT_STREQ(out, c.expected);
        }
    }
    // "data/levels/" alone fills 12 bytes before any terminator, so the result cannot fit. The
    // call must report failure, not hand back a cut path.
    char small[12];
    EXPECT_FALSE(qb_resolve_data_file_name("data/levels/a.ini", "bg.ini#Size 1.0", small, sizeof(small)));
}

TEST_F(LevelTest, TheResourceScalePicksTheBackgroundResolutionInAnyLocale)
{
    const char *saved = setlocale(LC_NUMERIC, nullptr);
    // Copied, since a later setlocale call may overwrite the string the query returned.
    std::string saved_locale = saved ? saved : "C";
    // Null when the locale is not installed; the load below then still runs in the current locale.
    // With a decimal comma, a locale-bound parser would stop at the point and read 0.5 as 0.
    bool comma = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    instance->resource_scale = 2.0f;
    QB_LEVEL *level = load_text("[Level Data]\nbg = bg.ini\ncolor_g = 0.5\n");
    // Restored before the first ASSERT, so a failure cannot leave the comma locale to later tests.
    setlocale(LC_NUMERIC, saved_locale.c_str());
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->cx, 8); // bg2.png is 16 x 12
    EXPECT_FLOAT_EQ(level->cy, 6);
    EXPECT_FLOAT_EQ(level->color.g, 0.5f);
    qb_destroy_level(level);
    // Skipped only at the end, after the checks on the scale have run.
    if(!comma)
        GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST_F(LevelTest, AThreadedLoadSettlesToTheSameLevelAsAPlainOne)
{
    // Gives a target width and no target height, a mix the other two texts lack.
    const char *variant = "[Level Data]\nbg = bg.ini\nshapes = 1\nbitmap = shapes.png\n"
                          "target_width = 50\n[shape 0]\nx = 7\ny = 8\nw = 20\nh = 30\n";
    for(const char *text : {FULL_LEVEL, PLAIN_SHAPES_LEVEL, variant})
    {
        SCOPED_TRACE(text);
        QB_LEVEL *plain = load_text(text);
        // Loads entry 0 again without touching the list, so both levels come from the same file.
        QB_LEVEL *threaded = qb_load_level(0, QB_LEVEL_LOAD_ASYNC, instance);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(threaded, nullptr);
        ASSERT_TRUE(settle(threaded));
        // The scaling must happen once: a second pass over FULL_LEVEL would turn the first shape's
        // x from 20 into 40.
        qb_update_level(threaded); // further updates change nothing
        EXPECT_FLOAT_EQ(threaded->cx, plain->cx);
        EXPECT_FLOAT_EQ(threaded->cy, plain->cy);
        ASSERT_EQ(threaded->shape_count, plain->shape_count);
        // Comparing bytes covers every member of the shape, including those expect_level does not
        // look at.
        for(int i = 0; i < plain->shape_count; i++)
            EXPECT_EQ(memcmp(&threaded->shape[i], &plain->shape[i], sizeof(QB_LEVEL_SHAPE)), 0) << "shape " << i;
        EXPECT_EQ(al_get_bitmap_width(threaded->shape_texture->bitmap), 200);
        EXPECT_FLOAT_EQ(threaded->background->data->frame[0]->width, 8);
        qb_destroy_level(plain);
        qb_destroy_level(threaded);
    }
}

/* Workers held at a gate, as a slow disk would hold them. */
static std::atomic<bool> gate_open{false};
// Filled before the thread that reads it is created. There is one slot, so workers held at the
// same gate all run the procedure stored last.
static void *(*gated_proc)(ALLEGRO_THREAD *, void *) = nullptr;

// Waits for the gate, then runs the real worker with its arguments unchanged. After the limit it
// goes on regardless, so a thread held by a failed test still finishes.
static void *gated_worker(ALLEGRO_THREAD *thread, void *arg)
{
    qb_poll_until(qb_test_seconds(60.0), [] { return gate_open.load(); }, 1); // a failed test opens no gate
    return gated_proc(thread, arg);
}

TEST_F(LevelTest, AThreadedCentreIsUnknownUntilTheBackgroundArrives)
{
    R7F_THREAD_CREATE_PROC saved = _r7f_object_loader_create_thread;
    // The gate is static and keeps its value between tests, so it is closed again here.
    gate_open = false;
    // The hook is a plain function pointer, so the lambda can capture nothing and hands the real
    // procedure over through gated_proc.
    _r7f_object_loader_create_thread = [](void *(*proc)(ALLEGRO_THREAD *, void *), void *arg) {
        gated_proc = proc;
        return al_create_thread(gated_worker, arg);
    };
    QB_LEVEL *level = load_text(PLAIN_SHAPES_LEVEL, QB_LEVEL_LOAD_ASYNC);
    // Put back before any ASSERT can leave the test. Threads made during the load stay gated,
    // later ones are not.
    _r7f_object_loader_create_thread = saved;
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->cx, QB_LEVEL_UNKNOWN_CENTRE);
    EXPECT_FLOAT_EQ(level->cy, QB_LEVEL_UNKNOWN_CENTRE);
    // Updates with the gate shut must neither report the level as loaded nor make up a centre.
    for(int tick = 0; tick < 3; tick++)
        qb_update_level(level);
    EXPECT_FALSE(qb_level_loaded(level));
    EXPECT_FLOAT_EQ(level->cx, QB_LEVEL_UNKNOWN_CENTRE);
    // The shapes wait as well, because their scale depends on the size of a texture that has not
    // arrived.
    EXPECT_TRUE(level->shapes_pending);
    gate_open = true;
    ASSERT_TRUE(settle(level));
    EXPECT_FLOAT_EQ(level->cx, 4);
    EXPECT_FLOAT_EQ(level->cy, 3);
    EXPECT_FLOAT_EQ(level->shape[0].width, 90);
    qb_destroy_level(level);
}

TEST_F(LevelTest, AThreadedTextureThatNeverArrivesLeavesNoShapes)
{
    // A plain load refuses this level, as BrokenLevelsLoadAsNone shows. A threaded one returns
    // before the bitmap is known to be missing, so the level survives and its shape count drops
    // from 2 to 0 once it settles.
    QB_LEVEL *level = load_text("[Level Data]\nbg = bg.ini\nshapes = 2\nbitmap = nowhere.png\n", QB_LEVEL_LOAD_ASYNC);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(settle(level));
    EXPECT_EQ(level->shape_count, 0);
    EXPECT_FLOAT_EQ(level->cx, 4);
    qb_destroy_level(level);
}

TEST_F(LevelTest, ALevelDestroyedWhileLoadingLeavesNothingBehind)
{
    // No update runs before the destroy, so neither the background nor the texture has been
    // collected by then.
    QB_LEVEL *level = load_text(FULL_LEVEL, QB_LEVEL_LOAD_ASYNC);
    ASSERT_NE(level, nullptr);
    qb_destroy_level(level); // the leak checker and the entry count in TearDown tell
}

TEST_F(LevelTest, PlayingMusicOfLevelsWithAndWithoutMusicIsSafe)
{
    QB_LEVEL *level = load_text(FULL_LEVEL);
    ASSERT_NE(level, nullptr);
    // The path leads to song.ogg, which holds plain text, so this also covers music that exists
    // but cannot be decoded.
    qb_play_level_music(level, instance);
    qb_play_level_music(nullptr, instance);
    qb_play_level_music(level, nullptr);
    qb_destroy_level(level);
    EXPECT_EQ(qb_get_level_slot(5), 1);
    EXPECT_EQ(qb_get_level_slot(6), 0);
}

TEST_F(LevelTest, TheShippedLevelLoads)
{
    // The shipped data lies below the build directory, and level paths are relative to the working
    // directory.
    ASSERT_EQ(chdir(qb_build_dir().c_str()), 0);
    struct stat info;
    if(stat("data/levels/free/meadow.ini", &info) != 0)
        GTEST_SKIP() << "no assembled data directory";
    free(list.entries);
    // Allocated the way set_entries does it, with the count set to match, so that TearDown can
    // free the entry and its strings.
    list.entries = static_cast<QB_LEVEL_ENTRY *>(calloc(1, sizeof(QB_LEVEL_ENTRY)));
    list.entries[0].path = strdup("data/levels/free/meadow.ini");
    list.entries[0].level_name = strdup("Meadow");
    list.count = 1;
    for(int flags : {0, QB_LEVEL_LOAD_ASYNC})
    {
        SCOPED_TRACE(flags);
        QB_LEVEL *level = qb_load_level(0, flags, instance);
        ASSERT_NE(level, nullptr);
        // Used for the plain load too, which must also count as loaded.
        ASSERT_TRUE(settle(level));
        expect_text(level->name, "Meadow");
        expect_text(level->music_path, "data/music/theme.ogg");
        EXPECT_FLOAT_EQ(level->cx, 427);
        EXPECT_FLOAT_EQ(level->cy, 240);
        ASSERT_GE(level->shape_count, 1);
        ASSERT_LE(level->shape_count, 16);
        for(int i = 0; i < level->shape_count; i++)
        {
            // A section that leaves out w or h loads with a size of 0, as [shape 1] of FULL_LEVEL
            // does, so this catches shipped shapes with a missing size.
            EXPECT_GT(level->shape[i].width, 0) << "shape " << i;
            EXPECT_GT(level->shape[i].height, 0) << "shape " << i;
        }
        qb_destroy_level(level);
    }
}
