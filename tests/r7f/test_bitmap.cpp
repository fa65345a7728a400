// Bitmap records on memory bitmaps: padding, .ini descriptions, threaded loads and
// their adoption, PNG blobs, created and wrapped records, resizing and drawing at
// depth through a view. One test draws on a real display's back buffer and skips
// itself when there is none.
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/view.h"
#include "r7f/async_loader_internal.h"
#include "support/test_env.h"
#include "support/memory_target.h"
#include "support/suite_display.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

/* No uninstall at exit: the GL driver stays loaded, so the leak checker can still
   name the driver's own allocations. */
const bool allegro_ready =
    al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon() && al_init_primitives_addon();

typedef QB_RGBA Rgba;

Rgba pixel(ALLEGRO_BITMAP *bitmap, int x, int y)
{
    return qb_pixel(bitmap, x, y);
}

// Colours depend only on the position, so a test can work out the expected pixel of a saved,
// padded or moved fixture without keeping the image.
ALLEGRO_COLOR fixture_color(int x, int y)
{
    return qb_fixture_color(x, y);
}

ALLEGRO_BITMAP *make_image(int w, int h)
{
    return qb_fixture_image(w, h);
}

// The target size is the drawn size without padding, and the scale is that size divided by the
// image's size before padding. An 8 x 6 image with a 4 x 3 target has the scale 0.5 both ways.
void expect_geometry(const R7F_BITMAP *bitmap, float tw, float th, float sx, float sy)
{
    EXPECT_FLOAT_EQ(bitmap->target_width, tw);
    EXPECT_FLOAT_EQ(bitmap->target_height, th);
    EXPECT_FLOAT_EQ(bitmap->scale_x, sx);
    EXPECT_FLOAT_EQ(bitmap->scale_y, sy);
}

// Made with the new-bitmap flags in force, so the same helper gives memory or video bitmaps. The
// caller's target bitmap is put back afterwards.
ALLEGRO_BITMAP *solid_image(int w, int h, ALLEGRO_COLOR color)
{
    ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    al_clear_to_color(color);
    al_restore_state(&state);
    return image;
}

// A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
// without the file.
void save_image(const std::string &path, int w, int h)
{
    ALLEGRO_BITMAP *image = make_image(w, h);
    ASSERT_TRUE(al_save_bitmap(path.c_str(), image));
    al_destroy_bitmap(image);
}

/* Two covers say the same of their pictures, field by field. */
bool same_cover(const R7F_BITMAP_COVER &a, const R7F_BITMAP_COVER &b)
{
    // Members are compared one at a time because a memcmp of the whole struct would also compare
    // padding bytes, whose values are not defined.
    return a.known == b.known && a.opaque == b.opaque && a.first_row == b.first_row && a.last_row == b.last_row &&
           a.width == b.width && a.height == b.height && a.cell_width == b.cell_width &&
           a.cell_height == b.cell_height && a.columns == b.columns && a.rows == b.rows &&
           memcmp(a.near_ink, b.near_ink, sizeof(a.near_ink)) == 0;
}

bool same_pixels(ALLEGRO_BITMAP *a, ALLEGRO_BITMAP *b)
{
    // The sizes are compared first, so the loops below never read outside the smaller image.
    if(al_get_bitmap_width(a) != al_get_bitmap_width(b) || al_get_bitmap_height(a) != al_get_bitmap_height(b))
        return false;
    for(int y = 0; y < al_get_bitmap_height(a); y++)
        for(int x = 0; x < al_get_bitmap_width(a); x++)
            if(pixel(a, x, y) != pixel(b, x, y))
                return false;
    return true;
}

// The unnamed part at the top applies when no section is asked for. [Bitmap] supplies values a
// named section lacks, but it has no filename here, so [Nothing] cannot load even though the top
// part names a file.
const char *DESCRIPTION = "filename = img4x3.png\n"
                          "target_height = 7\n"
                          "\n"
                          "[Bitmap]\n"
                          "target_width = 100\n"
                          "\n"
                          "[Size 1.0]\n"
                          "filename = img4x3.png\n"
                          "\n"
                          "[Size 2.0]\n"
                          "filename = img8x6.png\n"
                          "target_width = 4\n"
                          "target_height = 3\n"
                          "\n"
                          "[Half]\n"
                          "filename = img4x3.png\n"
                          "target_width = 2.5\n"
                          "\n"
                          "[Nothing]\n"
                          "\n"
                          "[Escape]\n"
                          "filename = ../img4x3.png\n"
                          "\n"
                          "[Absolute]\n"
                          "filename = /etc/img4x3.png\n";

class BitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        // Memory bitmaps by default, so these tests run without a display. The display tests set
        // other flags after this.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        r7f_color_white = al_map_rgb_f(1, 1, 1);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        ASSERT_TRUE(_r7f_init_bitmap_system());
        // Counted after the bitmap system has started, so entries that belong to the system itself
        // do not look like leaked records in TearDown.
        baseline = _r7f_resources;
        dir = qb_scratch_dir() + "/bitmap";
        mkdir(dir.c_str(), 0700);
        save_image(dir + "/img4x3.png", 4, 3);
        save_image(dir + "/img8x6.png", 8, 6);
        qb_write_file(dir + "/desc.ini", DESCRIPTION);
        // The data path is a global that the code under test reads. TearDown frees it and sets it
        // back to null, so the next test does not see a freed path.
        r7f_data_path = al_create_path_for_directory(dir.c_str());
    }
    void TearDown() override
    {
        // Checked while the bitmap system is still running, so its own entries are still part of
        // the count, just as they were when the baseline was taken.
        EXPECT_EQ(_r7f_resources, baseline) << "a resource entry outlived its record";
        _r7f_exit_bitmap_system();
        _r7f_uninitialize_resource_manager();
        al_destroy_path(r7f_data_path);
        r7f_data_path = nullptr;
    }
    std::string path(const char *name) const
    {
        return dir + "/" + name;
    }
    R7F_BITMAP *load(const std::string &name, int flags, bool threaded = false)
    {
        return r7f_load_bitmap(name.c_str(), flags, threaded);
    }
    /* Waits for a threaded load to finish, then collects it. */
    bool finish(R7F_BITMAP *bitmap)
    {
        // Only waits until the worker is done. The image moves into the record in the call below,
        // on this thread.
        qb_poll_until(qb_test_seconds(5), [&] { return r7f_object_ready(bitmap->loader); }, 1);
        // This is also true for a load that is still running, so callers expecting success check
        // the size of the image as well as the result.
        return r7f_update_bitmap(bitmap);
    }
    int baseline = 0;
    std::string dir;
};

} // namespace

/* ---- padding ------------------------------------------------------------- */

struct PadCase
{
    // One bit per side: 1 left, 2 right, 4 top, 8 bottom. The fields after it give the pixels each
    // side gains.
    int flags;
    int l, r, t, b;
};

TEST_F(BitmapTest, PaddingAddsOneTransparentPixelPerFlaggedSide)
{
    const PadCase cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 0, 1, 0, 0}, {4, 0, 0, 1, 0},
                             {8, 0, 0, 0, 1}, {5, 1, 0, 1, 0}, {15, 1, 1, 1, 1}};
    for(const PadCase &c : cases)
    {
        SCOPED_TRACE(c.flags);
        R7F_BITMAP *bitmap = load(path("img4x3.png"), c.flags);
        ASSERT_NE(bitmap, nullptr);
        ALLEGRO_BITMAP *image = bitmap->bitmap;
        // With flags 5, left and top, the 4 x 3 file becomes 5 x 4.
        int w = 4 + c.l + c.r, h = 3 + c.t + c.b;
        ASSERT_EQ(al_get_bitmap_width(image), w);
        ASSERT_EQ(al_get_bitmap_height(image), h);
        for(int y = 0; y < h; y++)
        {
            for(int x = 0; x < w; x++)
            {
                // The right and bottom borders are measured from the far edge, so the test of each
                // side is right whether or not the others are padded.
                bool border = x < c.l || x >= w - c.r || y < c.t || y >= h - c.b;
                Rgba expected = {0, 0, 0, 0};
                if(!border)
                {
                    unsigned char r, g, bl, a;
                    // Taking off the left and top padding turns the position back into one of the
                    // file, so the image must have moved without changing.
                    al_unmap_rgba(fixture_color(x - c.l, y - c.t), &r, &g, &bl, &a);
                    expected = {r, g, bl, a};
                }
                EXPECT_EQ(pixel(image, x, y), expected) << x << "," << y;
            }
        }
        // Padding changes the pixel size but not the drawn size: the target stays 4 x 3 and the
        // scale 1, and the sides are kept apart as scaled padding.
        expect_geometry(bitmap, 4, 3, 1, 1);
        EXPECT_FLOAT_EQ(bitmap->scaled_left, c.l);
        EXPECT_FLOAT_EQ(bitmap->scaled_right, c.r);
        EXPECT_FLOAT_EQ(bitmap->scaled_top, c.t);
        EXPECT_FLOAT_EQ(bitmap->scaled_bottom, c.b);
        r7f_destroy_bitmap(bitmap);
    }
}

TEST_F(BitmapTest, WidthAndHeightCountTheFlaggedSidesOnTopOfTheImage)
{
    R7F_BITMAP *bitmap = load(path("img4x3.png"), R7F_BITMAP_PAD_LEFT | R7F_BITMAP_PAD_RIGHT);
    ASSERT_NE(bitmap, nullptr);
    // The image is already 4 + 2 = 6 pixels wide after padding, and r7f_get_bitmap_width adds the
    // two flagged sides once more, giving 8. The height has no flagged side and stays 3.
    EXPECT_EQ(r7f_get_bitmap_width(bitmap), 6 + 2);
    EXPECT_EQ(r7f_get_bitmap_height(bitmap), 3);
    r7f_destroy_bitmap(bitmap);
}

/* ---- descriptions -------------------------------------------------------- */

struct DescriptionCase
{
    const char *name;
    // When this is false the numbers after it are not looked at; the load must simply give no
    // record.
    bool loads;
    int pixel_w;
    float target_w, target_h, scale_x, scale_y;
};

TEST_F(BitmapTest, DescriptionsReadTheSectionThenTheFallbackSection)
{
    // A value is looked up in the named section, then in [Bitmap], and otherwise comes from the
    // image. Size 1.0 thus gets its width 100 from [Bitmap] and its height 3 from the picture, not
    // the 7 of the top part; the scales are 100 / 4 = 25 and 3 / 3 = 1.
    const DescriptionCase cases[] = {
        {"desc.ini#Size 2.0", true, 8, 4, 3, 0.5f, 0.5f},      // a 2x image drawn at its 1x size
        {"desc.ini#Size 1.0", true, 4, 100, 3, 25, 1},         // target width from [Bitmap]
        {"desc.ini", true, 4, 100, 7, 25, 7.0f / 3.0f},        // no section: the global one
        {"desc.ini#Half", true, 4, 2.5f, 3, 0.625f, 1},
        {"desc.ini#Nothing", false, 0, 0, 0, 0, 0},            // no filename anywhere
        {"desc.ini#Escape", false, 0, 0, 0, 0, 0},             // leaves the data directory
        {"desc.ini#Absolute", false, 0, 0, 0, 0, 0},
        {"missing.ini#Size 1.0", false, 0, 0, 0, 0, 0},
        {"missing.png", false, 0, 0, 0, 0, 0},
    };
    for(const DescriptionCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        R7F_BITMAP *bitmap = load(path(c.name), 0);
        ASSERT_EQ(bitmap != nullptr, c.loads);
        if(!bitmap)
            continue;
        EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), c.pixel_w);
        expect_geometry(bitmap, c.target_w, c.target_h, c.scale_x, c.scale_y);
        r7f_destroy_bitmap(bitmap);
    }
}

TEST_F(BitmapTest, DescriptionNumbersIgnoreACommaDecimalLocale)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    std::string saved = setlocale(LC_ALL, nullptr);
    bool comma = false;
    // Stops at the first locale that can be set, which stays in force for the load below.
    for(const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if((comma = setlocale(LC_ALL, name) != nullptr))
            break;
    if(!comma)
        GTEST_SKIP() << "no comma-decimal locale installed";
    R7F_BITMAP *bitmap = load(path("desc.ini#Half"), 0);
    // Restored before the first check that could end the test, so a failure does not leave later
    // tests in the comma locale.
    setlocale(LC_ALL, saved.c_str());
    ASSERT_NE(bitmap, nullptr);
    // A reader that followed the locale would stop at the point in 2.5 and give 2.
    EXPECT_FLOAT_EQ(bitmap->target_width, 2.5f);
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapTest, NamesBeginningWithDataAreRelativeToTheDirectoryHoldingData)
{
    // The working directory belongs to the whole process, so it is kept here and put back right
    // after the two loads, before a failing check can leave the test.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    mkdir(path("data").c_str(), 0700);
    mkdir(path("data/sub").c_str(), 0700);
    save_image(path("data/wide.png"), 8, 6);
    // Section A names the file from the directory that holds data, section B by a plain name. A
    // plain name is looked up beside the description, in data/sub, where there is no such picture.
    qb_write_file(path("data/sub/wide.ini"), "[A]\nfilename = data/wide.png\n[B]\nfilename = wide.png\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    R7F_BITMAP *from_data = r7f_load_bitmap("data/sub/wide.ini#A", 0, false);
    R7F_BITMAP *beside = r7f_load_bitmap("data/sub/wide.ini#B", 0, false);
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_NE(from_data, nullptr);
    EXPECT_EQ(al_get_bitmap_width(from_data->bitmap), 8);
    EXPECT_EQ(beside, nullptr); // data/sub/wide.png does not exist
    r7f_destroy_bitmap(from_data);
}

/* ---- tracking and threaded loads ------------------------------------------ */

TEST_F(BitmapTest, LoadedImagesComeBackIntoTheirRecordAfterAnUnload)
{
    R7F_BITMAP *bitmap = load(path("img4x3.png"), R7F_BITMAP_PAD_ALL);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(_r7f_resources, baseline + 1);
    // Unloading frees the image and clears the field but keeps the record and its entry, which is
    // what lets the reload fill the same record.
    r7f_unload_resources();
    EXPECT_EQ(bitmap->bitmap, nullptr);
    r7f_reload_resources();
    ASSERT_NE(bitmap->bitmap, nullptr);
    // The file is 4 pixels wide, so 6 shows that the reload applied the padding again.
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 6);
    EXPECT_EQ(pixel(bitmap->bitmap, 0, 0)[3], 0);
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapTest, ThreadedLoadShowsThePlaceholderThenAdoptsTheRealImage)
{
    // The same file loaded at once is the reference for size, scale and pixels of the threaded
    // load.
    R7F_BITMAP *at_once = load(path("img4x3.png"), R7F_BITMAP_PAD_ALL);
    R7F_BITMAP *bitmap = load(path("img4x3.png"), R7F_BITMAP_PAD_ALL, true);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(at_once, nullptr);
    // Until its update the record shares the placeholder, so it can be drawn right away. It does
    // not own that image and must not free it.
    EXPECT_EQ(bitmap->bitmap, _r7f_bitmap_placeholder);
    EXPECT_EQ(_r7f_resources, baseline + 2); // the record's view of the placeholder, not the worker's image
    ASSERT_TRUE(finish(bitmap));
    EXPECT_NE(bitmap->bitmap, _r7f_bitmap_placeholder);
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 6);
    EXPECT_EQ(al_get_bitmap_height(bitmap->bitmap), 5);
    // The same target and scale as a load done at once, not the placeholder's.
    EXPECT_FLOAT_EQ(bitmap->target_width, at_once->target_width);
    EXPECT_FLOAT_EQ(bitmap->target_height, at_once->target_height);
    EXPECT_FLOAT_EQ(bitmap->scale_x, 1.0f);
    // Padding counts in the adopted record as it does in a direct load, one pixel on the left at
    // scale 1.
    EXPECT_FLOAT_EQ(bitmap->scaled_left, 1.0f);
    EXPECT_TRUE(same_pixels(bitmap->bitmap, at_once->bitmap));
    EXPECT_EQ(_r7f_resources, baseline + 2); // adopted and tracked on this thread
    EXPECT_TRUE(r7f_update_bitmap(bitmap));  // nothing more to collect

    // The adopted image must have an entry that can load it again, not the one for the placeholder
    // it replaced.
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_NE(bitmap->bitmap, nullptr);
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 6);
    r7f_destroy_bitmap(bitmap);
    r7f_destroy_bitmap(at_once);
}

TEST_F(BitmapTest, ThreadedLoadKeepsAGivenTargetSize)
{
    R7F_BITMAP *bitmap = load(path("desc.ini#Size 2.0"), 0, true);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(finish(bitmap));
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 8);
    // The 4 x 3 target comes from the description and is kept when the 8 x 6 image arrives, so the
    // scale becomes 4 / 8 = 0.5.
    expect_geometry(bitmap, 4, 3, 0.5f, 0.5f);
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapTest, ThreadedLoadOfAMissingFileEndsWithNoImage)
{
    R7F_BITMAP *bitmap = load(path("missing.png"), 0, true);
    // A missing file is not noticed when the record is made, since the worker opens it later. The
    // update reports the failure and takes the placeholder away.
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(finish(bitmap));
    EXPECT_EQ(bitmap->bitmap, nullptr);
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapTest, RecordDestroyedBeforeItsUpdateLeavesNothingBehind)
{
    R7F_BITMAP *bitmap = load(path("img8x6.png"), R7F_BITMAP_PAD_ALL, true);
    ASSERT_NE(bitmap, nullptr);
    r7f_destroy_bitmap(bitmap); // the leak checker and the entry count in TearDown tell
}

/* A worker held at a gate, so a test can act while the load is still running. */
std::atomic<bool> gate_open{false};
// The real worker procedure, stored by the thread-creation hook before the thread exists, so
// gated_worker can run it once the gate opens.
void *(*gated_proc)(ALLEGRO_THREAD *, void *) = nullptr;

void *gated_worker(ALLEGRO_THREAD *thread, void *arg)
{
    // The time limit ends the wait if no test opens the gate, so the thread can still be joined.
    qb_poll_until(qb_test_seconds(60.0), [] { return gate_open.load(); }, 1); // a failed test opens no gate
    return gated_proc(thread, arg);
}

TEST_F(BitmapTest, ALoadStillRunningShowsTheRemadePlaceholderAfterDisplayLoss)
{
    // The hook is global, so it is replaced around this one load only and put back before anything
    // can fail.
    R7F_THREAD_CREATE_PROC saved = _r7f_object_loader_create_thread;
    gate_open = false;
    // A lambda without captures converts to the plain function pointer the hook needs. That is why
    // the procedure goes through a global and not through a capture.
    _r7f_object_loader_create_thread = [](void *(*proc)(ALLEGRO_THREAD *, void *), void *arg) {
        gated_proc = proc;
        return al_create_thread(gated_worker, arg);
    };
    R7F_BITMAP *bitmap = load(path("img4x3.png"), 0, true);
    _r7f_object_loader_create_thread = saved;
    ASSERT_NE(bitmap, nullptr);
    ALLEGRO_BITMAP *before = _r7f_bitmap_placeholder;
    EXPECT_EQ(bitmap->bitmap, before);
    // The placeholder is a tracked image too, so display loss destroys it while the record still
    // shows it. The field must be cleared with it, then point to the new one after the reload.
    r7f_unload_resources();
    EXPECT_EQ(bitmap->bitmap, nullptr) << "the destroyed placeholder is not kept";
    r7f_reload_resources();
    ASSERT_NE(_r7f_bitmap_placeholder, nullptr);
    // drawn before its next update: the remade placeholder, never the freed one
    EXPECT_EQ(bitmap->bitmap, _r7f_bitmap_placeholder);
    // The placeholder is one pixel wide and this load asked for no padding, so nothing is added.
    EXPECT_EQ(r7f_get_bitmap_width(bitmap), 1);
    // True here means the load has not failed; the record goes on showing the placeholder.
    EXPECT_TRUE(r7f_update_bitmap(bitmap)); // not ready yet
    EXPECT_EQ(bitmap->bitmap, _r7f_bitmap_placeholder);
    gate_open = true;
    ASSERT_TRUE(finish(bitmap));
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 4);
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapTest, FinishingALoadWaitsForTheWorkerAndAdoptsItsImage)
{
    R7F_THREAD_CREATE_PROC saved = _r7f_object_loader_create_thread;
    gate_open = false;
    _r7f_object_loader_create_thread = [](void *(*proc)(ALLEGRO_THREAD *, void *), void *arg) {
        gated_proc = proc;
        return al_create_thread(gated_worker, arg);
    };
    R7F_BITMAP *bitmap = load(path("img8x6.png"), R7F_BITMAP_PAD_ALL, true);
    _r7f_object_loader_create_thread = saved;
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(r7f_bitmap_loading(bitmap));
    // The gate opens on another thread a little later, because the call below blocks this one
    // until the worker is done. Opening it here first would not show that the call waits.
    std::thread opener([] {
        al_rest(0.05);
        gate_open = true;
    });
    R7F_BITMAP_COVER cover, measured;
    EXPECT_TRUE(r7f_finish_bitmap_load(bitmap, &cover));
    // Joined before the remaining checks, because destroying a std::thread that can still be
    // joined ends the program.
    opener.join();
    EXPECT_FALSE(r7f_bitmap_loading(bitmap));
    ASSERT_NE(bitmap->bitmap, _r7f_bitmap_placeholder);
    // The 8 pixel wide file with both sides padded.
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 10);
    // The placeholder's entry for this record is gone and the image's entry has taken its place,
    // so the record still counts once.
    EXPECT_EQ(_r7f_resources, baseline + 1);
    // the cover taken from the decoded pixels is the one of the adopted image
    ASSERT_TRUE(r7f_measure_bitmap_cover(bitmap, &measured));
    EXPECT_TRUE(cover.known);
    EXPECT_TRUE(same_cover(cover, measured));
    EXPECT_EQ(cover.width, 10);
    EXPECT_FALSE(cover.opaque) << "the padding is transparent";
    EXPECT_TRUE(r7f_finish_bitmap_load(bitmap, nullptr)) << "a finished load stays finished";
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapTest, FinishingAFailedLoadReportsIt)
{
    R7F_BITMAP *bitmap = load(path("missing.png"), 0, true);
    ASSERT_NE(bitmap, nullptr);
    R7F_BITMAP_COVER cover;
    // The result stays false on a second call, so a caller may ask again. The cover is still
    // written, marked as not known.
    EXPECT_FALSE(r7f_finish_bitmap_load(bitmap, &cover));
    EXPECT_EQ(bitmap->bitmap, nullptr);
    EXPECT_FALSE(cover.known);
    EXPECT_FALSE(r7f_finish_bitmap_load(bitmap, nullptr));
    r7f_destroy_bitmap(bitmap);
    EXPECT_FALSE(r7f_finish_bitmap_load(nullptr, nullptr));
}

TEST_F(BitmapTest, ThreadedLoadWithoutAWorkerIsStillAdopted)
{
    R7F_THREAD_CREATE_PROC saved = _r7f_object_loader_create_thread;
    // Stands for a system that cannot start a thread. The load then has to happen without one, and
    // the record is still filled by its next update.
    _r7f_object_loader_create_thread = [](void *(*)(ALLEGRO_THREAD *, void *), void *) -> ALLEGRO_THREAD * {
        return nullptr;
    };
    R7F_BITMAP *bitmap = load(path("img4x3.png"), R7F_BITMAP_PAD_LEFT, true);
    _r7f_object_loader_create_thread = saved;
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(_r7f_bitmap_placeholder, nullptr); // the shared placeholder survived
    // No waiting is needed: without a worker the image is ready when the load call returns. Its 5
    // pixels are 4 plus the left side.
    ASSERT_TRUE(r7f_update_bitmap(bitmap));
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 5);
    EXPECT_FLOAT_EQ(bitmap->target_width, 4.0f);
    EXPECT_EQ(_r7f_resources, baseline + 1);
    r7f_destroy_bitmap(bitmap);
}

/* ---- blobs ----------------------------------------------------------------- */

TEST_F(BitmapTest, BlobRoundTripIsPixelExactAndLeavesNoTemporaryFile)
{
    // The memory file reads and writes this buffer directly, so the buffer must outlive it. 64 KiB
    // is plenty for a 5 x 4 picture.
    std::vector<char> buffer(1 << 16);
    ALLEGRO_FILE *file = al_open_memfile(buffer.data(), buffer.size(), "rw");
    ALLEGRO_BITMAP *image = make_image(5, 4);
    ASSERT_TRUE(r7f_save_allegro_bitmap_f(file, image));
    // No file of this name may be left in the data directory once the blob has been written.
    EXPECT_NE(access(path("r7saver.png").c_str(), F_OK), 0);
    int64_t end = al_ftell(file);
    al_fseek(file, 0, ALLEGRO_SEEK_SET);
    int32_t size = al_fread32le(file);
    // A blob is a 4 byte little-endian length followed by that many bytes of PNG, so the length is
    // the end position less the length word itself.
    EXPECT_EQ(size, end - 4);
    EXPECT_EQ(memcmp(buffer.data() + 4, "\x89PNG", 4), 0);
    al_fseek(file, 0, ALLEGRO_SEEK_SET);
    ALLEGRO_BITMAP *back = r7f_load_allegro_bitmap_f(file, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(same_pixels(image, back));
    // The reader stops right after the blob, so data stored behind it can be read next.
    EXPECT_EQ(al_ftell(file), end);
    al_fseek(file, 0, ALLEGRO_SEEK_SET);
    ALLEGRO_BITMAP *padded = r7f_load_allegro_bitmap_f(file, R7F_BITMAP_PAD_ALL);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(al_get_bitmap_width(padded), 7);
    // Padding moves the first image pixel to (1, 1).
    EXPECT_EQ(pixel(padded, 1, 1), pixel(image, 0, 0));
    al_destroy_bitmap(padded);
    al_destroy_bitmap(back);
    al_destroy_bitmap(image);
    al_fclose(file);
}

struct BlobCase
{
    const char *name;
    int32_t size_word; // INT32_MIN stands for "the bytes left plus one"
    // Half of the bytes with the full length word make a blob that claims more than the file
    // holds.
    int keep;          // PNG bytes kept after the size word (-1: all)
};

TEST_F(BitmapTest, BlobReaderRefusesSizesItCannotHonour)
{
    std::vector<char> png;
    {
        std::vector<char> buffer(1 << 16);
        ALLEGRO_FILE *file = al_open_memfile(buffer.data(), buffer.size(), "rw");
        ALLEGRO_BITMAP *image = make_image(3, 3);
        ASSERT_TRUE(r7f_save_allegro_bitmap_f(file, image));
        // Leaves out the length word, since the cases below put their own in front of the same PNG
        // bytes.
        png.assign(buffer.begin() + 4, buffer.begin() + al_ftell(file));
        al_destroy_bitmap(image);
        al_fclose(file);
    }
    const int32_t whole = static_cast<int32_t>(png.size());
    const BlobCase cases[] = {
        {"zero", 0, -1},
        {"negative", -5, -1},
        {"beyond the bytes left", INT32_MIN, -1},
        {"huge", INT32_MAX, -1},
        {"truncated image", whole, whole / 2},
        {"garbage", 8, 8},
    };
    for(const BlobCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes(4);
        int keep = c.keep < 0 ? whole : c.keep;
        // One more byte than there is, the smallest length that runs past the end. It can only be
        // worked out here, after the picture has been encoded.
        int32_t n = c.size_word == INT32_MIN ? whole + 1 : c.size_word;
        // Written byte by byte, lowest first, so the blob is the same whatever the byte order of
        // the machine. The cast to unsigned keeps the shifts of -5 well defined.
        for(int i = 0; i < 4; i++)
            bytes[i] = static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
        // Here the length matches the 8 bytes that follow, so the refusal has to come from
        // decoding and not from the length check.
        if(strcmp(c.name, "garbage") == 0)
            bytes.insert(bytes.end(), 8, 'x');
        else
            bytes.insert(bytes.end(), png.begin(), png.begin() + keep);
        ALLEGRO_FILE *file = al_open_memfile(bytes.data(), bytes.size(), "r");
        EXPECT_EQ(r7f_load_allegro_bitmap_f(file, 0), nullptr);
        if(n <= 0)
        {
            EXPECT_EQ(al_ftell(file), 4); // nothing read past the size word
        }
        al_fclose(file);
    }
}

TEST_F(BitmapTest, BlobInsideAFileLoadsAsStoredAndReloadsFromItsOffset)
{
    std::string name = path("holder.bin");
    ALLEGRO_FILE *out = al_fopen(name.c_str(), "wb");
    // Seven bytes before the blob, so a reload that started at the beginning of the file would not
    // find it.
    al_fwrite(out, "HEADER!", 7);
    ALLEGRO_BITMAP *image = make_image(6, 5);
    ASSERT_TRUE(r7f_save_allegro_bitmap_f(out, image));
    al_fclose(out);

    ALLEGRO_FILE *in = al_fopen(name.c_str(), "rb");
    al_fseek(in, 7, ALLEGRO_SEEK_SET);
    R7F_BITMAP *bitmap = r7f_load_bitmap_f(in, name.c_str(), R7F_BITMAP_PAD_ALL);
    // Closed before the unload, so the reload has to open the file again by its name and go to the
    // stored offset.
    al_fclose(in);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(same_pixels(bitmap->bitmap, image)); // no padding added
    // The 6 pixel wide picture is taken as already padded: 6 - 1 - 1 = 4.
    EXPECT_FLOAT_EQ(bitmap->target_width, 4.0f);     // but the sides count as padding
    EXPECT_FLOAT_EQ(bitmap->left, 1.0f);
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_NE(bitmap->bitmap, nullptr);
    EXPECT_TRUE(same_pixels(bitmap->bitmap, image));
    r7f_destroy_bitmap(bitmap);
    al_destroy_bitmap(image);
}

/* ---- created and wrapped records ------------------------------------------- */

struct CreateCase
{
    int w, h;
    // A target of -1 stands for the requested size itself.
    float tw, th;
    int flags;
    int pixel_w, pixel_h;
    float target_w, target_h, scale_x, scale_y, left, right;
};

TEST_F(BitmapTest, CreatedBitmapsTakeTheirScaleFromTheResolvedTarget)
{
    // The scale is the target over the requested size, so 8 x 8 with a 16 x 4 target gives 2 and
    // 0.5. With left alone flagged, the image still grows by one pixel on all four sides, 10 x 20
    // to 12 x 22, but only left counts as padding.
    const CreateCase cases[] = {
        {10, 20, -1, -1, 1, 12, 22, 10, 20, 1, 1, 1, 0},
        {64, 32, -1, -1, 1, 66, 34, 64, 32, 1, 1, 1, 0},
        {8, 8, 16, 4, 0, 8, 8, 16, 4, 2, 0.5f, 0, 0},
        {8, 8, -1, -1, 15, 10, 10, 8, 8, 1, 1, 1, 1},
    };
    for(const CreateCase &c : cases)
    {
        SCOPED_TRACE(c.w);
        R7F_BITMAP *bitmap = r7f_create_bitmap(c.w, c.h, c.tw, c.th, c.flags);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), c.pixel_w);
        EXPECT_EQ(al_get_bitmap_height(bitmap->bitmap), c.pixel_h);
        expect_geometry(bitmap, c.target_w, c.target_h, c.scale_x, c.scale_y);
        EXPECT_FLOAT_EQ(bitmap->left, c.left);
        EXPECT_FLOAT_EQ(bitmap->right, c.right);
        EXPECT_FLOAT_EQ(bitmap->scaled_left, c.left * c.scale_x);
        r7f_destroy_bitmap(bitmap);
    }
    // A size of zero gives no record.
    EXPECT_EQ(r7f_create_bitmap(0, 5, -1, -1, 0), nullptr);
}

TEST_F(BitmapTest, WrappedBitmapDrawsAtItsPixelSize)
{
    R7F_BITMAP *bitmap = r7f_encapsulate_bitmap(make_image(7, 3));
    ASSERT_NE(bitmap, nullptr);
    expect_geometry(bitmap, 7, 3, 1, 1);
    EXPECT_EQ(bitmap->loader, nullptr);
    r7f_destroy_bitmap(bitmap);
    // A record without an image is allowed; the draw functions are tested with one further down.
    R7F_BITMAP *empty = r7f_encapsulate_bitmap(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->bitmap, nullptr);
    r7f_destroy_bitmap(empty);
    r7f_destroy_bitmap(nullptr);
}

TEST_F(BitmapTest, ResetTargetSizeUsesThePaddedPixelSize)
{
    R7F_BITMAP *bitmap = load(path("desc.ini#Size 2.0"), R7F_BITMAP_PAD_ALL);
    ASSERT_NE(bitmap, nullptr);
    // The reset takes the whole image, padding included: 8 + 2 by 6 + 2. The scale is left as it
    // was, so 0.5 still comes from the old 4 x 3 target.
    r7f_reset_bitmap_target_size(bitmap);
    EXPECT_FLOAT_EQ(bitmap->target_width, 10.0f);
    EXPECT_FLOAT_EQ(bitmap->target_height, 8.0f);
    EXPECT_FLOAT_EQ(bitmap->scale_x, 0.5f);
    r7f_destroy_bitmap(bitmap);
}

/* ---- resizing -------------------------------------------------------------- */

void expect_color(ALLEGRO_BITMAP *image, int x, int y, float r, float g, float b, float a)
{
    float pr, pg, pb, pa;
    al_unmap_rgba_f(al_get_pixel(image, x, y), &pr, &pg, &pb, &pa);
    // One and a half steps of an 8-bit channel, to allow for rounding when the resized colours are
    // stored and read back.
    const float tolerance = 1.5f / 255;
    EXPECT_NEAR(pr, r, tolerance) << x << "," << y;
    EXPECT_NEAR(pg, g, tolerance) << x << "," << y;
    EXPECT_NEAR(pb, b, tolerance) << x << "," << y;
    EXPECT_NEAR(pa, a, tolerance) << x << "," << y;
}

/* A w x h image of the given colours, row by row. */
ALLEGRO_BITMAP *image_of(int w, int h, std::initializer_list<ALLEGRO_COLOR> colors)
{
    ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    int i = 0;
    for(ALLEGRO_COLOR color : colors)
    {
        // The list index becomes a column by the remainder and a row by the division: entry 2 of a
        // 2 x 2 image goes to (0, 1).
        al_put_pixel(i % w, i / w, color);
        i++;
    }
    al_restore_state(&state);
    return image;
}

// Each corner has a channel of its own, so the result shows the weight every neighbour got: red is
// the upper right, green the lower left, blue the lower right, and black the upper left.
TEST_F(BitmapTest, HighQualityResizeInterpolatesBetweenNeighbours)
{
    ALLEGRO_BITMAP *image = image_of(2, 2, {al_map_rgba_f(0, 0, 0, 1), al_map_rgba_f(1, 0, 0, 1),
                                            al_map_rgba_f(0, 1, 0, 1), al_map_rgba_f(0, 0, 1, 1)});
    ASSERT_TRUE(r7f_resize_bitmap(&image, 4, 4, true, 0));
    ASSERT_EQ(al_get_bitmap_width(image), 4);
    for(int i = 0; i < 4; i++)
    {
        for(int j = 0; j < 4; j++)
        {
            // Source positions run from the first pixel towards the last in steps of 1/4 and never
            // reach it. At j = 3, i = 3 the weights are 3/16 red, 3/16 green and 9/16 blue.
            float fx = j / 4.0f, fy = i / 4.0f;
            expect_color(image, j, i, fx * (1 - fy), (1 - fx) * fy, fx * fy, 1);
        }
    }
    al_destroy_bitmap(image);
}

// With one source column the right-hand neighbour lies outside the image and must count as that
// same column. Both result columns are then equal and change only by row: at i = 1, 0.75 red and
// 0.25 blue.
TEST_F(BitmapTest, HighQualityResizeReadsTheLastColumnBeyondTheEdge)
{
    ALLEGRO_BITMAP *image = image_of(1, 2, {al_map_rgba_f(1, 0, 0, 1), al_map_rgba_f(0, 0, 1, 1)});
    ASSERT_TRUE(r7f_resize_bitmap(&image, 2, 4, true, 0));
    for(int i = 0; i < 4; i++)
        for(int j = 0; j < 2; j++)
            expect_color(image, j, i, 1 - i / 4.0f, 0, i / 4.0f, 1);
    al_destroy_bitmap(image);
}

TEST_F(BitmapTest, ResizeResults)
{
    ALLEGRO_BITMAP *image = make_image(4, 4);
    ALLEGRO_BITMAP *same = image;
    EXPECT_TRUE(r7f_resize_bitmap(&image, 4, 4, false, 0));
    // An unchanged size succeeds without making a new image, so the caller's pointer stays valid.
    EXPECT_EQ(image, same);
    EXPECT_TRUE(r7f_resize_bitmap(&image, 8, 2, false, ALLEGRO_MEMORY_BITMAP));
    EXPECT_EQ(al_get_bitmap_width(image), 8);
    EXPECT_EQ(al_get_bitmap_height(image), 2);
    int w = 0, h = 0;
    ALLEGRO_BITMAP *before = image;
    EXPECT_TRUE(r7f_squeeze_bitmap(&image, &w, &h)); // no display: no limit to apply
    EXPECT_EQ(image, before);
    // The size is filled in even when nothing had to shrink.
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    al_destroy_bitmap(image);
}

TEST_F(BitmapTest, ResizingATrackedImageDestroysItThroughTheResourceManager)
{
    R7F_BITMAP *bitmap = load(path("img4x3.png"), 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(r7f_resize_bitmap(&bitmap->bitmap, 8, 6, true, 0));
    // The old image had an entry and the resized one has none. If the old one were freed behind
    // the manager's back, its entry would stay and the count would be one too high.
    EXPECT_EQ(_r7f_resources, baseline);
    EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), 8);
    r7f_destroy_bitmap(bitmap);
}

/* ---- drawing --------------------------------------------------------------- */

class BitmapDrawTest : public BitmapTest, protected QbMemoryTarget
{
protected:
    void SetUp() override
    {
        // The base class comes first, because it sets the memory flag for new bitmaps and starts
        // the bitmap system.
        BitmapTest::SetUp();
        open_target(200, 100);
    }
    void TearDown() override
    {
        // The target is closed while the bitmap system is still running, in the reverse order of
        // SetUp.
        close_target();
        BitmapTest::TearDown();
    }
    /* The box of red pixels on the target: left, top, right, bottom (exclusive). */
    std::array<int, 4> red_box()
    {
        // Starts inside out, so the first red pixel sets all four sides. When there is none, the
        // right side stays -1, which tests use to say that nothing was drawn.
        std::array<int, 4> box = {1000, 1000, -1, -1};
        for(int y = 0; y < 100; y++)
            for(int x = 0; x < 200; x++)
                if(pixel(target, x, y)[0] == 255)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
        return box;
    }
};

TEST_F(BitmapDrawTest, EveryDrawAtTheScreenPlaneEqualsAPlainDraw)
{
    // Without padding and at depth 0 no offset or scaling applies, so the five ways of drawing
    // must give the same pixels as Allegro's own call at (30, 20).
    R7F_BITMAP *bitmap = r7f_encapsulate_bitmap(make_image(4, 4));
    ALLEGRO_BITMAP *expected = al_create_bitmap(200, 100);
    al_set_target_bitmap(expected);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_draw_bitmap(bitmap->bitmap, 30, 20, 0);
    ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
    struct
    {
        const char *name;
        void (*draw)(const R7F_BITMAP *, ALLEGRO_COLOR);
    } draws[] = {
        {"plain", [](const R7F_BITMAP *b, ALLEGRO_COLOR t) { r7f_draw_bitmap(b, t, 30, 20, 0, 0); }},
        {"scaled", [](const R7F_BITMAP *b, ALLEGRO_COLOR t) { r7f_draw_scaled_bitmap(b, t, 30, 20, 0, 4, 4, 0); }},
        {"rotated", [](const R7F_BITMAP *b, ALLEGRO_COLOR t) { r7f_draw_rotated_bitmap(b, t, 0, 0, 30, 20, 0, 0, 0); }},
        {"scaled rotated",
         [](const R7F_BITMAP *b, ALLEGRO_COLOR t) { r7f_draw_scaled_rotated_bitmap(b, t, 0, 0, 30, 20, 0, 0, 1, 1, 0); }},
        {"region", [](const R7F_BITMAP *b, ALLEGRO_COLOR t) { r7f_draw_bitmap_region(b, t, 0, 0, 4, 4, 30, 20, 0, 0); }},
    };
    for(const auto &d : draws)
    {
        SCOPED_TRACE(d.name);
        clear();
        d.draw(bitmap, white);
        EXPECT_TRUE(same_pixels(target, expected));
    }
    al_destroy_bitmap(expected);
    r7f_destroy_bitmap(bitmap);
}

TEST_F(BitmapDrawTest, PaddedRecordFillsItsTargetBoxAtTheScreenPlane)
{
    ALLEGRO_BITMAP *red = solid_image(10, 8, al_map_rgb(255, 0, 0));
    ASSERT_TRUE(al_save_bitmap(path("red.png").c_str(), red));
    al_destroy_bitmap(red);
    R7F_BITMAP *padded = load(path("red.png"), R7F_BITMAP_PAD_ALL);
    ASSERT_NE(padded, nullptr);
    r7f_draw_bitmap(padded, al_map_rgb_f(1, 1, 1), 50, 40, 0, 0);
    // The image is 12 x 10 with its padding, but the given position is that of the picture itself;
    // the transparent border falls outside this box.
    EXPECT_EQ(red_box(), (std::array<int, 4>{50, 40, 60, 48}));
    r7f_destroy_bitmap(padded);
}

TEST_F(BitmapDrawTest, DepthShrinksTowardTheVanishingPoint)
{
    R7F_BITMAP *bitmap = r7f_encapsulate_bitmap(solid_image(40, 40, al_map_rgb(255, 0, 0)));
    ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
    r7f_draw_bitmap(bitmap, white, 20, 10, 0, 0);
    EXPECT_EQ(red_box(), (std::array<int, 4>{20, 10, 60, 50}));
    clear();
    r7f_draw_bitmap(bitmap, white, 20, 10, 200, 0); // f = 200: half size, halfway to (100, 50)
    // Size and position shrink by 200 / (200 + 200) = 0.5 around (100, 50): x = 100 - 80 * 0.5 =
    // 60, y = 50 - 40 * 0.5 = 30, and 40 pixels become 20.
    EXPECT_EQ(red_box(), (std::array<int, 4>{60, 30, 80, 50}));
    clear();
    r7f_draw_scaled_bitmap(bitmap, white, 20, 10, 200, 80, 40, 0);
    // The given 80 x 40 size is halved as well, to 40 x 20, from the same corner.
    EXPECT_EQ(red_box(), (std::array<int, 4>{60, 30, 100, 50}));
    clear();
    // At -200 the divisor 200 + z is zero and at -250 it is negative, so both draws must stop
    // before dividing.
    r7f_draw_bitmap(bitmap, white, 20, 10, -200, 0); // at the eye: nothing
    r7f_draw_rotated_bitmap(bitmap, white, 0, 0, 20, 10, -250, 0, 0);
    EXPECT_EQ(red_box()[2], -1);
    clear();
    r7f_draw_bitmap_region(bitmap, white, 0, 0, 40, 40, 20, 10, 200, 0); // moves, keeps its size
    // The centre is what moves: (40, 30) goes to (70, 40), and the full 40 x 40 size around it
    // gives 50 to 90 and 20 to 60.
    EXPECT_EQ(red_box(), (std::array<int, 4>{50, 20, 90, 60}));
    r7f_destroy_bitmap(bitmap);
}

/* A picture like a landscape foreground: empty sky rows above rows of ink that
   fades in, premultiplied as loaded pictures are. */
static ALLEGRO_BITMAP *hills_image(int w, int h, int first_ink_row)
{
    ALLEGRO_BITMAP *image = solid_image(w, h, al_map_rgba(0, 0, 0, 0));
    // Locked once for the whole loop, so writing to a video bitmap does not go through the driver
    // for each pixel.
    al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READWRITE);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    for(int y = first_ink_row; y < h; y++)
        for(int x = 0; x < w; x++)
        {
            // Alpha grows down and to the right, so neighbouring pixels differ and a shifted row
            // would show. The first inked pixel has alpha 40 and the colour (20, 13, 40), no
            // channel above alpha.
            int a = std::min(255, 40 + 20 * (y - first_ink_row) + 3 * x);
            al_put_pixel(x, y, al_map_rgba(a / 2, a / 3, a, a));
        }
    al_restore_state(&state);
    al_unlock_bitmap(image);
    return image;
}

TEST_F(BitmapDrawTest, CoverTellsOpaqueAndInkedRows)
{
    // An empty picture has its first row at the height, 9, and its last at -1, so a loop from
    // first to last does nothing.
    const struct
    {
        const char *name;
        ALLEGRO_BITMAP *image;
        bool opaque;
        int first_row, last_row;
    } cases[] = {
        {"opaque", solid_image(12, 9, al_map_rgb(10, 200, 30)), true, 0, 8},
        {"hills", hills_image(12, 9, 5), false, 5, 8},
        {"empty", solid_image(12, 9, al_map_rgba(0, 0, 0, 0)), false, 9, -1},
        {"one faint pixel", solid_image(12, 9, al_map_rgba(0, 0, 0, 0)), false, 3, 3},
    };
    // The faintest ink there is, one step of blue and alpha, must still count, or a draw could
    // leave it out.
    al_set_target_bitmap(cases[3].image);
    al_put_pixel(7, 3, al_map_rgba(0, 0, 1, 1));
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        R7F_BITMAP *bitmap = r7f_encapsulate_bitmap(c.image);
        R7F_BITMAP_COVER cover;
        ASSERT_TRUE(r7f_measure_bitmap_cover(bitmap, &cover));
        EXPECT_TRUE(cover.known);
        EXPECT_EQ(cover.opaque, c.opaque);
        EXPECT_EQ(cover.first_row, c.first_row);
        EXPECT_EQ(cover.last_row, c.last_row);
        r7f_destroy_bitmap(bitmap);
    }
    R7F_BITMAP_COVER cover;
    // Without a record the measurement fails, but the cover is still written and marked as not
    // known.
    EXPECT_FALSE(r7f_measure_bitmap_cover(nullptr, &cover));
    EXPECT_FALSE(cover.known);
}

/* What the target shows now, kept in memory. */
static ALLEGRO_BITMAP *memory_copy(ALLEGRO_BITMAP *target)
{
    // Cloning uses the flags in force, so they are changed for this one call and put back; later
    // pictures may have to be video bitmaps.
    int kept_flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *copy = al_clone_bitmap(target);
    al_set_new_bitmap_flags(kept_flags);
    return copy;
}

/* Sky with a band of cloud: ink only in rows [first, last]. */
static ALLEGRO_BITMAP *band_image(int w, int h, int first, int last)
{
    ALLEGRO_BITMAP *image = hills_image(w, h, first);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    // al_put_pixel writes without blending, so zeros really erase the ink below the band.
    for(int y = last + 1; y < h; y++)
        for(int x = 0; x < w; x++)
            al_put_pixel(x, y, al_map_rgba(0, 0, 0, 0));
    al_restore_state(&state);
    return image;
}

/* A large picture framed like a vignette: ink along its four edges, one dot well
   inside, and nothing else. */
static ALLEGRO_BITMAP *frame_image(int side, int dot_x, int dot_y)
{
    ALLEGRO_BITMAP *image = solid_image(side, side, al_map_rgba(0, 0, 0, 0));
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    for(int y = 0; y < side; y++)
        for(int x = 0; x < side; x++)
            if(std::min({x, y, side - 1 - x, side - 1 - y}) < 3)
                al_put_pixel(x, y, al_map_rgba(x / 2, 60, y / 2, 120 + (x + y) % 100));
    al_put_pixel(dot_x, dot_y, al_map_rgba(200, 0, 0, 200));
    al_restore_state(&state);
    return image;
}

/* Leaving out what cannot show never changes a pixel: over a coloured screen, at
   whole and fractional places, scaled by depth or by the transform in use, under a
   translucent tint, and among held drawing that began before it. The pictures are
   made with the given extra bitmap flags (their sampling). */
static void expect_covered_draws_match(ALLEGRO_BITMAP *target, int picture_flags)
{
    // The extra flags apply to the pictures only. They are taken back before the marker and the
    // copies are made.
    int kept_flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(kept_flags | picture_flags);
    const struct
    {
        const char *name;
        ALLEGRO_BITMAP *image;
    } pictures[] = {
        {"opaque", make_image(40, 30)},
        {"hills", hills_image(40, 30, 12)},
        {"cloud band", band_image(40, 30, 9, 17)},
        {"one inked row", band_image(40, 30, 0, 0)},
        {"empty", solid_image(40, 30, al_map_rgba(0, 0, 0, 0))},
        {"frame", frame_image(256, 100, 100)},
        {"frame with a dot by a cell edge", frame_image(256, 127, 64)},
    };
    al_set_new_bitmap_flags(kept_flags);
    // At depth 200 the picture is half as large, and at -60 it is 200 / 140, about 1.43 times as
    // large, so edges fall between pixels. The last four rows change only the transform, which the
    // draw call does not get as an argument.
    const struct
    {
        float x, y, z;
        ALLEGRO_COLOR tint;
        bool held;
        float scale, shift; /* of the transform in use */
    } draws[] = {
        {30, 20, 0, al_map_rgb_f(1, 1, 1), false, 1, 0},
        {30.5f, 20.25f, 0, al_map_rgb_f(1, 1, 1), false, 1, 0},
        {30, 20, 200, al_map_rgb_f(1, 1, 1), false, 1, 0},
        {31.3f, 17.6f, -60, al_map_rgb_f(1, 1, 1), false, 1, 0},
        {30, 20, 0, al_map_rgba_f(0.5f, 0.5f, 0.5f, 0.5f), false, 1, 0},
        {30.5f, 20.25f, 0, al_map_rgb_f(1, 1, 1), true, 1, 0},
        {30, 20, 0, al_map_rgb_f(1, 1, 1), true, 1, 0},
        {30, 20, 0, al_map_rgb_f(1, 1, 1), false, 1.2f, 3.4f},
        {30, 20, 0, al_map_rgb_f(1, 1, 1), false, 0.6f, 2.0f},
        {10, 10, 0, al_map_rgb_f(1, 1, 1), false, 2.5f, 1.0f},
        {30, 20, 0, al_map_rgb_f(1, 1, 1), false, 1, 7.5f},
    };
    // Drawn before and after the picture in the held cases, so pixels show whether a covered draw
    // kept its place in the batch.
    ALLEGRO_BITMAP *mark = solid_image(8, 60, al_map_rgb(250, 250, 0));
    for(const auto &p : pictures)
    {
        R7F_BITMAP *bitmap = r7f_encapsulate_bitmap(p.image);
        R7F_BITMAP_COVER cover;
        ASSERT_TRUE(r7f_measure_bitmap_cover(bitmap, &cover));
        for(const auto &d : draws)
        {
            SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(d.x) + ", " + std::to_string(d.y) + ", " +
                         std::to_string(d.z) + " alpha " + std::to_string(d.tint.a) + " scale " +
                         std::to_string(d.scale) + " shift " + std::to_string(d.shift) + (d.held ? " held" : ""));
            ALLEGRO_BITMAP *expected = nullptr;
            // The plain draw comes first and its result is copied, then the covered draw repeats
            // the same steps on the same target.
            for(bool covered : {false, true})
            {
                al_set_target_bitmap(target);
                al_clear_to_color(al_map_rgb(40, 90, 160));
                ALLEGRO_TRANSFORM transform;
                al_build_transform(&transform, d.shift, d.shift * 0.5f, d.scale, d.scale, 0);
                al_use_transform(&transform);
                al_hold_bitmap_drawing(d.held);
                if(d.held)
                    al_draw_bitmap(mark, 40, 5, 0); /* under the picture, across its empty rows */
                if(covered)
                    r7f_draw_covered_bitmap(bitmap, &cover, d.tint, d.x, d.y, d.z);
                else
                    r7f_draw_bitmap(bitmap, d.tint, d.x, d.y, d.z, 0);
                if(d.held)
                    al_draw_bitmap(mark, 60, 5, 0); /* over it, in the same batch */
                // Ending the hold sends the batch to the target, which has to happen before the
                // transform is reset and the pixels are read.
                al_hold_bitmap_drawing(false);
                al_identity_transform(&transform);
                al_use_transform(&transform);
                if(!covered)
                    expected = memory_copy(target);
            }
            EXPECT_TRUE(same_pixels(target, expected));
            al_destroy_bitmap(expected);
        }
        r7f_destroy_bitmap(bitmap);
    }
    al_destroy_bitmap(mark);
}

/* The clipping, blender, transform and texture sampling in force before a covered
   draw are in force after it, whichever way it was drawn. */
static void expect_covered_draw_keeps_state(ALLEGRO_BITMAP *target, int picture_flags)
{
    int kept_flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(kept_flags | picture_flags);
    // One picture that fills its rectangle and one with empty rows above and below, so that a
    // cover with nothing to leave out and one with much to leave out are both tried.
    R7F_BITMAP *opaque = r7f_encapsulate_bitmap(make_image(40, 30));
    R7F_BITMAP *band = r7f_encapsulate_bitmap(band_image(40, 30, 9, 17));
    al_set_new_bitmap_flags(kept_flags);
    al_set_target_bitmap(target);
    for(R7F_BITMAP *bitmap : {opaque, band})
    {
        R7F_BITMAP_COVER cover;
        ASSERT_TRUE(r7f_measure_bitmap_cover(bitmap, &cover));
        // Values that differ from Allegro's defaults, so a draw that reset the state instead of
        // restoring it would be noticed.
        al_set_clipping_rectangle(5, 6, 150, 70);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
        r7f_draw_covered_bitmap(bitmap, &cover, al_map_rgb_f(1, 1, 1), 30, 20, 0);
        int x, y, w, h;
        al_get_clipping_rectangle(&x, &y, &w, &h);
        EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({5, 6, 150, 70}));
        int op, source, destination;
        al_get_blender(&op, &source, &destination);
        EXPECT_EQ(std::vector<int>({op, source, destination}),
                  std::vector<int>({ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA}));
        // Checks the picture's own sampling flags, in case the draw switched filtering off for its
        // own use.
        EXPECT_EQ(al_get_bitmap_flags(bitmap->bitmap) & picture_flags, picture_flags);
        // Back to Allegro's default blender and the full clipping rectangle, for the second
        // picture and for later tests.
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
        al_reset_clipping_rectangle();
    }
    r7f_destroy_bitmap(opaque);
    r7f_destroy_bitmap(band);
}

TEST_F(BitmapDrawTest, CoveredDrawEqualsAPlainDraw)
{
    expect_covered_draws_match(target, 0);
    expect_covered_draw_keeps_state(target, 0);
}

TEST_F(BitmapDrawTest, DrawingNothingDoesNothing)
{
    R7F_BITMAP *empty = r7f_encapsulate_bitmap(nullptr);
    ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
    // Both ways of having nothing to draw: no record, and a record whose image is null.
    for(const R7F_BITMAP *b : {static_cast<const R7F_BITMAP *>(nullptr), static_cast<const R7F_BITMAP *>(empty)})
    {
        r7f_draw_bitmap(b, white, 0, 0, 0, 0);
        r7f_draw_scaled_bitmap(b, white, 0, 0, 0, 5, 5, 0);
        r7f_draw_rotated_bitmap(b, white, 0, 0, 0, 0, 0, 1, 0);
        r7f_draw_scaled_rotated_bitmap(b, white, 0, 0, 0, 0, 0, 1, 1, 1, 0);
        r7f_draw_scaled_rotated_bitmap_region(b, 0, 0, 1, 1, white, 0, 0, 0, 0, 0, 1, 0, 0);
        r7f_draw_bitmap_region(b, white, 0, 0, 1, 1, 0, 0, 0, 0);
    }
    EXPECT_EQ(red_box()[2], -1);
    r7f_destroy_bitmap(empty);
}

/* ---- on a real display ---------------------------------------------------- */

/* One display for the suite: the GL driver keeps some memory per display made. */
class BitmapDisplayTest : public QbSuiteDisplayTest<200, 100>
{
protected:
    void SetUp() override
    {
        QbSuiteDisplayTest::SetUp();
        // A skip in the base class leaves only that function, so it has to be asked for here
        // before anything is made on a display that is not there.
        if(IsSkipped())
            return;
        // No memory flag, so images made from here on go to the display's video memory.
        al_set_new_bitmap_flags(0);
        // The virtual size equals the real one, so one unit of drawing is one pixel on the back
        // buffer.
        r7f_virtual_display_width = 200;
        r7f_virtual_display_height = 100;
        view = r7f_create_view(0, 0, 200, 100, 100, 50, 0);
        r7f_default_view = view;
        r7f_select_view(view);
        bitmap = r7f_encapsulate_bitmap(solid_image(40, 40, al_map_rgb(255, 0, 0)));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is neither a view nor a record to
        // free.
        if(!display)
            return;
        r7f_destroy_bitmap(bitmap);
        // Both globals are cleared before the view is destroyed, so neither points to freed
        // memory.
        r7f_default_view = r7f_current_view = nullptr;
        r7f_destroy_view(view);
    }
    R7F_VIEW *view = nullptr;
    R7F_BITMAP *bitmap = nullptr;
};

TEST_F(BitmapDisplayTest, ProjectedCornersOnTheBackBuffer)
{
    ALLEGRO_BITMAP *back = al_get_backbuffer(display);
    const struct
    {
        float z;
        int l, t, r, b;
    } cases[] = {{0, 20, 10, 60, 50}, {200, 60, 30, 80, 50}};
    // The samples lie one pixel off the edges on each side, since drivers may round an edge
    // differently. For depth 200, columns 61 and 78 must be red and 58 and 81 black.
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.z);
        al_set_target_backbuffer(display);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        r7f_draw_bitmap(bitmap, al_map_rgb_f(1, 1, 1), 20, 10, c.z, 0);
        // Just inside each projected corner is red, just outside is black.
        EXPECT_EQ(pixel(back, c.l + 1, c.t + 1)[0], 255);
        EXPECT_EQ(pixel(back, c.r - 2, c.t + 1)[0], 255);
        EXPECT_EQ(pixel(back, c.l + 1, c.b - 2)[0], 255);
        EXPECT_EQ(pixel(back, c.r - 2, c.b - 2)[0], 255);
        EXPECT_EQ(pixel(back, c.l - 2, c.t + 1)[0], 0);
        EXPECT_EQ(pixel(back, c.r + 1, c.b - 2)[0], 0);
        EXPECT_EQ(pixel(back, c.l + 1, c.t - 2)[0], 0);
        EXPECT_EQ(pixel(back, c.r - 2, c.b + 1)[0], 0);
    }
}

TEST_F(BitmapDisplayTest, OnlyTheScaledRotatedDrawEndsHeldDrawing)
{
    ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
    al_set_target_backbuffer(display);
    al_hold_bitmap_drawing(true);
    // The rotated draw works within a batch the caller has started. The scaled one below ends the
    // hold, so a caller that wants to go on batching has to start it again.
    r7f_draw_rotated_bitmap(bitmap, white, 0, 0, 10, 10, 0, 0.5f, 0);
    EXPECT_TRUE(al_is_bitmap_drawing_held());
    r7f_draw_scaled_rotated_bitmap(bitmap, white, 0, 0, 10, 10, 0, 0.5f, 1, 1, 0);
    EXPECT_FALSE(al_is_bitmap_drawing_held());
}

TEST_F(BitmapDisplayTest, CoveredDrawEqualsAPlainDrawOnTheDriver)
{
    ALLEGRO_BITMAP *screen = al_create_bitmap(200, 100);
    ASSERT_NE(screen, nullptr);
    // The comparison is only worth making on the driver if Allegro did not fall back to a memory
    // bitmap.
    ASSERT_FALSE(al_get_bitmap_flags(screen) & ALLEGRO_MEMORY_BITMAP);
    for(int sampling : {0, ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR})
    {
        SCOPED_TRACE(sampling ? "filtered" : "nearest");
        expect_covered_draws_match(screen, sampling);
        // The back buffer is tried as well as an ordinary video bitmap, as both are targets a
        // covered draw can meet.
        expect_covered_draws_match(al_get_backbuffer(display), sampling);
        expect_covered_draw_keeps_state(screen, sampling);
    }
    al_destroy_bitmap(screen);
}

/* Placements of a picture the size of the screen: where the cover test says the
   picture's own pixels reach every pixel of the clipping rectangle, nothing under
   it shows; where it says they do not, the cases marked show a gap. */
TEST_F(BitmapDisplayTest, CoverOfTheClipMeansNothingUnderShows)
{
    R7F_BITMAP *picture = r7f_encapsulate_bitmap(make_image(200, 100));
    ASSERT_NE(picture, nullptr);
    // Sizes follow 200 / (200 + z): at z = 100 the 1.05 picture is 0.7 times as large and spans
    // columns 30 to 170. Turned by 0.3, a screen corner lies about 77 pixels from the picture's
    // middle line, beyond its half height of 52.5, so corners stay bare.
    const struct
    {
        const char *name;
        float x, z, angle, scale;
        bool covers, gap;
    } cases[] = {
        {"exactly the screen", 100, 0, 0, 1, true, false},
        {"a pixel aside", 101, 0, 0, 1, false, true},
        {"a little larger", 100, 0, 0, 1.05f, true, false},
        {"larger and turned", 100, 0, 0.1f, 1.3f, true, false},
        {"a little larger, turned further", 100, 0, 0.3f, 1.05f, false, true},
        {"larger but moved aside", 120, 0, 0, 1.05f, false, true},
        {"larger but further away", 100, 100, 0, 1.05f, false, true},
        {"nearer", 100, -40, 0, 1, true, false},
    };
    ALLEGRO_BITMAP *back = al_get_backbuffer(display);
    al_set_target_backbuffer(display);
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Magenta with full alpha marks the ground; a pixel that still has this exact value after
        // the draw was not reached.
        al_clear_to_color(al_map_rgb(255, 0, 255));
        bool covers = r7f_scaled_rotated_bitmap_covers_clip(picture, 100, 50, c.x, 50, c.z, c.angle, c.scale, c.scale);
        r7f_draw_scaled_rotated_bitmap(picture, al_map_rgb_f(1, 1, 1), 100, 50, c.x, 50, c.z, c.angle, c.scale,
                                       c.scale, 0);
        ALLEGRO_BITMAP *shown = memory_copy(back);
        int under = 0;
        for(int y = 0; y < 100; y++)
            for(int x = 0; x < 200; x++)
                under += pixel(shown, x, y) == Rgba{255, 0, 255, 255};
        al_destroy_bitmap(shown);
        EXPECT_EQ(covers, c.covers);
        // A yes from the cover test is a promise that the caller may leave out what lies below. A
        // no promises nothing by itself, so bare pixels are demanded only where the table says so.
        if(covers)
        {
            EXPECT_EQ(under, 0);
        }
        if(c.gap)
        {
            EXPECT_GT(under, 0);
        }
    }
    r7f_destroy_bitmap(picture);
}

/* A cover measured on a picture of another size (one reloaded at another scale)
   leaves nothing out of the picture drawn now. */
TEST_F(BitmapDisplayTest, CoverOfAnotherSizeLeavesNothingOut)
{
    // The frame's cover marks most of the inside as empty. Used on the smaller opaque picture it
    // would cut holes, so the draw has to notice that the sizes differ and draw everything.
    R7F_BITMAP *framed = r7f_encapsulate_bitmap(frame_image(256, 200, 40));
    R7F_BITMAP *opaque = r7f_encapsulate_bitmap(make_image(128, 96));
    R7F_BITMAP_COVER cover;
    ASSERT_TRUE(r7f_measure_bitmap_cover(framed, &cover));
    al_set_target_backbuffer(display);
    ALLEGRO_BITMAP *expected = nullptr;
    for(bool covered : {false, true})
    {
        al_clear_to_color(al_map_rgb(0, 0, 0));
        if(covered)
            r7f_draw_covered_bitmap(opaque, &cover, al_map_rgb_f(1, 1, 1), 10, 2, 0);
        else
            r7f_draw_bitmap(opaque, al_map_rgb_f(1, 1, 1), 10, 2, 0, 0);
        if(!covered)
            expected = memory_copy(al_get_backbuffer(display));
    }
    EXPECT_TRUE(same_pixels(al_get_backbuffer(display), expected));
    al_destroy_bitmap(expected);
    r7f_destroy_bitmap(framed);
    r7f_destroy_bitmap(opaque);
}

/* A filtered picture drawn pixel for pixel keeps its filtering for later draws that
   need it: a half-pixel shift after a covered draw still blends neighbours. */
TEST_F(BitmapDisplayTest, CoveredDrawLeavesFilteringForLaterDraws)
{
    // The flags affect the picture only and go back to 0 at once, so the two targets are plain
    // video bitmaps.
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    R7F_BITMAP *picture = r7f_encapsulate_bitmap(make_image(40, 30));
    al_set_new_bitmap_flags(0);
    R7F_BITMAP_COVER cover;
    ASSERT_TRUE(r7f_measure_bitmap_cover(picture, &cover));
    ALLEGRO_BITMAP *expected = al_create_bitmap(200, 100);
    ALLEGRO_BITMAP *screen = al_create_bitmap(200, 100);
    for(ALLEGRO_BITMAP *target : {expected, screen})
    {
        al_set_target_bitmap(target);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        // Only the second target gets the covered draw, at a whole position where filtering is not
        // needed. It is cleared away again, so the one thing left to differ is the state the
        // picture was left in.
        if(target == screen)
            r7f_draw_covered_bitmap(picture, &cover, al_map_rgb_f(1, 1, 1), 100, 50, 0);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        // Half a pixel off both ways, so each drawn pixel blends neighbours. With filtering still
        // switched off the two targets would not match.
        r7f_draw_bitmap(picture, al_map_rgb_f(1, 1, 1), 30.5f, 20.5f, 0, 0);
    }
    EXPECT_TRUE(same_pixels(screen, expected));
    al_destroy_bitmap(expected);
    al_destroy_bitmap(screen);
    r7f_destroy_bitmap(picture);
}

/* Threaded loads on the driver, with the records and resource manager of BitmapTest. */
class BitmapLoadDisplayTest : public QbSuiteDisplayTest<64, 64, BitmapTest>
{
};

/* The fixture image with the padding the flags ask for, as a memory image. */
ALLEGRO_BITMAP *padded_fixture(int w, int h, int pad)
{
    // Stores the new-bitmap settings only, so the caller's video flags come back after the memory
    // image is made.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *image = make_image(w, h);
    _r7f_pad_bitmap(&image, pad);
    al_restore_state(&state);
    return image;
}

/* A picture reaches video memory pixel for pixel as decoded and padded, loaded on
   this thread or decoded on a worker: straight into the texture where the driver
   takes the decoded rows, through the driver where it must remake mipmaps. */
TEST_F(BitmapLoadDisplayTest, LoadsOnTheDriverHoldTheDecodedPixels)
{
    save_image(path("img7x5.png"), 7, 5);
    // Unfiltered, filtered, and with mipmaps. The last needs smaller levels made from the picture,
    // so it cannot take the same way into the texture as the others.
    const int samplings[] = {0, ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR, ALLEGRO_MIPMAP | ALLEGRO_MIN_LINEAR};
    const int paddings[] = {0, R7F_BITMAP_PAD_LEFT | R7F_BITMAP_PAD_BOTTOM, R7F_BITMAP_PAD_TOP | R7F_BITMAP_PAD_RIGHT,
                            R7F_BITMAP_PAD_ALL};
    for(int sampling : samplings)
        for(int pad : paddings)
        {
            SCOPED_TRACE(testing::Message() << "sampling " << sampling << ", padding " << pad);
            ALLEGRO_BITMAP *expected = padded_fixture(7, 5, pad);
            al_set_new_bitmap_flags(sampling);
            for(bool threaded : {false, true})
            {
                R7F_BITMAP *bitmap = load(path("img7x5.png"), pad, threaded);
                ASSERT_NE(bitmap, nullptr);
                // Also called for the load done at once, where there is nothing to wait for and it
                // simply returns true.
                EXPECT_TRUE(r7f_finish_bitmap_load(bitmap, nullptr));
                ASSERT_NE(bitmap->bitmap, _r7f_bitmap_placeholder);
                EXPECT_FALSE(al_get_bitmap_flags(bitmap->bitmap) & ALLEGRO_MEMORY_BITMAP) << threaded;
                // The mipmap flag must be there exactly when it was asked for, also when the
                // worker decoded the picture.
                EXPECT_EQ(al_get_bitmap_flags(bitmap->bitmap) & ALLEGRO_MIPMAP, sampling & ALLEGRO_MIPMAP);
                EXPECT_TRUE(same_pixels(bitmap->bitmap, expected)) << threaded;
                r7f_destroy_bitmap(bitmap);
            }
            al_destroy_bitmap(expected);
        }
}

/* ---- saving pictures ---------------------------------------------------- */

// A name whose extension no saver knows leaves the file of that name as it was; a
// known one replaces the file whole, through a symbolic link when it is one, with no
// temporary file left beside it.
TEST_F(BitmapTest, SavingAPictureTouchesNoFileWithoutASaverAndReplacesItWhole)
{
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *picture = qb_fixture_image(3, 2);
    ASSERT_NE(picture, nullptr);
    for(const char *name : {"old.unknownext", "old.txt", "noextension"})
    {
        SCOPED_TRACE(name);
        // Known contents in each file, so even a save that merely opened it for writing and then
        // gave up would show.
        qb_write_file(path(name), "thirteen byte");
        EXPECT_FALSE(r7f_save_image(path(name).c_str(), picture));
        EXPECT_EQ(qb_read_file(path(name)), "thirteen byte");
    }
    std::string target = path("kept.png"), linked = path("linked.png");
    qb_write_file(target, "thirteen byte");
    // A link left by an earlier run would make symlink fail.
    unlink(linked.c_str());
    // The link names its target without a directory, so it is resolved beside the link itself and
    // not in the working directory.
    ASSERT_EQ(symlink("kept.png", linked.c_str()), 0);
    ASSERT_TRUE(r7f_save_image(linked.c_str(), picture));
    struct stat info;
    // lstat looks at the link and not at the file behind it. A save that renamed a new file over
    // the link would leave a regular file here.
    ASSERT_EQ(lstat(linked.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // Read through the real name, which shows that the picture went into the file the link points
    // to.
    ALLEGRO_BITMAP *loaded = r7f_load_image(target.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(al_get_bitmap_width(loaded), 3);
    EXPECT_EQ(pixel(loaded, 2, 1), pixel(picture, 2, 1));
    al_destroy_bitmap(loaded);
    al_destroy_bitmap(picture);
    std::string listing;
    if(FILE *pipe = popen(("ls -a '" + dir + "'").c_str(), "r"))
    {
        char line[512];
        while(fgets(line, sizeof(line), pipe))
            listing += line;
        pclose(pipe);
    }
    // The dot after the name matters: it finds names that add a suffix to kept.png but not
    // kept.png itself.
    EXPECT_EQ(listing.find("kept.png."), std::string::npos) << listing;
}
