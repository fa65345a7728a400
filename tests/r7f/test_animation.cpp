// Animations on memory bitmaps: frame lists and frame choice by tick, capacities,
// the animation file read from hand-built bytes and written back byte for byte,
// damaged files, plain images and .ini descriptions, threaded loads, display loss,
// clones, drawing with flips at a depth, and the shipped animations.
#include "r7f/animation.h"
#include "r7f/animation_internal.h"
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/view.h"
#include "support/test_env.h"
#include "support/memory_target.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Runs once before any test. The system has to be installed before the image addon, and && keeps
// that order and stops at a failure.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

// Full white draws images with their own colours, without a tint.
const ALLEGRO_COLOR WHITE = {1, 1, 1, 1};

/* Builds animation file bytes field by field. */
struct AniBytes
{
    // Held in a std::string because it may contain zero bytes. The methods return the object
    // itself, so a file can be written as one chain.
    std::string bytes;
    AniBytes &raw(const std::string &text)
    {
        bytes += text;
        return *this;
    }
    AniBytes &header(int version = 1)
    {
        // The length is given because construction from a plain literal would stop at the first
        // zero. Five letters, six zeros and the version byte make a header of 12 bytes.
        bytes += std::string("VUKRE\0\0\0\0\0\0", 11);
        bytes += static_cast<char>(version);
        return *this;
    }
    // Low byte first: 300 is 0x012C and becomes 2C 01, while -1 becomes FF FF.
    AniBytes &i16(int value)
    {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>((value >> 8) & 0xFF);
        return *this;
    }
    // Takes 64 bits so that string sizes fit as arguments; only the low 32 bits are written,
    // lowest byte first.
    AniBytes &i32(int64_t value)
    {
        for(int i = 0; i < 4; i++)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    // Floats are stored as text after one length byte and without a terminator: "1.500000" is the
    // byte 8 and then eight characters.
    AniBytes &text_float(const std::string &text)
    {
        bytes += static_cast<char>(text.size());
        bytes += text;
        return *this;
    }
    // The image's bytes follow a four-byte length.
    AniBytes &blob(const std::string &png)
    {
        return i32(png.size()).raw(png);
    }
    // The numbers are passed as text, so a test can fix the exact digits or write something like
    // "nan".
    AniBytes &frame(int bitmap, const char *x, const char *y, const char *z, const char *w, const char *h,
                    const char *angle, int ticks, int flags)
    {
        i16(bitmap);
        for(const char *value : {x, y, z, w, h, angle})
            text_float(value);
        return i32(ticks).i32(flags);
    }
};

class AnimationTest : public ::testing::Test
{
protected:
    // The resource manager comes up before the bitmap and animation systems, whose images are
    // registered in it, and TearDown takes them down in reverse.
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        // Memory bitmaps need no display, so these tests can run without a window.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        r7f_color_white = al_map_rgb_f(1, 1, 1);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        ASSERT_TRUE(_r7f_init_bitmap_system());
        ASSERT_TRUE(_r7f_init_animation_system());
        // Taken after the systems are up, so that entries they may have made themselves are not
        // counted against a test.
        baseline = _r7f_resources;
        dir = qb_scratch_dir() + "/animation";
        mkdir(dir.c_str(), 0700);
        r7f_data_path = al_create_path_for_directory(dir.c_str());
        // The images are encoded here rather than stored as bytes, so the expected sizes and
        // offsets follow from whatever the encoder gives.
        png4x3 = png_bytes(4, 3);
        png8x6 = png_bytes(8, 6);
        qb_write_file(path("img4x3.png"), png4x3);
    }
    void TearDown() override
    {
        // Must run while the resource manager is still up. It catches a test, or the code under
        // test, that leaves an image registered.
        EXPECT_EQ(_r7f_resources, baseline) << "a resource entry outlived its animation";
        _r7f_exit_animation_system();
        _r7f_exit_bitmap_system();
        _r7f_uninitialize_resource_manager();
        al_destroy_path(r7f_data_path);
        // The path is a global, and a stale pointer would otherwise remain between tests.
        r7f_data_path = nullptr;
    }
    std::string path(const std::string &name) const
    {
        return dir + "/" + name;
    }
    // Encodes by saving to a file and reading it back. The same file name is reused, so only the
    // returned bytes last.
    std::string png_bytes(int w, int h)
    {
        ALLEGRO_BITMAP *image = qb_fixture_image(w, h);
        std::string file = path("fixture.png");
        EXPECT_TRUE(al_save_bitmap(file.c_str(), image));
        al_destroy_bitmap(image);
        return qb_read_file(file);
    }
    /* Two bitmaps and three frames, as the writer writes them. */
    AniBytes valid(int version = 1)
    {
        AniBytes a;
        a.header(version).i16(2).blob(png4x3).blob(png8x6).i16(3);
        // The numbers have six decimals because the writer produces them so; any other spelling
        // would break the byte comparison of a saved file. The ticks 3, 0 and 2 give a cycle of 5.
        a.frame(0, "1.500000", "-2.000000", "0.000000", "4.000000", "3.000000", "0.000000", 3, 0);
        a.frame(1, "0.000000", "0.000000", "10.250000", "8.000000", "6.000000", "1.570796", 0, 1);
        a.frame(1, "2.000000", "1.000000", "0.000000", "16.000000", "12.000000", "0.000000", 2, 3);
        return a.i32(R7F_ANIMATION_FLAG_ONCE);
    }
    // Calls the reader directly, without the loader around it. The file stays the caller's to
    // close, and the data has to be destroyed by the test.
    R7F_ANIMATION_DATA *read_bytes(const std::string &bytes, int flags = 0)
    {
        qb_write_file(path("bytes.ani"), bytes);
        ALLEGRO_FILE *file = al_fopen(path("bytes.ani").c_str(), "rb");
        R7F_ANIMATION_DATA *data = _r7f_load_animation_data_f(file, path("bytes.ani").c_str(), flags);
        al_fclose(file);
        return data;
    }
    // Goes through the public loader, which picks the format itself and can work on a thread.
    R7F_ANIMATION *load_bytes(const std::string &bytes, bool threaded = false)
    {
        qb_write_file(path("load.ani"), bytes);
        return r7f_load_animation(path("load.ani").c_str(), 0, threaded);
    }
    /* The valid file as "anim.ani", loaded at once. */
    R7F_ANIMATION *load_valid()
    {
        qb_write_file(path("anim.ani"), valid().bytes);
        return r7f_load_animation(path("anim.ani").c_str(), 0, false);
    }
    // Waits for the worker to finish, then takes over its result on this thread. The update's
    // return value tells whether the load succeeded.
    bool finish(R7F_ANIMATION *animation)
    {
        qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(animation->loader); }, 1);
        return r7f_update_animation(animation);
    }
    /* A created animation with one blank bitmap and frames of these ticks. */
    R7F_ANIMATION *with_ticks(std::vector<int> ticks, int flags = 0)
    {
        R7F_ANIMATION *animation = r7f_create_animation();
        r7f_animation_add_bitmap(animation, r7f_create_bitmap(2, 2, -1, -1, 0));
        for(int t : ticks)
            EXPECT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 2, 2, 0, t, 0));
        // Set directly on the data, after the frames are in.
        animation->data->flags = flags;
        return animation;
    }
    // Finds the frame by its address, so two frames with equal contents are still told apart; -1
    // means that no frame is shown.
    int frame_index(const R7F_ANIMATION *animation, int tick)
    {
        R7F_ANIMATION_FRAME *frame = r7f_animation_get_frame(animation, tick);
        for(int i = 0; frame && i < animation->data->frames; i++)
            if(animation->data->frame[i] == frame)
                return i;
        return -1;
    }
    int baseline = 0;
    std::string dir, png4x3, png8x6;
};

bool same_pixels(ALLEGRO_BITMAP *a, ALLEGRO_BITMAP *b)
{
    // Sizes come first, because the loops read both images with the bounds of the first.
    if(al_get_bitmap_width(a) != al_get_bitmap_width(b) || al_get_bitmap_height(a) != al_get_bitmap_height(b))
        return false;
    for(int y = 0; y < al_get_bitmap_height(a); y++)
        for(int x = 0; x < al_get_bitmap_width(a); x++)
            if(qb_pixel(a, x, y) != qb_pixel(b, x, y))
                return false;
    return true;
}

} // namespace

/* ---- frame lists ------------------------------------------------------------- */

TEST_F(AnimationTest, FramesAreChosenByTick)
{
    R7F_ANIMATION *animation = with_ticks({3, 0, 2});
    // One slot per tick: three for frame 0, none for frame 1, two for frame 2.
    const int list[] = {0, 0, 0, 2, 2};
    ASSERT_EQ(animation->data->frame_list_total, 5);
    for(int i = 0; i < 5; i++)
        EXPECT_EQ(animation->data->frame_list[i], list[i]);
    struct Case
    {
        // Looping takes the tick modulo 5: 7 gives slot 2 and so frame 0, 9 gives slot 4 and so
        // frame 2. Playing once stays on the last slot from tick 4 onwards, which is frame 2.
        int tick, looping, once;
    } cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 2, 2}, {4, 2, 2}, {5, 0, 2}, {7, 0, 2}, {9, 2, 2}, {1000, 0, 2}};
    for(const Case &c : cases)
    {
        animation->data->flags = 0;
        EXPECT_EQ(frame_index(animation, c.tick), c.looping) << "tick " << c.tick;
        animation->data->flags = R7F_ANIMATION_FLAG_ONCE;
        EXPECT_EQ(frame_index(animation, c.tick), c.once) << "tick " << c.tick << " once";
    }
    EXPECT_EQ(r7f_animation_get_bitmap(animation, 4), animation->data->bitmaps->bitmap[0]);
    // Frames 0 and 2 remain as 0 and 1. The first has no ticks, so the rebuilt list has two slots
    // and tick 0 now shows index 1.
    EXPECT_TRUE(r7f_animation_delete_frame(animation, 0));
    EXPECT_EQ(animation->data->frame_list_total, 2);
    EXPECT_EQ(frame_index(animation, 0), 1);
    r7f_destroy_animation(animation);
}

TEST_F(AnimationTest, FramesOfNoTicksAreNeverShown)
{
    // Negative ticks count as none, so the list is empty. Choosing a frame must then give null
    // rather than divide by a length of zero.
    R7F_ANIMATION *animation = with_ticks({0, -4, 0});
    EXPECT_EQ(animation->data->frame_list_total, 0);
    for(int tick : {0, 1, 50})
    {
        EXPECT_EQ(r7f_animation_get_frame(animation, tick), nullptr);
        EXPECT_EQ(r7f_animation_get_bitmap(animation, tick), nullptr);
    }
    r7f_destroy_animation(animation);
    R7F_ANIMATION *empty = r7f_create_animation();
    EXPECT_EQ(r7f_animation_get_frame(empty, 0), nullptr);
    r7f_destroy_animation(empty);
    EXPECT_EQ(r7f_animation_get_frame(nullptr, 0), nullptr);
}

TEST_F(AnimationTest, EditingRespectsTheCapacities)
{
    R7F_ANIMATION *animation = with_ticks({1000});
    // 1000 and 25 make 1025, one over the limit, while 24 in the next line fill it exactly.
    EXPECT_FALSE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 1, 1, 0, 25, 0)) << "1025 ticks per cycle";
    EXPECT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 1, 1, 0, 24, 0));
    // Added to the 1024 ticks already there, this value would overflow an int, so the check must
    // not rely on the plain sum.
    EXPECT_FALSE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 1, 1, 0, 0x7FFFFFFF, 0));
    // Frames without ticks use up the frame limit while the cycle stays at 1024.
    for(int i = animation->data->frames; i < R7F_ANIMATION_MAX_FRAMES; i++)
        ASSERT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 1, 1, 0, 0, 0)) << "1025 frames";
    EXPECT_EQ(animation->data->frame_list_total, 1024);

    for(int i = animation->data->bitmaps->count; i < R7F_ANIMATION_MAX_BITMAPS; i++)
        ASSERT_TRUE(r7f_animation_add_bitmap(animation, r7f_create_bitmap(1, 1, -1, -1, 0)));
    // A refused bitmap is not taken over, so the test still owns it and destroys it.
    R7F_BITMAP *extra = r7f_create_bitmap(1, 1, -1, -1, 0);
    EXPECT_FALSE(r7f_animation_add_bitmap(animation, extra)) << "257 bitmaps";
    r7f_destroy_bitmap(extra);
    EXPECT_FALSE(r7f_animation_add_bitmap(animation, nullptr));

    for(int index : {-1, 256, 9999})
    {
        EXPECT_FALSE(r7f_animation_delete_bitmap(animation, index));
        // 256 is a valid frame index here, as there are 1024 frames, so the first index past the
        // end is used instead.
        EXPECT_FALSE(r7f_animation_delete_frame(animation, index < 256 ? index : 1024));
    }
    EXPECT_TRUE(r7f_animation_delete_bitmap(animation, 255));
    EXPECT_EQ(animation->data->bitmaps->count, 255);
    EXPECT_TRUE(r7f_animation_build_frame_list(animation));
    r7f_destroy_animation(animation);
}

TEST_F(AnimationTest, NegativeFrameSizeIsTheBitmapsTargetSize)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    // The image is 2 x 2 but its target size is 30 x 40, which shows which of the two a frame
    // takes over.
    r7f_animation_add_bitmap(animation, r7f_create_bitmap(2, 2, 30, 40, 0));
    ASSERT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, -1, -1, 0, 1, 0));
    // Width and height are replaced separately: the given 5 stays and only the height comes from
    // the bitmap.
    ASSERT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 5, -1, 0, 1, 0));
    EXPECT_EQ(animation->data->frame[0]->width, 30.0f);
    EXPECT_EQ(animation->data->frame[0]->height, 40.0f);
    EXPECT_EQ(animation->data->frame[1]->width, 5.0f);
    EXPECT_EQ(animation->data->frame[1]->height, 40.0f);
    r7f_destroy_animation(animation);
}

/* ---- the file --------------------------------------------------------------- */

TEST_F(AnimationTest, HandBuiltFileReadsFieldByField)
{
    // Both versions share one layout, so the same checks hold for either.
    for(int version : {0, 1})
    {
        SCOPED_TRACE(version);
        AniBytes bytes = valid(version);
        R7F_ANIMATION_DATA *data = read_bytes(bytes.bytes);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->bitmaps->count, 2);
        ASSERT_EQ(data->frames, 3);
        EXPECT_EQ(data->flags, R7F_ANIMATION_FLAG_ONCE);
        const R7F_ANIMATION_FRAME &a = *data->frame[0], &b = *data->frame[1], &c = *data->frame[2];
        EXPECT_EQ(a.bitmap, 0);
        EXPECT_FLOAT_EQ(a.x, 1.5f);
        EXPECT_FLOAT_EQ(a.y, -2.0f);
        EXPECT_EQ(a.ticks, 3);
        EXPECT_FLOAT_EQ(b.z, 10.25f);
        EXPECT_FLOAT_EQ(b.angle, 1.570796f);
        EXPECT_EQ(b.flags, 1);
        EXPECT_EQ(c.bitmap, 1);
        EXPECT_FLOAT_EQ(c.width, 16.0f);
        EXPECT_EQ(c.flags, 3);
        EXPECT_EQ(data->frame_list_total, 5);
        // Slot 3 is the first after frame 0's three ticks, and frame 1 is skipped for having none.
        EXPECT_EQ(data->frame_list[3], 2);

        ALLEGRO_BITMAP *expected = qb_fixture_image(8, 6);
        EXPECT_TRUE(same_pixels(data->bitmaps->bitmap[1]->bitmap, expected));
        al_destroy_bitmap(expected);
        // Without a target size in the file, the image's own size is used.
        EXPECT_FLOAT_EQ(data->bitmaps->bitmap[1]->target_width, 8.0f);

        /* Each image is tracked under the file name at its blob's offset. */
        ASSERT_EQ(_r7f_resources, baseline + 2);
        // 12 bytes of header and 2 for the bitmap count put the first blob at 14. The offset
        // points at the blob's length, not at its image.
        EXPECT_EQ(_r7f_resource[baseline]->offset, 14);
        // The second blob follows the first one's four-byte length and its image.
        EXPECT_EQ(_r7f_resource[baseline + 1]->offset, 14 + 4 + static_cast<int>(png4x3.size()));
        EXPECT_EQ(std::string(_r7f_resource[baseline]->filename), path("bytes.ani"));
        _r7f_destroy_animation_data(data);
    }
}

TEST_F(AnimationTest, SavedFileIsByteForByteTheFileRead)
{
    R7F_ANIMATION *animation = load_bytes(valid().bytes);
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(r7f_save_animation(animation, path("saved.ani").c_str()));
    // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
    EXPECT_TRUE(qb_read_file(path("saved.ani")) == valid().bytes);
    r7f_destroy_animation(animation);

    /* Version 0 is written back as version 1. */
    animation = load_bytes(valid(0).bytes);
    ASSERT_TRUE(r7f_save_animation(animation, path("saved.ani").c_str()));
    // Byte 11, the last of the header, holds the version.
    EXPECT_EQ(qb_read_file(path("saved.ani"))[11], 1);
    r7f_destroy_animation(animation);
}

// In many locales the decimal sign is a comma, and "1,234568" would not be read back as the same
// number. Writing and reading both happen under such a locale here.
TEST_F(AnimationTest, CreatedAnimationRoundTripsWhateverTheLocale)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(qb_fixture_image(5, 4)));
    r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(qb_fixture_image(3, 3)));
    r7f_animation_add_frame(animation, 1, 1.2345678f, -0.5f, 3.0f, 10.0f, 20.0f, 0.25f, 4, ALLEGRO_FLIP_VERTICAL);
    r7f_animation_add_frame(animation, 0, 0, 0, -7.125f, 5, 4, 0, 0, 0);
    animation->data->flags = R7F_ANIMATION_FLAG_ONCE;
    // Copied at once, since a later setlocale may overwrite the returned text.
    std::string saved_locale = setlocale(LC_ALL, nullptr);
    // Takes the first of these locales that is installed. With none of them the test goes on in
    // the current one and checks just the round trip.
    for(const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if(setlocale(LC_ALL, name))
            break;
    ASSERT_TRUE(r7f_save_animation(animation, path("first.ani").c_str()));
    R7F_ANIMATION *again = r7f_load_animation(path("first.ani").c_str(), 0, false);
    // The locale belongs to the whole process, so it is put back before the remaining checks can
    // end the test.
    setlocale(LC_ALL, saved_locale.c_str());
    ASSERT_NE(again, nullptr);
    const std::string first = qb_read_file(path("first.ani"));
    EXPECT_EQ(first[11], 1);
    // 1.2345678 is rounded to eight characters, hence the length byte 8. The literal is split
    // because the hex escape would otherwise swallow the digits after it.
    EXPECT_NE(first.find("\x08" "1.234568"), std::string::npos) << "floats as six-decimal text";
    ASSERT_EQ(again->data->frames, 2);
    EXPECT_FLOAT_EQ(again->data->frame[0]->x, 1.234568f);
    EXPECT_EQ(again->data->frame[0]->flags, ALLEGRO_FLIP_VERTICAL);
    EXPECT_FLOAT_EQ(again->data->frame[1]->z, -7.125f);
    EXPECT_EQ(again->data->flags, R7F_ANIMATION_FLAG_ONCE);
    EXPECT_TRUE(same_pixels(again->data->bitmaps->bitmap[0]->bitmap, animation->data->bitmaps->bitmap[0]->bitmap));
    ASSERT_TRUE(r7f_save_animation(again, path("second.ani").c_str()));
    // Rounding happens only on the first save, so saving the loaded copy must change nothing more.
    EXPECT_TRUE(qb_read_file(path("second.ani")) == first);
    r7f_destroy_animation(again);
    r7f_destroy_animation(animation);
}

TEST_F(AnimationTest, DamagedFilesAreRefusedAndLeaveNothingBehind)
{
    const std::string frame_tail = AniBytes().i32(0).bytes;
    // Wraps frames in an otherwise valid file with one image, so a refusal is due to the frames
    // alone. They come after the image, which is therefore already loaded by then and has to be
    // released.
    auto one_frame = [&](std::function<void(AniBytes &)> frames) {
        AniBytes a;
        a.header().i16(1).blob(png4x3);
        frames(a);
        return a.i32(0).bytes;
    };
    // Each case spoils one thing. Replaced headers are followed by the valid file from byte 12 on,
    // and the file claiming 257 bitmaps has five bytes for each, so a simple comparison of the
    // count with the remaining length would not catch it.
    struct Case
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"other header", "VUKRF" + valid().bytes.substr(5)},
        {"bytes in the padding", valid().bytes.substr(0, 7) + "x" + valid().bytes.substr(8)},
        {"negative version", AniBytes().header(-1).bytes + valid().bytes.substr(12)},
        {"version 2", AniBytes().header(2).bytes + valid().bytes.substr(12)},
        {"30000 bitmaps", AniBytes().header().i16(30000).blob(png4x3).i16(0).i32(0).bytes},
        {"257 bitmaps", AniBytes().header().i16(257).bytes + std::string(257 * 5, '\0')},
        {"negative bitmap count", AniBytes().header().i16(-1).i16(0).i32(0).bytes},
        {"blob longer than the file", AniBytes().header().i16(1).i32(1 << 30).raw(png4x3).bytes},
        {"empty blob", AniBytes().header().i16(1).i32(0).i16(0).i32(0).bytes},
        {"no image in the blob", AniBytes().header().i16(1).blob("not a png at all").i16(0).i32(0).bytes},
        {"2000 frames", one_frame([](AniBytes &a) { a.i16(2000); })},
        {"more frames than bytes", one_frame([](AniBytes &a) {
             // Announces three frames but holds one.
             a.i16(3).frame(0, "0", "0", "0", "1", "1", "0", 1, 0);
         })},
        {"frame names bitmap 300", one_frame([](AniBytes &a) {
             // Written as 2C 01. A reader that kept only the low byte would see 44 instead of 300.
             a.i16(1).frame(300, "0", "0", "0", "1", "1", "0", 1, 0);
         })},
        {"frame names bitmap -1", one_frame([](AniBytes &a) {
             a.i16(1).frame(-1, "0", "0", "0", "1", "1", "0", 1, 0);
         })},
        {"frame names bitmap 1 of 1", one_frame([](AniBytes &a) {
             // Index 1 with one bitmap is the first invalid index, the edge an inexact comparison
             // would let through.
             a.i16(1).frame(1, "0", "0", "0", "1", "1", "0", 1, 0);
         })},
        {"NaN width", one_frame([](AniBytes &a) { a.i16(1).frame(0, "0", "0", "0", "nan", "1", "0", 1, 0); })},
        {"NaN height", one_frame([](AniBytes &a) { a.i16(1).frame(0, "0", "0", "0", "1", "-nan", "0", 1, 0); })},
        {"1025 ticks", one_frame([](AniBytes &a) {
             // Either frame alone would fit; only their sum of 1025 passes the limit.
             a.i16(2).frame(0, "0", "0", "0", "1", "1", "0", 1000, 0).frame(0, "0", "0", "0", "1", "1", "0", 25, 0);
         })},
    };
    for(const Case &c : cases)
    {
        EXPECT_EQ(read_bytes(c.bytes), nullptr) << c.what;
        // Images read before the fault was met must be unregistered again.
        EXPECT_EQ(_r7f_resources, baseline) << c.what;
    }
    /* Every cut of a valid file. */
    const std::string whole = valid().bytes;
    // Covers an end of file inside every field; the longest cut lacks only the last byte of the
    // flags.
    for(size_t length = 0; length < whole.size(); length++)
    {
        // ASSERT stops at the first bad length, where EXPECT would report one failure after
        // another.
        ASSERT_EQ(read_bytes(whole.substr(0, length)), nullptr) << "cut at " << length;
        ASSERT_EQ(_r7f_resources, baseline);
    }
    // The reader stops after the flags, so an animation can be embedded in a larger file.
    R7F_ANIMATION_DATA *data = read_bytes(whole + "trailing bytes belong to the file around it");
    EXPECT_NE(data, nullptr);
    _r7f_destroy_animation_data(data);
    EXPECT_EQ(_r7f_load_animation_data_f(nullptr, "none", 0), nullptr);
}

TEST_F(AnimationTest, UnreadableFilesFallBackToAnImageThroughTheLoader)
{
    for(int version : {2, -1})
    {
        // Only the version differs from a valid file. The bytes do not form an image either, so
        // the public loader ends with null.
        std::string bytes = AniBytes().header(version).bytes + valid().bytes.substr(12);
        EXPECT_EQ(load_bytes(bytes), nullptr) << version;
    }
    EXPECT_EQ(r7f_load_animation(path("missing.ani").c_str(), 0, false), nullptr);
    EXPECT_EQ(r7f_load_animation(nullptr, 0, false), nullptr);
    /* An open file that holds no animation gives a handle without data. */
    qb_write_file(path("junk.ani"), "junk");
    ALLEGRO_FILE *file = al_fopen(path("junk.ani").c_str(), "rb");
    R7F_ANIMATION *animation = r7f_load_animation_f(file, path("junk.ani").c_str(), 0);
    al_fclose(file);
    // Unlike loading by name, this call returns a handle even on failure. Its data is null, and
    // the calls below have to cope with that.
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->data, nullptr);
    EXPECT_EQ(r7f_animation_get_frame(animation, 0), nullptr);
    EXPECT_FALSE(r7f_save_animation(animation, path("nothing.ani").c_str()));
    r7f_destroy_animation(animation);
}

TEST_F(AnimationTest, WriterRefusesWhatTheReaderWouldMisread)
{
    // Builds an animation whose only frame uses bitmap 1, so that removing bitmap 0 leaves the
    // frame pointing past the end.
    auto build = [&]() {
        R7F_ANIMATION *animation = r7f_create_animation();
        r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(qb_fixture_image(2, 2)));
        r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(qb_fixture_image(3, 2)));
        r7f_animation_add_frame(animation, 1, 0, 0, 0, 3, 2, 0, 1, 0);
        return animation;
    };
    R7F_ANIMATION *dangling = build();
    // The 3 x 2 image moves to index 0, but the frame still names 1 in a list that now holds one
    // bitmap.
    ASSERT_TRUE(r7f_animation_delete_bitmap(dangling, 0));
    EXPECT_EQ(dangling->data->frame[0]->bitmap, 1) << "frames are not renumbered";
    R7F_ANIMATION *nan_size = build();
    // Changed in the data itself, which gets the value past any check made when adding a frame.
    // The 5000 ticks below could not be added either, with a limit of 1024 per cycle.
    nan_size->data->frame[0]->height = std::nanf("");
    R7F_ANIMATION *long_cycle = build();
    long_cycle->data->frame[0]->ticks = 5000;
    for(R7F_ANIMATION *animation : {dangling, nan_size, long_cycle})
    {
        EXPECT_FALSE(r7f_save_animation(animation, path("refused.ani").c_str()));
        // The whole animation has to be checked before output starts, or a refused save would
        // leave half a file.
        EXPECT_EQ(qb_read_file(path("refused.ani")).size(), 0u) << "nothing is written";
        r7f_destroy_animation(animation);
    }
    EXPECT_FALSE(r7f_save_animation(nullptr, path("refused.ani").c_str()));
    R7F_ANIMATION *fine = build();
    EXPECT_FALSE(r7f_save_animation(fine, path("no/such/dir.ani").c_str()));
    r7f_destroy_animation(fine);
}

/* ---- images and descriptions --------------------------------------------------- */

TEST_F(AnimationTest, PlainImageIsOneFrameOfOneTick)
{
    // Padding adds one pixel on each chosen side: all four turn 4 x 3 into 6 x 5, the left alone
    // gives 5 x 3. The frame keeps 4 x 3, so a padded image is still laid out at its real size.
    struct Case
    {
        int flags;
        int image_w, image_h;
    } cases[] = {{0, 4, 3}, {R7F_BITMAP_PAD_ALL, 6, 5}, {R7F_BITMAP_PAD_LEFT, 5, 3}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.flags);
        R7F_ANIMATION *animation = r7f_load_animation(path("img4x3.png").c_str(), c.flags, false);
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->data->frames, 1);
        const R7F_ANIMATION_FRAME &frame = *animation->data->frame[0];
        EXPECT_EQ(frame.ticks, 1);
        EXPECT_EQ(frame.width, 4.0f);
        EXPECT_EQ(frame.height, 3.0f);
        R7F_BITMAP *bitmap = r7f_animation_get_bitmap(animation, 0);
        EXPECT_EQ(al_get_bitmap_width(bitmap->bitmap), c.image_w);
        EXPECT_EQ(al_get_bitmap_height(bitmap->bitmap), c.image_h);
        // One image gives one resource entry, padded or not.
        EXPECT_EQ(_r7f_resources, baseline + 1);
        r7f_destroy_animation(animation);
    }
}

TEST_F(AnimationTest, DescriptionsReadTheSectionThenAnimationThenBitmap)
{
    qb_write_file(path("anim.ani"), valid().bytes);
    // The keys are spread over the sections on purpose: the width is only under Animation and the
    // height only under Bitmap, while the file name occurs in several.
    qb_write_file(path("desc.ini"), "[Animation]\n"
                                    "filename = img4x3.png\n"
                                    "target_width = 48\n"
                                    "\n"
                                    "[Bitmap]\n"
                                    "target_height = 24.5\n"
                                    "\n"
                                    "[Size 1.0]\n"
                                    "filename = anim.ani\n"
                                    "\n"
                                    "[Escape]\n"
                                    "filename = ../img4x3.png\n");
    // The part after # names a section. "Size 1.0" supplies its own file name with three frames
    // and takes both sizes from the other sections. "Size 9.0" does not exist, so everything comes
    // from the fallbacks and the plain image gives one frame.
    struct Case
    {
        const char *name;
        int frames;
    } cases[] = {{"desc.ini", 1}, {"desc.ini#Size 1.0", 3}, {"desc.ini#Size 9.0", 1}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        R7F_ANIMATION *animation = r7f_load_animation(path(c.name).c_str(), 0, false);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->target_width, 48.0f);
        EXPECT_EQ(animation->target_height, 24.5f);
        ASSERT_EQ(animation->data->frames, c.frames);
        for(int i = 0; i < c.frames; i++)
        {
            // The target size replaces the size of every frame, whatever the animation file says.
            EXPECT_EQ(animation->data->frame[i]->width, 48.0f);
            EXPECT_EQ(animation->data->frame[i]->height, 24.5f);
        }
        r7f_destroy_animation(animation);
    }
    EXPECT_EQ(r7f_load_animation(path("desc.ini#Escape").c_str(), 0, false), nullptr);
    // Without the description itself there is nothing to fall back on, even though a section is
    // named.
    EXPECT_EQ(r7f_load_animation(path("missing.ini#Size 1.0").c_str(), 0, false), nullptr);
}

/* ---- lifetime ------------------------------------------------------------------ */

TEST_F(AnimationTest, ThreadedLoadShowsThePlaceholderUntilItsUpdate)
{
    qb_write_file(path("anim.ani"), valid().bytes);
    // These keys stand before any section header, and only a width is given, so the height has to
    // come from elsewhere.
    qb_write_file(path("sized.ini"), "filename = anim.ani\ntarget_width = 20\n");
    R7F_ANIMATION *animation = r7f_load_animation(path("sized.ini").c_str(), 0, true);
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->data->frames, 1);
    // The flag marks the bitmaps as not owned: the placeholder belongs to the animation system and
    // serves other handles too, so destroying this one must not free it.
    EXPECT_TRUE(animation->data->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS);
    EXPECT_EQ(r7f_animation_get_bitmap(animation, 0), _r7f_animation_placeholder);
    EXPECT_EQ(animation->data->frame[0]->width, 20.0f) << "the placeholder takes the target size";
    // No target height was given, so the height stays at the placeholder's own 1.
    EXPECT_EQ(animation->data->frame[0]->height, 1.0f);
    qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(animation->loader); }, 1);
    // Loading is split in two: the worker only reads, and the images enter the shared resource
    // table during the update on the calling thread.
    EXPECT_EQ(_r7f_resources, baseline) << "the worker registers nothing";
    ASSERT_TRUE(r7f_update_animation(animation));
    ASSERT_EQ(animation->data->frames, 3);
    EXPECT_EQ(animation->data->frame[2]->width, 20.0f);
    // The width is replaced by 20 as described, while the height keeps the 12 from the file.
    EXPECT_EQ(animation->data->frame[2]->height, 12.0f);
    EXPECT_EQ(_r7f_resources, baseline + 2);
    // Offsets must be right for threaded loads too, since a reload after display loss depends on
    // them.
    EXPECT_EQ(_r7f_resource[baseline + 1]->offset, 14 + 4 + static_cast<int>(png4x3.size()));
    // With nothing left to take over, a second update still reports success.
    EXPECT_TRUE(r7f_update_animation(animation));
    r7f_destroy_animation(animation);

    // A threaded load cannot know yet that the file is absent, so it returns a handle and the
    // failure shows only at the update.
    R7F_ANIMATION *missing = r7f_load_animation(path("missing.png").c_str(), 0, true);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(finish(missing));
    EXPECT_EQ(r7f_animation_get_frame(missing, 0), nullptr);
    r7f_destroy_animation(missing);
}

TEST_F(AnimationTest, HandleDestroyedBeforeItsUpdateLeavesThePlaceholderAlone)
{
    qb_write_file(path("anim.ani"), valid().bytes);
    // Destroyed straight after the start, when the worker may still be running. Repeating it gives
    // different timings a chance.
    for(int i = 0; i < 3; i++)
        r7f_destroy_animation(r7f_load_animation(path("anim.ani").c_str(), 0, true));
    R7F_ANIMATION *animation = r7f_load_animation(path("img4x3.png").c_str(), 0, true);
    // The other case: the worker is done, but its result was never taken over and has to be
    // released with the handle.
    qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(animation->loader); }, 1);
    r7f_destroy_animation(animation);
    // A handle that wrongly freed the shared placeholder would show here as a null or as a changed
    // pixel.
    ASSERT_NE(_r7f_animation_placeholder, nullptr);
    ASSERT_NE(_r7f_animation_placeholder->bitmap, nullptr);
    EXPECT_EQ(qb_pixel(_r7f_animation_placeholder->bitmap, 0, 0), (QB_RGBA{255, 255, 255, 255}));
}

TEST_F(AnimationTest, ImagesComeBackFromTheirFileAfterDisplayLoss)
{
    R7F_ANIMATION *animation = load_valid();
    R7F_ANIMATION *image = r7f_load_animation(path("img4x3.png").c_str(), 0, false);
    // Destroys the images but keeps their R7F_BITMAP objects, so pointers held by the frames' list
    // stay valid across the reload.
    r7f_unload_resources();
    EXPECT_EQ(animation->data->bitmaps->bitmap[1]->bitmap, nullptr);
    r7f_reload_resources();
    ALLEGRO_BITMAP *small = qb_fixture_image(4, 3), *large = qb_fixture_image(8, 6);
    EXPECT_TRUE(same_pixels(animation->data->bitmaps->bitmap[0]->bitmap, small));
    // The second image can come back right only if it is read at its own offset within the
    // animation file.
    EXPECT_TRUE(same_pixels(animation->data->bitmaps->bitmap[1]->bitmap, large));
    EXPECT_TRUE(same_pixels(image->data->bitmaps->bitmap[0]->bitmap, small));
    al_destroy_bitmap(small);
    al_destroy_bitmap(large);
    r7f_destroy_animation(animation);
    r7f_destroy_animation(image);
}

TEST_F(AnimationTest, ClonesOwnCopiesUnlessTheBitmapsAreShared)
{
    R7F_ANIMATION *animation = load_valid();
    R7F_ANIMATION *clone = r7f_clone_animation(animation);
    ASSERT_NE(clone, nullptr);
    // The clone holds finished data and has no load of its own to wait for.
    EXPECT_EQ(clone->loader, nullptr);
    ASSERT_EQ(clone->data->bitmaps->count, 2);
    ASSERT_EQ(clone->data->frames, 3);
    EXPECT_EQ(clone->data->flags, animation->data->flags);
    EXPECT_EQ(clone->data->frame_list_total, 5);
    // Both the wrapper and the image inside it must be new; sharing either would leave the clone
    // with freed memory later.
    EXPECT_NE(clone->data->bitmaps->bitmap[1], animation->data->bitmaps->bitmap[1]);
    EXPECT_NE(clone->data->bitmaps->bitmap[1]->bitmap, animation->data->bitmaps->bitmap[1]->bitmap);
    EXPECT_TRUE(same_pixels(clone->data->bitmaps->bitmap[1]->bitmap, animation->data->bitmaps->bitmap[1]->bitmap));
    EXPECT_EQ(clone->data->frame[2]->width, 16.0f);
    // Two images for the source and two for the copy, each tracked separately so that each can be
    // reloaded.
    EXPECT_EQ(_r7f_resources, baseline + 4);
    // Goes first on purpose, to show that the clone needs nothing from it.
    r7f_destroy_animation(animation);
    ALLEGRO_BITMAP *small = qb_fixture_image(4, 3);
    EXPECT_TRUE(same_pixels(clone->data->bitmaps->bitmap[0]->bitmap, small)) << "the copy outlives its source";
    al_destroy_bitmap(small);

    /* Shared bitmaps stay shared, and an untracked image cannot be copied. */
    R7F_ANIMATION *shared = r7f_load_animation(path("img4x3.png").c_str(), 0, true);
    R7F_ANIMATION *shared_clone = r7f_clone_animation(shared);
    ASSERT_NE(shared_clone, nullptr);
    EXPECT_EQ(shared_clone->data->bitmaps, shared->data->bitmaps);
    R7F_ANIMATION *created = r7f_create_animation();
    // An image wrapped from memory has no file entry behind it, and cloning goes by that entry, so
    // it gives null.
    r7f_animation_add_bitmap(created, r7f_encapsulate_bitmap(qb_fixture_image(2, 2)));
    EXPECT_EQ(r7f_clone_animation(created), nullptr);
    r7f_destroy_animation(created);
    r7f_destroy_animation(shared_clone);
    r7f_destroy_animation(shared);
    r7f_destroy_animation(clone);
}

TEST_F(AnimationTest, AtlasTakesEveryImage)
{
    R7F_ANIMATION *animation = load_valid();
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(r7f_add_animation_to_atlas(atlas, animation, 0));
    EXPECT_EQ(atlas->slots, 2);
    // The image has been moved into the atlas sheet and is now a part of it.
    EXPECT_TRUE(al_is_sub_bitmap(animation->data->bitmaps->bitmap[1]->bitmap));
    r7f_destroy_animation(animation);
    // Destroying the animation gives both slots back, which has to happen while the atlas still
    // exists.
    EXPECT_EQ(atlas->slots, 0);
    r7f_destroy_atlas(atlas);
}

TEST_F(AnimationTest, ShippedAnimationsLoad)
{
    std::string data = qb_build_dir() + "/data/";
    int loaded = 0;
    // Reads the animations of the built data, so a broken or wrongly converted file fails here
    // under its own name.
    for(const char *folder : {"graphics/core", "characters/guy", "characters/guru"})
    {
        DIR *entries = opendir((data + folder).c_str());
        ASSERT_NE(entries, nullptr) << folder;
        while(dirent *entry = readdir(entries))
        {
            std::string name = entry->d_name;
            // The length is tested first because size() - 4 would wrap around for shorter names
            // such as "..".
            if(name.size() < 4 || name.substr(name.size() - 4) != ".ani")
                continue;
            SCOPED_TRACE(name);
            R7F_ANIMATION *animation = r7f_load_animation((data + folder + "/" + name).c_str(), 0, false);
            ASSERT_NE(animation, nullptr);
            EXPECT_GT(animation->data->frames, 0);
            // Frames alone are not enough: with no ticks at all, nothing would ever be shown.
            EXPECT_GT(animation->data->frame_list_total, 0);
            EXPECT_NE(r7f_animation_get_bitmap(animation, 0), nullptr);
            r7f_destroy_animation(animation);
            loaded++;
        }
        closedir(entries);
    }
    // Guards against passing without having tested anything, for instance when the folders are
    // empty.
    EXPECT_GT(loaded, 10);
    // Goes through a description with a section name that itself contains a blank and a dot.
    R7F_ANIMATION *bomb = r7f_load_animation((data + "graphics/core/bomb.ini#Size 2.0").c_str(), 0, false);
    ASSERT_NE(bomb, nullptr);
    EXPECT_GT(bomb->data->frame[0]->width, 0.0f);
    r7f_destroy_animation(bomb);
}

/* ---- drawing ------------------------------------------------------------------- */

class AnimationDrawTest : public AnimationTest, protected QbMemoryTarget
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since it checks Allegro and chooses memory bitmaps, which
        // the reference image below relies on.
        AnimationTest::SetUp();
        open_target(200, 100, al_map_rgba(0, 0, 0, 0));
        // Each expected picture is drawn here with plain bitmap calls and then compared pixel by
        // pixel with the animation's.
        reference = al_create_bitmap(200, 100);
        /* Bitmap 0 is 4 x 2 and asymmetric; bitmap 1 is 40 x 20. */
        animation = r7f_create_animation();
        r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(qb_fixture_image(4, 2)));
        r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(qb_fixture_image(40, 20)));
        // Each frame lasts one tick, so tick n shows frame n. This first frame is 40 x 20 and
        // serves as the box in which the others are mirrored.
        r7f_animation_add_frame(animation, 0, 0, 0, 0, 40, 20, 0, 1, 0);
        r7f_animation_add_frame(animation, 0, 10, 5, 0, 20, 10, 0, 1, 0);
        r7f_animation_add_frame(animation, 0, 0, 0, 0, 20, 10, 0, 1, ALLEGRO_FLIP_HORIZONTAL);
        // Its z of 50 tests the depth offset.
        r7f_animation_add_frame(animation, 0, 4, 2, 50, 20, 10, 0, 1, 0);
        r7f_animation_add_frame(animation, 1, 3, 4, 0, 40, 20, 0, 1, 0);
        // Names a bitmap that does not exist. Its size is given outright, so no bitmap is needed
        // to work it out.
        r7f_animation_add_frame(animation, 7, 0, 0, 0, 40, 20, 0, 1, 0);
    }
    void TearDown() override
    {
        // Must precede the base TearDown, which compares the resource count and then shuts the
        // systems down.
        r7f_destroy_animation(animation);
        al_destroy_bitmap(reference);
        close_target();
        AnimationTest::TearDown();
    }
    using QbMemoryTarget::clear;
    // The using line above keeps the inherited overloads visible, which this one would otherwise
    // hide. It also makes the cleared bitmap the drawing target, and the tests rely on that for
    // the draw that follows.
    void clear(ALLEGRO_BITMAP *bitmap)
    {
        al_set_target_bitmap(bitmap);
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    }
    bool same()
    {
        return same_pixels(target, reference);
    }
    // Looks at alpha only. Paired with same(), it keeps two empty pictures from passing as a
    // match.
    bool blank()
    {
        for(int y = 0; y < 100; y++)
            for(int x = 0; x < 200; x++)
                if(qb_pixel(target, x, y)[3])
                    return false;
        return true;
    }
    R7F_BITMAP *bitmap(int index)
    {
        return animation->data->bitmaps->bitmap[index];
    }
    ALLEGRO_BITMAP *reference = nullptr;
    R7F_ANIMATION *animation = nullptr;
};

TEST_F(AnimationDrawTest, FlipsMirrorAboutTheFirstFrame)
{
    // A mirrored offset is box size minus offset minus frame size. Frame 1 gives 40 - 10 - 20 =
    // 10, so it stays at x 60; frame 2 gives 40 - 0 - 20 = 20 and moves from 50 to 70. The
    // caller's flags are combined with the frame's by exclusive or, so flipping twice cancels out.
    // Scale 2 turns 20 into 40, hence x 90, but leaves the depth of 50 alone.
    struct Case
    {
        const char *what;
        int tick, flags;
        float scale;
        float x, y, z, w, h; /* the bitmap draw expected at (50, 30, 0) */
        int drawn_flags;
    } cases[] = {
        {"first frame", 0, 0, 1, 50, 30, 0, 40, 20, 0},
        {"offset frame", 1, 0, 1, 60, 35, 0, 20, 10, 0},
        {"horizontal flip, frame inside the box", 1, ALLEGRO_FLIP_HORIZONTAL, 1, 60, 35, 0, 20, 10, 1},
        {"vertical flip", 1, ALLEGRO_FLIP_VERTICAL, 1, 60, 35, 0, 20, 10, 2},
        {"frame that flips itself", 2, 0, 1, 70, 30, 0, 20, 10, 1},
        {"frame flip undone by the caller", 2, ALLEGRO_FLIP_HORIZONTAL, 1, 50, 30, 0, 20, 10, 0},
        {"both flips", 2, 3, 1, 50, 40, 0, 20, 10, 2},
        {"depth offset", 3, 0, 1, 54, 32, 50, 20, 10, 0},
        {"scale 2 keeps the depth offset", 3, 0, 2, 58, 34, 50, 40, 20, 0},
        {"scale 2 doubles the mirror offset", 2, 0, 2, 90, 30, 0, 40, 20, 1},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        clear(target);
        r7f_draw_scaled_animation(animation, WHITE, c.tick, 50, 30, 0, c.scale, c.flags);
        clear(reference);
        r7f_draw_scaled_bitmap(bitmap(0), WHITE, c.x, c.y, c.z, c.w, c.h, c.drawn_flags);
        al_set_target_bitmap(target);
        EXPECT_TRUE(same());
        EXPECT_FALSE(blank());
        // At scale 1 the plain call must give the same picture, so the reference is used again.
        if(c.scale == 1)
        {
            clear(target);
            r7f_draw_animation(animation, WHITE, c.tick, 50, 30, 0, c.flags);
            EXPECT_TRUE(same()) << "plain draw";
        }
    }
}

TEST_F(AnimationDrawTest, RotatedFramesCentreOnTheRotationPoint)
{
    /* Frame 4 is bitmap 1 at its own target size, so both ratios are 1; frame 1
       draws bitmap 0 (4 x 2) at 20 x 10, ratio 5. */
    struct Case
    {
        int tick;
        float scale;
        int bitmap;
        float cx, cy, x, y, kx, ky;
        int flags;
    } cases[] = {
        {4, 1, 1, 20 - 3, 10 - 4, 100, 50, 1, 1, 0},
        {4, 2, 1, 20 - 3, 10 - 4, 100, 50, 2, 2, 0},
        {1, 1, 0, 4 - 10, 2 - 5, 100, 50, 5, 5, 0},
        {1, 1, 0, 4 - 10, 2 - 5, 100, 50, 5, 5, ALLEGRO_FLIP_HORIZONTAL},
    };
    for(const Case &c : cases)
    {
        // Gives each tick and scale a number for the failure message: tick 4 at scale 2 shows as
        // 42.
        SCOPED_TRACE(c.tick * 10 + c.scale);
        clear(target);
        r7f_draw_rotated_scaled_animation(animation, WHITE, c.tick, 20, 10, 100, 50, 0, 0.3f, c.scale, c.flags);
        clear(reference);
        r7f_draw_scaled_rotated_bitmap(bitmap(c.bitmap), WHITE, c.cx, c.cy, c.x, c.y, 0, 0.3f, c.kx, c.ky,
                                       c.flags);
        EXPECT_TRUE(same());
        EXPECT_FALSE(blank());
        if(c.scale == 1)
        {
            clear(target);
            r7f_draw_rotated_animation(animation, WHITE, c.tick, 20, 10, 100, 50, 0, 0.3f, c.flags);
            EXPECT_TRUE(same());
        }
    }
}

TEST_F(AnimationDrawTest, NothingIsDrawnWithoutAFrameOrItsBitmap)
{
    // All the calls below draw on the same cleared target, so one check at the end covers them
    // together.
    clear(target);
    r7f_draw_animation(animation, WHITE, 5, 50, 30, 0, 0); /* names bitmap 7 */
    r7f_draw_rotated_animation(animation, WHITE, 5, 0, 0, 50, 30, 0, 0, 0);
    r7f_draw_scaled_rotated_animation_region(animation, 0, 0, 10, 10, WHITE, 5, 0, 0, 50, 30, 0, 1, 0, 0);
    r7f_draw_animation(nullptr, WHITE, 0, 50, 30, 0, 0);
    // Has a bitmap and frames but no ticks, so no frame is ever current; the next animation has no
    // frames at all.
    R7F_ANIMATION *silent = with_ticks({0, 0});
    r7f_draw_animation(silent, WHITE, 0, 50, 30, 0, 0);
    r7f_draw_rotated_scaled_animation(silent, WHITE, 0, 0, 0, 50, 30, 0, 0, 1, 0);
    r7f_destroy_animation(silent);
    R7F_ANIMATION *empty = r7f_create_animation();
    r7f_draw_scaled_animation(empty, WHITE, 0, 50, 30, 0, 1, 0);
    r7f_destroy_animation(empty);
    EXPECT_TRUE(blank());
}

TEST_F(AnimationDrawTest, RegionDrawsPartOfTheFrame)
{
    clear(target);
    /* The left half of frame 4 (bitmap 1 at its own size), centred on (0, 0). */
    r7f_draw_scaled_rotated_animation_region(animation, 0, 0, 20, 20, WHITE, 4, 3, 4, 60, 40, 0, 1, 0, 0);
    // Start beyond the opposite edges, so the first drawn pixel sets both. If nothing is drawn
    // they stay at 200 and -1 and the checks fail.
    int left = 200, right = -1;
    for(int y = 0; y < 100; y++)
        for(int x = 0; x < 200; x++)
            if(qb_pixel(target, x, y)[3])
            {
                left = std::min(left, x);
                // One past the last drawn column, so right minus left is the width: 80 - 60 = 20.
                right = std::max(right, x + 1);
            }
    EXPECT_EQ(left, 60);
    EXPECT_EQ(right, 80);
}
