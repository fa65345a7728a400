// Atlases on memory bitmaps: shelf layout, replicated borders, images that stay
// standalone, capacities, and the rebuild after the display's images were lost.
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Set up once, while the program starts. The && skips the image addon when Allegro itself could
// not be installed, and SetUp turns a false result into a failed test.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

typedef QB_RGBA Rgba;

Rgba pixel(ALLEGRO_BITMAP *bitmap, int x, int y)
{
    return qb_pixel(bitmap, x, y);
}

ALLEGRO_BITMAP *make_image(int w, int h)
{
    return qb_fixture_image(w, h);
}

// A sub-bitmap's x and y are offsets inside its parent, so this gives the top left of the image on
// the page, not of the border box around it.
std::array<int, 2> place(ALLEGRO_BITMAP *sub)
{
    return {al_get_bitmap_x(sub), al_get_bitmap_y(sub)};
}

class AtlasTest : public ::testing::Test
{
protected:
    // Memory bitmaps need no display, so page and image pixels can be read directly in these
    // tests. The flag is set again for each test because it is a global setting of the thread.
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    }
    void TearDown() override
    {
        // Destroying an atlas takes it out of the registry and moves the later ones down, so index
        // 0 is the next one to free until the count reaches zero. The atlases go before the
        // images, while the variables they refer to still exist.
        while(r7f_atlases > 0)
            r7f_destroy_atlas(r7f_atlas[0]);
        for(ALLEGRO_BITMAP *&image : images)
            if(image)
                al_destroy_bitmap(image);
    }
    /* A variable holding a new image; the test owns it. */
    ALLEGRO_BITMAP **variable(int w, int h)
    {
        // The atlas writes to the variable long after the call that added it: unloading and
        // rebuilding both change what it holds. Its address must therefore survive later calls of
        // this method, which push_back on a deque guarantees and a vector would not.
        images.push_back(nullptr);
        ALLEGRO_BITMAP **slot = &images.back();
        *slot = make_image(w, h);
        return slot;
    }
    std::deque<ALLEGRO_BITMAP *> images; /* a deque keeps the variables in place */
};

} // namespace

// The cursor starts at (1, 1) and marks the corner of the next border box, which is the image plus
// one pixel on each side. The first 30 x 10 image therefore sits at (2, 2) and moves the cursor to
// x = 1 + 30 + 2 = 33.
TEST_F(AtlasTest, ShelvesFillFromTheTopLeft)
{
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(r7f_atlases, 1);
    ALLEGRO_BITMAP **a = variable(30, 10), **b = variable(30, 10);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, a, 0));
    EXPECT_EQ(place(*a), (std::array<int, 2>{2, 2}));
    EXPECT_EQ(atlas->x, 33);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, b, 0)); // 33 + 30 + 2 = 65: next shelf
    // The first shelf is 10 + 2 pixels high, so the second starts at y = 1 + 12 = 13 and its image
    // one pixel lower, at 14.
    EXPECT_EQ(place(*b), (std::array<int, 2>{2, 14}));
    // Adding replaces the pointer in the variable with a sub-bitmap of the page.
    EXPECT_EQ(al_get_parent_bitmap(*a), atlas->page);
    EXPECT_EQ(atlas->slots, 2);
}

// The shelf height never shrinks again. The 40 pixel image makes it 42, so the second shelf starts
// at 1 + 42 = 43 and the third at 43 + 42 = 85, although the second holds an image only 5 pixels
// high.
TEST_F(AtlasTest, EveryShelfIsAsTallAsTheTallestImageSoFar)
{
    R7F_ATLAS *atlas = r7f_create_atlas(128, 128);
    ALLEGRO_BITMAP **tall = variable(10, 40), **wide1 = variable(120, 5), **wide2 = variable(120, 5);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, tall, 0));
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, wide1, 0));
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, wide2, 0));
    EXPECT_EQ(place(*wide1), (std::array<int, 2>{2, 44}));
    EXPECT_EQ(place(*wide2), (std::array<int, 2>{2, 86}));
}

// A box has to end before the page edge. Ending at 32 on a page 32 wide already counts as not
// fitting, as the 29 pixel image shows on an empty shelf.
TEST_F(AtlasTest, ABorderBoxEndingAtThePageEdgeDoesNotFit)
{
    R7F_ATLAS *atlas = r7f_create_atlas(32, 32);
    ALLEGRO_BITMAP **first = variable(10, 4), **edge = variable(19, 4);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, first, 0)); // cursor x = 13; 13 + 19 + 2 = 34
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, edge, 0));
    EXPECT_EQ(place(*edge), (std::array<int, 2>{2, 8}));
    ALLEGRO_BITMAP **exact = variable(29, 4); // at x = 1 of a new shelf: 1 + 29 + 2 = 32
    ALLEGRO_BITMAP *standalone = *exact;
    // Adding still succeeds when there is no room: the result is true and the variable keeps its
    // own image.
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, exact, 0));
    EXPECT_EQ(*exact, standalone);
}

struct BorderCase
{
    int flags;
    bool left, right, top, bottom;
};

TEST_F(AtlasTest, BordersRepeatTheFlaggedEdgesAndCorners)
{
    const BorderCase cases[] = {{0, false, false, false, false}, {15, true, true, true, true},
                                {R7F_ATLAS_BORDER_LEFT | R7F_ATLAS_BORDER_TOP, true, false, true, false},
                                {R7F_ATLAS_BORDER_RIGHT, false, true, false, false},
                                {R7F_ATLAS_BORDER_BOTTOM, false, false, false, true}};
    for(const BorderCase &c : cases)
    {
        SCOPED_TRACE(c.flags);
        R7F_ATLAS *atlas = r7f_create_atlas(16, 16);
        ALLEGRO_BITMAP *image = make_image(3, 2);
        // This call works below r7f_add_bitmap_to_atlas: it returns the sub-bitmap and leaves the
        // source image with the caller, so the image can still be compared here and both are
        // destroyed below.
        ALLEGRO_BITMAP *sub = r7f_put_bitmap_on_atlas(atlas, &image, c.flags);
        ASSERT_NE(sub, nullptr);
        ASSERT_EQ(place(sub), (std::array<int, 2>{2, 2}));
        // The border box is x 1..5, y 1..4 on the page; the image sits at (2, 2).
        for(int y = 1; y <= 4; y++)
        {
            for(int x = 1; x <= 5; x++)
            {
                bool in_x = x >= 2 && x <= 4, in_y = y >= 2 && y <= 3;
                // A border column counts only when its side is flagged. A corner needs both of its
                // sides, so with left and top the pixel (1, 1) is filled while (5, 1) and (1, 4)
                // stay transparent.
                bool x_ok = in_x || (x == 1 && c.left) || (x == 5 && c.right);
                bool y_ok = in_y || (y == 1 && c.top) || (y == 4 && c.bottom);
                Rgba expected = {0, 0, 0, 0};
                // Clamping maps a border pixel to the nearest image pixel: x = 1 gives -1, raised
                // to 0, and x = 5 gives 3, lowered to 2, the last column of the 3 pixel wide
                // image.
                if(x_ok && y_ok)
                    expected = pixel(image, std::min(std::max(x - 2, 0), 2), std::min(std::max(y - 2, 0), 1));
                EXPECT_EQ(pixel(atlas->page, x, y), expected) << x << "," << y;
            }
        }
        // The sub-bitmap shares the page's pixels, so it is destroyed before the atlas that owns
        // the page.
        al_destroy_bitmap(sub);
        al_destroy_bitmap(image);
        r7f_destroy_atlas(atlas);
    }
}

TEST_F(AtlasTest, ImagesThatDoNotFitStayStandaloneAndWhole)
{
    R7F_ATLAS *atlas = r7f_create_atlas(32, 32);
    ALLEGRO_BITMAP **tall = variable(4, 40), **wide = variable(40, 4);
    ALLEGRO_BITMAP *tall_image = *tall, *wide_image = *wide;
    EXPECT_TRUE(r7f_add_bitmap_to_atlas(atlas, tall, 0));
    EXPECT_TRUE(r7f_add_bitmap_to_atlas(atlas, wide, 0));
    EXPECT_EQ(*tall, tall_image);
    EXPECT_EQ(*wide, wide_image);
    EXPECT_EQ(al_get_bitmap_width(*wide), 40); // never cut off at the page edge
    EXPECT_EQ(al_get_parent_bitmap(*wide), nullptr);
    EXPECT_EQ(atlas->slots, 0);
    // A missing variable and a variable holding no image are both refused, unlike an image that is
    // merely too large.
    ALLEGRO_BITMAP *none = nullptr;
    EXPECT_FALSE(r7f_add_bitmap_to_atlas(atlas, &none, 0));
    EXPECT_FALSE(r7f_add_bitmap_to_atlas(atlas, nullptr, 0));
}

TEST_F(AtlasTest, CapacitiesOfTheRegistryAndOfOnePage)
{
    std::vector<R7F_ATLAS *> made;
    for(int i = 0; i < R7F_MAX_ATLASES; i++)
        made.push_back(r7f_create_atlas(4, 4));
    EXPECT_EQ(r7f_atlases, R7F_MAX_ATLASES);
    // A full registry gives null instead of replacing an atlas, and destroying the atlases makes
    // room again.
    EXPECT_EQ(r7f_create_atlas(4, 4), nullptr);
    for(R7F_ATLAS *atlas : made)
        r7f_destroy_atlas(atlas);
    EXPECT_EQ(r7f_atlases, 0);

    R7F_ATLAS *atlas = r7f_create_atlas(128, 128);
    // Each 1 x 1 image needs a 3 x 3 box, so the slot table fills up before the 128 x 128 page
    // does and the extra image meets the slot limit, not a lack of space.
    for(int i = 0; i < R7F_MAX_ATLAS_SLOTS; i++)
        ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, variable(1, 1), 0));
    EXPECT_EQ(atlas->slots, R7F_MAX_ATLAS_SLOTS);
    ALLEGRO_BITMAP **extra = variable(1, 1);
    ALLEGRO_BITMAP *standalone = *extra;
    EXPECT_TRUE(r7f_add_bitmap_to_atlas(atlas, extra, 0));
    EXPECT_EQ(*extra, standalone);
    EXPECT_EQ(atlas->slots, R7F_MAX_ATLAS_SLOTS);
}

TEST_F(AtlasTest, DestroyingAnAtlasUnregistersItAndKeepsTheOthersInOrder)
{
    R7F_ATLAS *a = r7f_create_atlas(8, 8), *b = r7f_create_atlas(8, 8), *c = r7f_create_atlas(8, 8);
    r7f_destroy_atlas(b);
    ASSERT_EQ(r7f_atlases, 2);
    EXPECT_EQ(r7f_atlas[0], a);
    EXPECT_EQ(r7f_atlas[1], c);
}

TEST_F(AtlasTest, RebuildPutsEveryImageBackAtItsPlace)
{
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    std::vector<ALLEGRO_BITMAP **> slots = {variable(30, 10), variable(30, 10), variable(5, 7)};
    std::vector<ALLEGRO_BITMAP *> copies;
    std::vector<std::array<int, 2>> places;
    for(ALLEGRO_BITMAP **slot : slots)
    {
        // Cloned before the image is added, because adding changes what the variable holds. The
        // copies are the reference for the pixels after unloading and rebuilding.
        copies.push_back(al_clone_bitmap(*slot));
        ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, slot, 15));
        // With the shelf rules the places are (2, 2), (2, 14) and (34, 14): the third image, 5
        // pixels wide, still fits beside the second.
        places.push_back(place(*slot));
    }
    r7f_unload_atlases();
    EXPECT_EQ(atlas->page, nullptr);
    for(size_t i = 0; i < slots.size(); i++)
    {
        // Every variable holds a standalone image again, with the same pixels.
        ASSERT_NE(*slots[i], nullptr);
        EXPECT_EQ(al_get_parent_bitmap(*slots[i]), nullptr);
        EXPECT_EQ(pixel(*slots[i], 0, 0), pixel(copies[i], 0, 0));
    }
    ASSERT_TRUE(r7f_rebuild_atlases());
    ASSERT_NE(atlas->page, nullptr);
    for(size_t i = 0; i < slots.size(); i++)
    {
        EXPECT_EQ(al_get_parent_bitmap(*slots[i]), atlas->page);
        EXPECT_EQ(place(*slots[i]), places[i]);
        int w = al_get_bitmap_width(copies[i]), h = al_get_bitmap_height(copies[i]);
        EXPECT_EQ(pixel(*slots[i], w - 1, h - 1), pixel(copies[i], w - 1, h - 1));
        // The border repeats the corner after the rebuild too.
        EXPECT_EQ(pixel(atlas->page, places[i][0] - 1, places[i][1] - 1), pixel(copies[i], 0, 0));
        al_destroy_bitmap(copies[i]);
    }
}

/* The display-loss sequence with records the resource manager reloads. */
class AtlasResourceTest : public AtlasTest
{
protected:
    // The resource manager starts before the bitmap system, which registers its images there.
    // TearDown runs the other way round: atlases, bitmap system, then the manager, whose entry
    // count must be zero by then.
    void SetUp() override
    {
        AtlasTest::SetUp();
        r7f_color_white = al_map_rgb_f(1, 1, 1);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        ASSERT_TRUE(_r7f_init_bitmap_system());
        dir = qb_scratch_dir() + "/atlas";
        mkdir(dir.c_str(), 0700);
        for(int i = 0; i < 3; i++)
        {
            ALLEGRO_BITMAP *image = make_image(6 + i, 5);
            ASSERT_TRUE(al_save_bitmap(file(i).c_str(), image));
            al_destroy_bitmap(image);
        }
    }
    void TearDown() override
    {
        AtlasTest::TearDown();
        _r7f_exit_bitmap_system();
        EXPECT_EQ(_r7f_resources, 0);
        _r7f_uninitialize_resource_manager();
    }
    std::string file(int i)
    {
        return dir + "/tile" + std::to_string(i) + ".png";
    }
    std::string dir;
};

TEST_F(AtlasResourceTest, TrackedRecordsReturnToTheNewPageAfterDisplayLoss)
{
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    std::vector<R7F_BITMAP *> tiles;
    std::vector<std::array<int, 2>> places;
    for(int i = 0; i < 3; i++)
    {
        tiles.push_back(r7f_load_bitmap(file(i).c_str(), R7F_BITMAP_PAD_ALL, false));
        ASSERT_NE(tiles.back(), nullptr);
        // The atlas keeps the address of the field inside the record, not of the vector element,
        // so the vector may grow while images are added.
        ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, &tiles.back()->bitmap, 0));
        places.push_back(place(tiles.back()->bitmap));
    }
    // Order matters: the atlases first hand standalone images back to the records, then the
    // manager frees those and clears the fields. Coming back, the manager has to fill the records
    // before the atlases can pack them again.
    r7f_unload_atlases();
    r7f_unload_resources();
    for(R7F_BITMAP *tile : tiles)
        EXPECT_EQ(tile->bitmap, nullptr);
    r7f_reload_resources();
    ASSERT_TRUE(r7f_rebuild_atlases());
    for(int i = 0; i < 3; i++)
    {
        EXPECT_EQ(al_get_parent_bitmap(tiles[i]->bitmap), atlas->page);
        EXPECT_EQ(place(tiles[i]->bitmap), places[i]);
        // The files are 6 + i pixels wide and gain one transparent pixel on each side.
        EXPECT_EQ(al_get_bitmap_width(tiles[i]->bitmap), 8 + i);
        EXPECT_EQ(pixel(tiles[i]->bitmap, 0, 0)[3], 0); // the padding came back too
    }
    // A record freed while its atlas lives leaves the atlas; the next rebuild is safe.
    r7f_destroy_bitmap(tiles[1]);
    EXPECT_EQ(atlas->slots, 2);
    r7f_unload_atlases();
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_TRUE(r7f_rebuild_atlases());
    // A rebuild packs the remaining images from the start without leaving a hole. The first box
    // ends at 1 + 8 + 2 = 11, so the third tile now lands at x = 12, where the second one was.
    EXPECT_EQ(place(tiles[2]->bitmap), places[1]);
    r7f_destroy_bitmap(tiles[0]);
    r7f_destroy_bitmap(tiles[2]);
}
