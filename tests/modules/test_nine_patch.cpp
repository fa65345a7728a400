// Nine-patch bitmaps on memory images: marker parsing, padding, the layout of the
// nine pieces, drawing at and below the natural size, concurrent draws, and loads
// from images and descriptions through the resource manager.
#include "modules/nine_patch.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The image addon needs the system installed first, and && keeps that order. The result is stored,
// not checked here, so that a failure is reported by SetUp in the tests themselves.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

/* Border pixels by letter: k black, w white, . transparent, r red, h half-clear
   black, z a transparent pixel with colour. */
ALLEGRO_COLOR marker_color(char c)
{
    switch(c)
    {
        case 'k':
            return al_map_rgba(0, 0, 0, 255);
        case 'w':
            return al_map_rgba(255, 255, 255, 255);
        case 'r':
            return al_map_rgba(255, 0, 0, 255);
        case 'h':
            return al_map_rgba(0, 0, 0, 128);
        // Alpha is 0 but the colour is not, so this pixel is recognised as clear only by code that
        // looks at alpha alone.
        case 'z':
            return al_map_rgba(90, 40, 10, 0);
        default:
            return al_map_rgba(0, 0, 0, 0);
    }
}

// top and left fix the image size, two pixels more than their lengths for the corners. bottom and
// right may be shorter or empty, and what they leave out is transparent.
struct Border
{
    std::string top, left, bottom, right; /* pixels 1 .. n - 2 of each edge */
    std::string corners = "....";         /* top-left, top-right, bottom-left, bottom-right */
};

/* An image of the border's size whose inner pixels have their own colours. */
ALLEGRO_BITMAP *make_patch_image(const Border &border)
{
    int w = static_cast<int>(border.top.size()) + 2;
    int h = static_cast<int>(border.left.size()) + 2;
    ALLEGRO_BITMAP *image = qb_fixture_image(w, h);
    ALLEGRO_STATE state;
    // The target bitmap and blender are global drawing state of the thread, so they are saved here
    // and put back before returning to the test.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(image);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    // Runs from 1 to w - 2, leaving the corners to the four calls below; pixel x takes letter x -
    // 1.
    for(int x = 1; x < w - 1; x++)
    {
        al_put_pixel(x, 0, marker_color(border.top[x - 1]));
        al_put_pixel(x, h - 1, marker_color(x - 1 < static_cast<int>(border.bottom.size()) ? border.bottom[x - 1] : '.'));
    }
    for(int y = 1; y < h - 1; y++)
    {
        al_put_pixel(0, y, marker_color(border.left[y - 1]));
        al_put_pixel(w - 1, y, marker_color(y - 1 < static_cast<int>(border.right.size()) ? border.right[y - 1] : '.'));
    }
    al_put_pixel(0, 0, marker_color(border.corners[0]));
    al_put_pixel(w - 1, 0, marker_color(border.corners[1]));
    al_put_pixel(0, h - 1, marker_color(border.corners[2]));
    al_put_pixel(w - 1, h - 1, marker_color(border.corners[3]));
    al_restore_state(&state);
    return image;
}

// The image is handed over to the patch with the second argument: callers keep no pointer to it
// and destroy only the patch.
NINE_PATCH_BITMAP *make_patch(const Border &border)
{
    return create_nine_patch_bitmap(make_patch_image(border), true);
}

// Expected source side of a run. Offsets are in the whole image with its border, so the first
// inner pixel is 1. The ratio is the run's share of the total stretch length, and 0 for a fixed
// run.
struct Mark
{
    int offset, length;
    float ratio;
};

// Expected drawn side of a run. Unlike in Mark, offsets start at 0, because the output has no
// border.
struct Place
{
    int offset, length;
};

void expect_marks(const NINE_PATCH_SIDE &side, const std::vector<Mark> &marks)
{
    // Stops this helper before it reads past the shorter array. The calling test goes on, since a
    // fatal assertion leaves only the function it is in.
    ASSERT_EQ(side.count, static_cast<int>(marks.size()));
    for(size_t i = 0; i < marks.size(); i++)
    {
        EXPECT_EQ(side.marks[i].offset, marks[i].offset) << "mark " << i;
        EXPECT_EQ(side.marks[i].length, marks[i].length) << "mark " << i;
        EXPECT_FLOAT_EQ(side.marks[i].ratio, marks[i].ratio) << "mark " << i;
    }
}

// Reads the dest fields, so the layout must have been computed for the wanted size before this is
// called.
void expect_places(const NINE_PATCH_SIDE &side, const std::vector<Place> &places)
{
    ASSERT_EQ(side.count, static_cast<int>(places.size()));
    for(size_t i = 0; i < places.size(); i++)
    {
        EXPECT_EQ(side.marks[i].dest_offset, places[i].offset) << "mark " << i;
        EXPECT_EQ(side.marks[i].dest_length, places[i].length) << "mark " << i;
    }
}

class NinePatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
    }
};

/* ---- marker parsing ------------------------------------------------------- */

struct SideCase
{
    const char *name;
    std::string row;
    std::vector<Mark> marks;
    // Sum of the fixed runs' lengths, which is also the smallest width the patch reports.
    int fix;
};

TEST_F(NinePatchTest, TopRowGivesTheSpecifiedRuns)
{
    // In "k.kk....", the black runs are 1 and 2 pixels long, so of 3 stretch pixels they get 1/3
    // and 2/3, and the fixed runs add up to 1 + 4 = 5. White, clear and coloured-but-clear pixels
    // next to each other form one fixed run and do not split it.
    const SideCase cases[] = {
        {"one stretch run", "..kkkk..", {{1, 2, 0}, {3, 4, 1}, {7, 2, 0}}, 4},
        {"no black is one fixed run", "........", {{1, 8, 0}}, 8},
        {"white and clear are both fixed", "w.zw.w..", {{1, 8, 0}}, 8},
        {"all black", "kkkkkkkk", {{1, 8, 1}}, 0},
        {"two stretch runs share by length", "k.kk....", {{1, 1, 1.0f / 3}, {2, 1, 0}, {3, 2, 2.0f / 3}, {5, 4, 0}}, 5},
        {"more runs than the first array holds", "k.k.k.k.k.k.",
         {{1, 1, 1.0f / 6}, {2, 1, 0}, {3, 1, 1.0f / 6}, {4, 1, 0}, {5, 1, 1.0f / 6}, {6, 1, 0}, {7, 1, 1.0f / 6},
          {8, 1, 0}, {9, 1, 1.0f / 6}, {10, 1, 0}, {11, 1, 1.0f / 6}, {12, 1, 0}},
         6},
    };
    for(const SideCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The left column has no black, so only the horizontal side varies between the cases.
        Border border{c.row, "...", "", ""};
        NINE_PATCH_BITMAP *p9 = make_patch(border);
        ASSERT_NE(p9, nullptr);
        expect_marks(p9->horizontal, c.marks);
        EXPECT_EQ(p9->horizontal.fix, c.fix);
        EXPECT_EQ(get_nine_patch_bitmap_min_width(p9), c.fix);
        // The reported width leaves out the two border pixels.
        EXPECT_EQ(get_nine_patch_bitmap_width(p9), static_cast<int>(c.row.size()));
        destroy_nine_patch_bitmap(p9);
    }
}

TEST_F(NinePatchTest, LeftColumnGivesTheVerticalRuns)
{
    NINE_PATCH_BITMAP *p9 = make_patch({"....", ".kk..k", "", ""});
    ASSERT_NE(p9, nullptr);
    // Black covers rows 2 to 3 and row 6, three pixels in all, hence 2/3 and 1/3. The fixed rows
    // 1, 4 and 5 give the minimum height of 3.
    expect_marks(p9->vertical, {{1, 1, 0}, {2, 2, 2.0f / 3}, {4, 2, 0}, {6, 1, 1.0f / 3}});
    EXPECT_EQ(get_nine_patch_bitmap_min_height(p9), 3);
    EXPECT_EQ(get_nine_patch_bitmap_height(p9), 6);
    destroy_nine_patch_bitmap(p9);
}

TEST_F(NinePatchTest, ImagesThatBreakTheRulesAreRefused)
{
    // Each case breaks one rule in an otherwise valid border, so a refusal can be traced to that
    // rule. The stretch edges may hold several black runs, but the padding edges only one.
    const std::pair<const char *, Border> cases[] = {
        {"red pixel in the top row", {"..kr..", "....", "", ""}},
        {"half-transparent pixel in the left column", {"......", ".h..", "", ""}},
        {"red corner", {"..kk..", "....", "", "", "..r."}},
        {"half-transparent corner", {"..kk..", "....", "", "", "h..."}},
        {"second black run on the bottom row", {"..kk..", "....", "k.k...", ""}},
        {"second black run on the right column", {"..kk..", "....", "", "k..k"}},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.first);
        ALLEGRO_BITMAP *image = make_patch_image(c.second);
        // With false the image stays with the caller, so the test may still read it and must
        // destroy it.
        EXPECT_EQ(create_nine_patch_bitmap(image, false), nullptr);
        /* the refused image is still the caller's and still usable */
        EXPECT_EQ(al_get_bitmap_width(image), static_cast<int>(c.second.top.size()) + 2);
        al_destroy_bitmap(image);
    }
}

TEST_F(NinePatchTest, ImagesWithoutAnInnerImageAreRefused)
{
    // Two border pixels use up a width or height of 2, leaving 0 inside. Only one axis is too
    // small in the first two sizes, so both have to be checked.
    for(std::array<int, 2> size : {std::array<int, 2>{2, 5}, {5, 2}, {1, 1}})
    {
        ALLEGRO_BITMAP *image = al_create_bitmap(size[0], size[1]);
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        al_set_target_bitmap(image);
        // A new bitmap's pixels are undefined. Clearing them makes the border valid, so that the
        // refusal can only come from the size.
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        al_restore_state(&state);
        EXPECT_EQ(create_nine_patch_bitmap(image, false), nullptr) << size[0] << "x" << size[1];
        al_destroy_bitmap(image);
    }
}

TEST_F(NinePatchTest, PaddingComesFromTheBottomRowAndRightColumn)
{
    /* W = 10: black from x 4 to W - 3 = 7 */
    NINE_PATCH_BITMAP *p9 = make_patch({"..kkkk..", "......", "...kkkk.", ".kk..."});
    ASSERT_NE(p9, nullptr);
    // Across, 3 inner pixels lie before the black run and 1 after it. Down, the 8-pixel-high image
    // has black at y 2 to 3 with inner rows 1 to 6, which leaves 1 above and 3 below.
    NINE_PATCH_PADDING padding = get_nine_patch_padding(p9);
    EXPECT_EQ(padding.left, 3);
    EXPECT_EQ(padding.right, 1);
    EXPECT_EQ(padding.top, 1);
    EXPECT_EQ(padding.bottom, 3);
    destroy_nine_patch_bitmap(p9);

    /* no black: -1; a red pixel there is no marker and is ignored */
    p9 = make_patch({"..kkkk..", "......", "..r.....", ""});
    // The same red pixel in the top row would make creation fail; on the bottom row the patch is
    // still created.
    ASSERT_NE(p9, nullptr);
    padding = get_nine_patch_padding(p9);
    EXPECT_EQ(padding.left, -1);
    EXPECT_EQ(padding.right, -1);
    EXPECT_EQ(padding.top, -1);
    EXPECT_EQ(padding.bottom, -1);
    destroy_nine_patch_bitmap(p9);

    /* a black run that reaches the far corner ends there */
    p9 = make_patch({"..kkkk..", "......", ".....kkk", ""});
    ASSERT_NE(p9, nullptr);
    // Black covers x 6 to 8 and 8 is the last inner column, so 5 pixels lie before it and none
    // after.
    EXPECT_EQ(get_nine_patch_padding(p9).left, 5);
    EXPECT_EQ(get_nine_patch_padding(p9).right, 0);
    destroy_nine_patch_bitmap(p9);
}

/* ---- layout --------------------------------------------------------------- */

struct LayoutCase
{
    const char *name;
    std::string row;
    int size;
    // Output units hold this many source pixels, so a larger scale makes the fixed runs smaller in
    // the output.
    float scale;
    std::vector<Place> places;
};

TEST_F(NinePatchTest, LayoutOfOneSide)
{
    // At scale 2 each 2-pixel fixed run takes 1 of the 20 units, leaving 18 to stretch. For
    // "k.kk." at 12, the fixed runs take 2 and 10 remain: 1/3 rounds down to 3, 2/3 to 6, and the
    // unit left over goes to the last stretch run, making it 7.
    const LayoutCase cases[] = {
        {"one stretch run at scale 1", "..kkkk..", 20, 1.0f, {{0, 2}, {2, 16}, {18, 2}}},
        {"one stretch run at scale 2", "..kkkk..", 20, 2.0f, {{0, 1}, {1, 18}, {19, 1}}},
        {"remainder to the last stretch run", "k.kk.", 12, 1.0f, {{0, 3}, {3, 1}, {4, 7}, {11, 1}}},
        {"no stretch run takes the whole size", "......", 20, 1.0f, {{0, 20}}},
        {"natural size", "..kkkk..", 8, 1.0f, {{0, 2}, {2, 4}, {6, 2}}},
    };
    for(const LayoutCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        NINE_PATCH_BITMAP *p9 = make_patch({c.row, "...", "", ""});
        ASSERT_NE(p9, nullptr);
        // Writes the dest fields straight into the patch's own marks, where expect_places reads
        // them.
        calc_nine_patch_offsets(&p9->horizontal, c.size, c.scale);
        expect_places(p9->horizontal, c.places);
        destroy_nine_patch_bitmap(p9);
    }
}

struct Rect
{
    int x, y, w, h;
    // Lets a whole piece be compared in one EXPECT_EQ; the stream operator below lets a failure
    // print its four numbers.
    bool operator==(const Rect &o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

std::ostream &operator<<(std::ostream &out, const Rect &r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

TEST_F(NinePatchTest, NinePiecesForTwoSizes)
{
    /* 10 x 8 image: columns fixed 1-2, stretch 3-6, fixed 7-8; rows fixed 1, stretch
       2-4, fixed 5-6 */
    NINE_PATCH_BITMAP *p9 = make_patch({"..kkkk..", ".kkk..", "", ""});
    ASSERT_NE(p9, nullptr);
    struct SizeCase
    {
        int w, h;
        // Row by row from the top left, so piece (v, h) is at v * 3 + h, as in source.
        std::array<Rect, 9> dest;
    };
    const std::array<Rect, 9> source = {{{1, 1, 2, 1}, {3, 1, 4, 1}, {7, 1, 2, 1},
                                         {1, 2, 2, 3}, {3, 2, 4, 3}, {7, 2, 2, 3},
                                         {1, 5, 2, 2}, {3, 5, 4, 2}, {7, 5, 2, 2}}};
    // At 20 x 10 the fixed columns leave 20 - 4 = 16 and the fixed rows 10 - 3 = 7. At 5 x 3 one
    // column is left to stretch and no row, so the middle pieces have height 0 and the bottom row
    // begins at y 1.
    const SizeCase sizes[] = {
        {20, 10, {{{0, 0, 2, 1}, {2, 0, 16, 1}, {18, 0, 2, 1},
                   {0, 1, 2, 7}, {2, 1, 16, 7}, {18, 1, 2, 7},
                   {0, 8, 2, 2}, {2, 8, 16, 2}, {18, 8, 2, 2}}}},
        {5, 3, {{{0, 0, 2, 1}, {2, 0, 1, 1}, {3, 0, 2, 1},
                 {0, 1, 2, 0}, {2, 1, 1, 0}, {3, 1, 2, 0},
                 {0, 1, 2, 2}, {2, 1, 1, 2}, {3, 1, 2, 2}}}},
    };
    for(const SizeCase &size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, size.w, size.h);
        ASSERT_NE(drawn, nullptr);
        // Drawing leaves its layout in the patch, and these fields tell which size it is for. The
        // marks read below belong to this draw, so they must be checked before the next one.
        EXPECT_EQ(p9->cached_width, size.w);
        EXPECT_EQ(p9->cached_height, size.h);
        // Guards the 3 x 3 loops, which index the marks without looking at the counts.
        ASSERT_EQ(p9->vertical.count * p9->horizontal.count, 9);
        for(int v = 0; v < 3; v++)
            for(int h = 0; h < 3; h++)
            {
                const NINE_PATCH_MARK &column = p9->horizontal.marks[h];
                const NINE_PATCH_MARK &row = p9->vertical.marks[v];
                EXPECT_EQ((Rect{column.offset, row.offset, column.length, row.length}), source[v * 3 + h]);
                EXPECT_EQ((Rect{column.dest_offset, row.dest_offset, column.dest_length, row.dest_length}),
                          size.dest[v * 3 + h]);
            }
        /* fixed corners keep their source pixels */
        EXPECT_EQ(qb_pixel(drawn, 0, 0), qb_pixel(p9->bitmap, 1, 1));
        // (8, 6) is the last inner pixel of the 10 x 8 image, so it must land in the last output
        // pixel whatever the size.
        EXPECT_EQ(qb_pixel(drawn, size.w - 1, size.h - 1), qb_pixel(p9->bitmap, 8, 6));
        EXPECT_EQ(qb_pixel(drawn, size.w - 2, 0), qb_pixel(p9->bitmap, 7, 1));
        al_destroy_bitmap(drawn);
    }
    destroy_nine_patch_bitmap(p9);
}

/* ---- drawing -------------------------------------------------------------- */

bool all_clear(ALLEGRO_BITMAP *bitmap)
{
    // Looks at alpha only, so a pixel that has colour but alpha 0 still counts as clear.
    for(int y = 0; y < al_get_bitmap_height(bitmap); y++)
        for(int x = 0; x < al_get_bitmap_width(bitmap); x++)
            if(qb_pixel(bitmap, x, y)[3] != 0)
                return false;
    return true;
}

TEST_F(NinePatchTest, NaturalSizeCopiesTheInnerImage)
{
    NINE_PATCH_BITMAP *p9 = make_patch({"..kkkk..", ".kkk..", "", ""});
    ASSERT_NE(p9, nullptr);
    // 8 x 6 is the inner size of the 10 x 8 image, and the scale is 1, so no run has to stretch or
    // shrink.
    ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, 8, 6);
    ASSERT_NE(drawn, nullptr);
    for(int y = 0; y < 6; y++)
        for(int x = 0; x < 8; x++)
            ASSERT_EQ(qb_pixel(drawn, x, y), qb_pixel(p9->bitmap, x + 1, y + 1)) << x << ", " << y;
    /* the one-blit path leaves the layout alone */
    EXPECT_EQ(p9->cached_width, 0);
    al_destroy_bitmap(drawn);
    destroy_nine_patch_bitmap(p9);
}

TEST_F(NinePatchTest, SizesBelowTheFixedPartsDrawNothing)
{
    NINE_PATCH_BITMAP *p9 = make_patch({"..kkkk..", ".kkk..", "", ""});
    ASSERT_NE(p9, nullptr);
    // The fixed parts need 4 x 3. Each size falls short on one axis and has ample room on the
    // other, so either axis alone must stop the drawing.
    for(std::array<int, 2> size : {std::array<int, 2>{3, 10}, {20, 2}})
    {
        ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, size[0], size[1]);
        // Too small a size still gives a bitmap, which the caller must destroy; it just stays
        // transparent.
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(all_clear(drawn)) << size[0] << "x" << size[1];
        al_destroy_bitmap(drawn);
    }
    /* exactly the fixed parts: the stretch runs get nothing, the rest is drawn */
    ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, 4, 3);
    EXPECT_FALSE(all_clear(drawn));
    // The last pixel of the 4 x 3 output is the end of the bottom-right corner piece, so the
    // corners close up directly against each other.
    EXPECT_EQ(qb_pixel(drawn, 3, 2), qb_pixel(p9->bitmap, 8, 6));
    al_destroy_bitmap(drawn);
    destroy_nine_patch_bitmap(p9);
}

TEST_F(NinePatchTest, ScaleBelowOneNeverLaysOutLessThanTheFixedParts)
{
    NINE_PATCH_BITMAP *p9 = make_patch({"..kkkk..", ".kkk..", "", ""});
    ASSERT_NE(p9, nullptr);
    // The height of 12 is 6 source pixels, above the 3 fixed ones, so the width alone makes this
    // draw come out empty.
    p9->scale = 0.5f;
    /* 6 units are 3 source pixels, one less than the 4 fixed ones */
    ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, 6, 12);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(all_clear(drawn));
    al_destroy_bitmap(drawn);
    destroy_nine_patch_bitmap(p9);
}

/* Two threads draw alternating sizes; each result must match a lone draw. */
TEST_F(NinePatchTest, ConcurrentDrawsOfDifferentSizesKeepTheirLayout)
{
    NINE_PATCH_BITMAP *p9 = make_patch({"..kkkk..", ".kkk..", "", ""});
    ASSERT_NE(p9, nullptr);
    // Neither is the natural 8 x 6, so both need a computed layout, and they differ on both axes,
    // so using the other size's layout would shift the pieces.
    const int sizes[2][2] = {{20, 10}, {31, 17}};
    ALLEGRO_BITMAP *expected[2];
    for(int i = 0; i < 2; i++)
        expected[i] = create_bitmap_from_nine_patch(p9, sizes[i][0], sizes[i][1]);
    // The expected pixels are read before the threads start: reading one bitmap's
    // pixels locks it, so two threads must not read the same bitmap at once.
    auto probes = [&](int i) {
        // The probes are in the bottom-right corner, at the start of the right fixed column, in
        // the bottom-left corner and in the stretched middle. For 20 x 10 they are (19, 9), (18,
        // 0), (1, 8) and (10, 5).
        int w = sizes[i][0], h = sizes[i][1];
        return std::array<std::array<int, 2>, 4>{{{w - 1, h - 1}, {w - 2, 0}, {1, h - 2}, {w / 2, h / 2}}};
    };
    QB_RGBA want[2][4];
    for(int i = 0; i < 2; i++)
        for(int k = 0; k < 4; k++)
            want[i][k] = qb_pixel(expected[i], probes(i)[k][0], probes(i)[k][1]);
    // Each thread writes only its own element, and both are read after the joins, so the flags
    // need no lock.
    bool same[2] = {true, true};
    auto draw = [&](int first) {
        for(int round = 0; round < 100; round++)
        {
            // The threads start on opposite sizes and alternate, so they keep asking the one
            // shared patch for different layouts.
            int i = (first + round) % 2;
            // The layout is stored in the shared patch, so computing it and drawing from it must
            // not be interleaved with the other thread's draw.
            ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, sizes[i][0], sizes[i][1]);
            for(int k = 0; k < 4; k++)
                if(qb_pixel(drawn, probes(i)[k][0], probes(i)[k][1]) != want[i][k])
                    same[first] = false;
            al_destroy_bitmap(drawn);
        }
    };
    std::thread a(draw, 0), b(draw, 1);
    a.join();
    b.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
    for(ALLEGRO_BITMAP *bitmap : expected)
        al_destroy_bitmap(bitmap);
    destroy_nine_patch_bitmap(p9);
}

/* ---- loading ---------------------------------------------------------------- */

class NinePatchLoadTest : public NinePatchTest
{
protected:
    std::string dir;
    // The resource manager keeps track of this variable, not just of the patch: unloading sets it
    // to null and reloading fills it again. It must therefore stay at the same address for as long
    // as the patch is tracked.
    NINE_PATCH_BITMAP *slot = nullptr;

    void SetUp() override
    {
        NinePatchTest::SetUp();
        // Comes before the tracked loads of a test; TearDown shuts the manager down only after the
        // slot has been emptied.
        ASSERT_TRUE(_r7f_initialize_resource_manager(R7F_MAX_RESOURCES));
        dir = qb_scratch_dir();
        ALLEGRO_BITMAP *image = make_patch_image({"..kkkk..", ".kkk..", "", ""});
        ASSERT_TRUE(al_save_bitmap((dir + "/box.png").c_str(), image));
        al_destroy_bitmap(image);
        // No markers are put on this image's edges, so it is a readable picture that is refused as
        // a nine-patch.
        ALLEGRO_BITMAP *plain = qb_fixture_image(6, 6);
        ASSERT_TRUE(al_save_bitmap((dir + "/plain.png").c_str(), plain));
        al_destroy_bitmap(plain);
    }

    void TearDown() override
    {
        // Also reached with an empty slot, after tests whose loads fail or that have already
        // destroyed their patch.
        np_destroy_nine_patch_bitmap(&slot);
        // Catches a test, or a failed load, that leaves a tracked resource behind.
        EXPECT_EQ(_r7f_resources, 0);
        _r7f_uninitialize_resource_manager();
    }

    // The description lies in the same directory as box.png, so a bare file name in it is found
    // relative to the description.
    std::string write_ini(const std::string &text)
    {
        std::string path = dir + "/box.ini";
        qb_write_file(path, text);
        return path;
    }
};

TEST_F(NinePatchLoadTest, ImageIsTrackedAndComesBackAfterAReload)
{
    std::string path = dir + "/box.png";
    // The part after # is not taken as part of the file name. A plain image has no sections to
    // choose from, so the scale stays 1.
    NINE_PATCH_BITMAP *p9 = np_load_nine_patch_bitmap(&slot, (path + "#Size 2.0").c_str());
    ASSERT_NE(p9, nullptr);
    EXPECT_EQ(slot, p9);
    EXPECT_FLOAT_EQ(p9->scale, 1.0f);
    EXPECT_EQ(_r7f_resources, 1);
    // With this flag Allegro does not keep a copy of the texture's contents when the display is
    // lost, so the patch relies on being loaded again.
    EXPECT_TRUE(al_get_bitmap_flags(p9->bitmap) & ALLEGRO_NO_PRESERVE_TEXTURE);
    r7f_unload_resources();
    // p9 now points to a destroyed patch; from here on only slot may be used.
    EXPECT_EQ(slot, nullptr);
    r7f_reload_resources();
    ASSERT_NE(slot, nullptr);
    // Both sums match the saved border, so the markers were parsed again from the file.
    EXPECT_EQ(slot->horizontal.fix, 4);
    EXPECT_EQ(slot->vertical.fix, 3);
}

TEST_F(NinePatchLoadTest, DescriptionTakesKeysFromItsSectionThenTheFallback)
{
    // The chosen section has a scale but no filename. The filename comes from the fallback
    // section, while the section's own 2.0 wins over the fallback's 1.0.
    std::string ini = write_ini("[Nine Patch Bitmap]\nfilename = box.png\nscale = 1.0\n\n[Size 2.0]\nscale = 2.0\n");
    ASSERT_NE(np_load_nine_patch_bitmap(&slot, (ini + "#Size 2.0").c_str()), nullptr);
    EXPECT_FLOAT_EQ(slot->scale, 2.0f);
    // The width is in source pixels, so the scale of 2 does not change it.
    EXPECT_EQ(get_nine_patch_bitmap_width(slot), 8);
    np_destroy_nine_patch_bitmap(&slot);

    // This time there are neither section headers nor a # part, so the keys are read from the top
    // of the file.
    ini = write_ini("filename = box.png\nscale = 3.0\n");
    ASSERT_NE(np_load_nine_patch_bitmap(&slot, ini.c_str()), nullptr);
    EXPECT_FLOAT_EQ(slot->scale, 3.0f);
}

TEST_F(NinePatchLoadTest, ScaleIsReadTheSameUnderACommaLocale)
{
    std::string ini = write_ini("[Nine Patch Bitmap]\nfilename = box.png\nscale = 2.5\n");
    const char *previous = setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale returns may be overwritten by a later call.
    std::string saved = previous ? previous : "C";
    // A failed call leaves the locale as it was, so skipping here needs no restore. Under this
    // locale the C number functions expect a comma and would read "2.5" as 2.
    if(!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale";
    NINE_PATCH_BITMAP *p9 = np_load_nine_patch_bitmap(&slot, (ini + "#Size 1.0").c_str());
    // Restored before the checks, because a failed ASSERT returns at once and would leave the
    // comma locale to later tests.
    setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_NE(p9, nullptr);
    EXPECT_FLOAT_EQ(p9->scale, 2.5f);
}

TEST_F(NinePatchLoadTest, ScaleThatIsNoPositiveNumberKeepsOne)
{
    // Comparisons with nan are false, so a test for zero or less would let it through; it has to
    // be caught separately or by asking for a value above 0. A bad scale does not make the load
    // fail.
    for(const char *scale : {"0", "-2", "nan", "x"})
    {
        std::string ini = write_ini(std::string("filename = box.png\nscale = ") + scale + "\n");
        ASSERT_NE(np_load_nine_patch_bitmap(&slot, ini.c_str()), nullptr) << scale;
        EXPECT_FLOAT_EQ(slot->scale, 1.0f) << scale;
        np_destroy_nine_patch_bitmap(&slot);
    }
}

TEST_F(NinePatchLoadTest, FailedLoadsLeaveTheSlotEmpty)
{
    const std::string cases[] = {
        dir + "/missing.png",
        dir + "/plain.png",
        dir + "/missing.ini#Size 1.0",
        write_ini("[Size 1.0]\nscale = 2.0\n") + "#Size 1.0",
        write_ini("filename = ../box.png\n"),
        write_ini("filename = " + dir + "/box.png\n"),
    };
    for(const std::string &text : cases)
    {
        EXPECT_EQ(np_load_nine_patch_bitmap(&slot, text.c_str()), nullptr) << text;
        // The slot is checked as well as the return value, and the count below shows that nothing
        // stays registered for a load that failed.
        EXPECT_EQ(slot, nullptr) << text;
        EXPECT_EQ(_r7f_resources, 0) << text;
    }
}

TEST_F(NinePatchLoadTest, UntrackedNinePatchIsDestroyedDirectly)
{
    // This loader returns the patch without registering it. Keeping it in slot lets TearDown free
    // it if a check fails.
    slot = load_nine_patch_bitmap((dir + "/box.png").c_str());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(_r7f_resources, 0);
    EXPECT_EQ(load_nine_patch_bitmap((dir + "/plain.png").c_str()), nullptr);
    EXPECT_EQ(load_nine_patch_bitmap((dir + "/missing.png").c_str()), nullptr);
    // Accepts an untracked patch too, and sets the slot to null just as for a tracked one.
    np_destroy_nine_patch_bitmap(&slot);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(NinePatchLoadTest, ShippedBoxLoadsAtEveryScaleAndDrawsTheSmallestBox)
{
    for(float scale : {1.0f, 2.0f, 3.0f, 4.0f})
    {
        char text[256];
        // One decimal turns 2.0f into "Size 2.0", the form the section names take. The path is
        // relative, so the test depends on the current directory.
        snprintf(text, sizeof(text), "%s#Size %1.1f", "data/graphics/core/box_85.ini", scale);
        ASSERT_NE(np_load_nine_patch_bitmap(&slot, text), nullptr) << text;
        // A patch without a usable scale has 1, so the values 2 to 4 prove that the key was read.
        EXPECT_FLOAT_EQ(slot->scale, scale);
        /* a one-line box of font 0 is drawn 39 units high */
        EXPECT_LE(get_nine_patch_bitmap_min_height(slot), 39) << text;
        // A minimum height above 39 would leave this bitmap empty, which the alpha check below
        // would also catch.
        ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(slot, 200, 39);
        ASSERT_NE(drawn, nullptr);
        EXPECT_FALSE(all_clear(drawn)) << text;
        al_destroy_bitmap(drawn);
        np_destroy_nine_patch_bitmap(&slot);
    }
}

} // namespace
