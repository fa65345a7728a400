// Letter-tile kits on memory bitmaps: which pieces a mask loads and how each is
// padded and bordered on the kit's one atlas page, the pieces a block of any size
// draws and where, seamless rows at the step, kits whose image is missing, the
// rebuild after the display's images were lost, and the shipped kits.
#include "game/tile.h"
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/view.h"
#include "support/image_tracking.h"
#include "support/test_env.h"
#include "support/memory_target.h"
#include "support/test_images.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// The system comes first because the addons depend on it, and && stops at the first failure. The
// image addon is what allows the fixture to be saved and loaded as a PNG.
const bool allegro_ready =
    al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon() && al_init_primitives_addon();

// Width and height differ, so a mix-up of the two axes shows up in the sizes and positions checked
// below.
const int TILE_W = 6, TILE_H = 5;
const int SCREEN_W = 200, SCREEN_H = 100;

/* The padding each piece must have: left 1, right 2, top 4, bottom 8. */
const int EXPECTED_PADDING[QB_TILE_MAX_PIECES] = {15, 5, 4, 6, 1, 0, 2, 9, 8, 10, 13, 12, 14, 7, 3, 11};

class TileTest : public ::testing::Test, protected QbMemoryTarget
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        ASSERT_TRUE(qb_start_image_tracking());
        // Counts the resources that exist before the test, so TearDown can tell a leaked piece
        // from something that was already there.
        baseline = _r7f_resources;
        dir = qb_scratch_dir() + "/tile";
        // The result is ignored because the directory normally exists already when a later test
        // runs.
        mkdir(dir.c_str(), 0700);
        ALLEGRO_BITMAP *image = qb_fixture_image(TILE_W, TILE_H);
        ASSERT_TRUE(al_save_bitmap((dir + "/tile.png").c_str(), image));
        al_destroy_bitmap(image);
        // The paths passed to the loader pick a section after the # sign. The picture is named
        // without a directory, as it lies beside the ini file.
        qb_write_file(dir + "/tile.ini", "[Bitmap]\nfilename = tile.png\n\n[Size 1.0]\nfilename = tile.png\n");
        open_target(SCREEN_W, SCREEN_H);
    }
    void TearDown() override
    {
        close_target();
        // Each test destroys its own kits and atlases before it ends. One left over makes these
        // counts fail here, in the test that leaked it.
        EXPECT_EQ(r7f_atlases, 0) << "a kit's atlas outlived it";
        EXPECT_EQ(_r7f_resources, baseline) << "a piece outlived its kit";
        qb_stop_image_tracking();
    }
    QB_TILE *load(int mask)
    {
        return qb_load_tile((dir + "/tile.ini#Size 1.0").c_str(), mask);
    }
    bool drawn(int x, int y)
    {
        return qb_pixel(target, x, y)[2] != 0; // every fixture pixel has blue 200
    }
    /* The box of drawn pixels: left, top, right, bottom (exclusive). */
    std::array<int, 4> drawn_box()
    {
        // Begins inside out, with values outside the 200 x 100 screen. If nothing was drawn it
        // comes back unchanged, and tests compare with {1000, 1000, -1, -1} to assert an empty
        // screen.
        std::array<int, 4> box = {1000, 1000, -1, -1};
        for(int y = 0; y < SCREEN_H; y++)
            for(int x = 0; x < SCREEN_W; x++)
                if(drawn(x, y))
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
        return box;
    }
    // Returns true for an empty box, because the loops never run. The tests therefore compare the
    // box itself as well.
    bool box_is_solid(const std::array<int, 4> &box)
    {
        for(int y = box[1]; y < box[3]; y++)
            for(int x = box[0]; x < box[2]; x++)
                if(!drawn(x, y))
                    return false;
        return true;
    }
    int baseline = 0;
    std::string dir;
};

/* Alpha of the page pixel at (x, y) relative to the piece's top-left corner. */
int page_alpha(const R7F_BITMAP *piece, int x, int y)
{
    // A piece is a sub-bitmap of the atlas page. Reading through the parent lets x and y be -1 or
    // one past the size, which reaches the border around the piece.
    ALLEGRO_BITMAP *page = al_get_parent_bitmap(piece->bitmap);
    return qb_pixel(page, al_get_bitmap_x(piece->bitmap) + x, al_get_bitmap_y(piece->bitmap) + y)[3];
}

/* A padded side is a transparent line inside the piece with nothing outside it;
   any other side is the picture's edge, repeated into the atlas border. */
void expect_sides(const R7F_BITMAP *piece, int padding)
{
    // Each side is sampled at its middle, away from the corners where two sides meet and could
    // give different answers.
    int w = al_get_bitmap_width(piece->bitmap), h = al_get_bitmap_height(piece->bitmap);
    struct
    {
        int flag;
        int inside_x, inside_y, outside_x, outside_y;
    } sides[] = {
        {1, 0, h / 2, -1, h / 2},
        {2, w - 1, h / 2, w, h / 2},
        {4, w / 2, 0, w / 2, -1},
        {8, w / 2, h - 1, w / 2, h},
    };
    for(const auto &side : sides)
    {
        SCOPED_TRACE("side " + std::to_string(side.flag));
        bool padded = padding & side.flag;
        EXPECT_EQ(page_alpha(piece, side.inside_x, side.inside_y), padded ? 0 : 255);
        EXPECT_EQ(page_alpha(piece, side.outside_x, side.outside_y), padded ? 0 : 255);
    }
}

} // namespace

// Piece 1 has padding 5, left and top, so it measures 7 x 6. Piece 0 is padded all round and
// measures 8 x 7, and piece 5 not at all, so it keeps 6 x 5. The steps stay at the bare picture
// size: if they included the padding, neighbouring tiles would stand apart.
TEST_F(TileTest, EveryPieceIsPaddedOnItsOuterSidesAndBorderedOnTheOthers)
{
    QB_TILE *kit = load(15);
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(kit->atlas, nullptr);
    for(int i = 0; i < QB_TILE_MAX_PIECES; i++)
    {
        SCOPED_TRACE("piece " + std::to_string(i));
        const R7F_BITMAP *piece = kit->piece[i];
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->flags, EXPECTED_PADDING[i]);
        EXPECT_EQ(al_get_parent_bitmap(piece->bitmap), kit->atlas->page);
        int p = EXPECTED_PADDING[i];
        EXPECT_EQ(al_get_bitmap_width(piece->bitmap), TILE_W + (p & 1 ? 1 : 0) + (p & 2 ? 1 : 0));
        EXPECT_EQ(al_get_bitmap_height(piece->bitmap), TILE_H + (p & 4 ? 1 : 0) + (p & 8 ? 1 : 0));
        expect_sides(piece, p);
    }
    EXPECT_FLOAT_EQ(kit->step_x, TILE_W);
    EXPECT_FLOAT_EQ(kit->step_y, TILE_H);
    qb_destroy_tile(kit);
}

// Bit 1 loads piece 0, bit 2 pieces 10 to 12, bit 4 pieces 13 to 15 and bit 8 pieces 1 to 9. The
// page has as many cells a side as the smallest square that holds them all.
TEST_F(TileTest, AMaskLoadsItsPieceSetsOntoOneSquarePage)
{
    struct
    {
        int mask;
        std::vector<int> pieces;
        int cells;
    } cases[] = {
        {1, {0}, 1},
        {3, {0, 10, 11, 12}, 2},
        {4, {13, 14, 15}, 2},
        {6, {10, 11, 12, 13, 14, 15}, 3}, // six pieces need three cells a side
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3},
        {15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        QB_TILE *kit = load(c.mask);
        ASSERT_NE(kit, nullptr);
        ASSERT_NE(kit->atlas, nullptr);
        std::vector<int> present;
        for(int i = 0; i < QB_TILE_MAX_PIECES; i++)
            if(kit->piece[i])
            {
                present.push_back(i);
                EXPECT_EQ(al_get_parent_bitmap(kit->piece[i]->bitmap), kit->atlas->page) << "piece " << i;
            }
        EXPECT_EQ(present, c.pieces);
        /* Cells are sized by the last piece's padded image, plus room for borders. */
        const R7F_BITMAP *last = kit->piece[c.pieces.back()];
        // For mask 1 the piece is 8 x 7, so the page is 12 x 11. For mask 15 the last piece is
        // number 15 at 8 x 6, which gives 4 * 12 = 48 by 4 * 10 = 40.
        EXPECT_EQ(kit->atlas->width, c.cells * (al_get_bitmap_width(last->bitmap) + 4));
        EXPECT_EQ(kit->atlas->height, c.cells * (al_get_bitmap_height(last->bitmap) + 4));
        qb_destroy_tile(kit);
    }
}

// A block one tile high uses the row pieces 10 to 12, one tile wide the column pieces 13 to 15,
// and anything larger the pieces 1 to 9. The ends are used once and the middle repeats, so a block
// of two has no middle. A size of zero or less draws nothing.
TEST_F(TileTest, BlocksOfAnySizeDrawTheRightPiecesAStepApart)
{
    /* A kit of plain 4 x 4 squares whose red channel names the piece. */
    QB_TILE *kit = static_cast<QB_TILE *>(calloc(1, sizeof(QB_TILE)));
    // The kit is built by hand and zeroed, so it has no atlas. It is still released through
    // qb_destroy_tile at the end.
    ASSERT_NE(kit, nullptr);
    for(int i = 0; i < QB_TILE_MAX_PIECES; i++)
    {
        ALLEGRO_BITMAP *image = al_create_bitmap(4, 4);
        al_set_target_bitmap(image);
        // Piece 12 gets red 125 and piece 15 gets 155, so one pixel tells which piece was drawn.
        // Blue 200 is what drawn() looks for.
        al_clear_to_color(al_map_rgb(10 * i + 5, 0, 200));
        kit->piece[i] = r7f_encapsulate_bitmap(image);
    }
    kit->step_x = 5; // a gap of one pixel between tiles shows the step
    kit->step_y = 6;
    struct
    {
        int w, h;
        std::vector<std::vector<int>> pieces; // row by row
    } cases[] = {
        {1, 1, {{0}}},
        {2, 1, {{10, 12}}},
        {4, 1, {{10, 11, 11, 12}}},
        {1, 2, {{13}, {15}}},
        {1, 3, {{13}, {14}, {15}}},
        {3, 2, {{1, 2, 3}, {7, 8, 9}}},
        {4, 4, {{1, 2, 2, 3}, {4, 5, 5, 6}, {4, 5, 5, 6}, {7, 8, 8, 9}}},
        {0, 1, {}},
        {3, 0, {}},
        {-2, 2, {}},
    };
    const int x0 = 10, y0 = 20;
    for(const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        clear();
        qb_draw_tile(kit, al_map_rgb_f(1, 1, 1), x0, y0, 0, c.w, c.h, 0);
        int rows = static_cast<int>(c.pieces.size());
        int columns = rows ? static_cast<int>(c.pieces[0].size()) : 0;
        // Samples a pixel well inside each 4 x 4 tile. In the 3 x 2 block, column 2 of row 1 is
        // read at (10 + 10 + 2, 20 + 6 + 2) = (22, 28) and must show piece 9, red 95.
        for(int j = 0; j < rows; j++)
            for(int i = 0; i < columns; i++)
                EXPECT_EQ(qb_pixel(target, x0 + 5 * i + 2, y0 + 6 * j + 2)[0], 10 * c.pieces[j][i] + 5)
                    << "tile " << i << ", " << j;
        // The last tile adds its own 4 pixels and not a full step: the 4 x 4 block ends at 10 + 15
        // + 4 = 29 and 20 + 18 + 4 = 42. With no rows the formula means nothing, so the empty box
        // replaces it.
        std::array<int, 4> expected = {x0, y0, x0 + 5 * (columns - 1) + 4, y0 + 6 * (rows - 1) + 4};
        if(rows == 0)
            expected = {1000, 1000, -1, -1};
        EXPECT_EQ(drawn_box(), expected);
    }
    qb_destroy_tile(kit);
}

// The box must start exactly at (10, 20), which means that the transparent padding falls outside
// the requested position. Seven tiles in a row end at 10 + 42 = 52. A pixel left undrawn where two
// tiles meet would make the solid check fail.
TEST_F(TileTest, RowsColumnsAndBlocksJoinWithoutSeams)
{
    QB_TILE *kit = load(15);
    ASSERT_NE(kit, nullptr);
    struct
    {
        int w, h;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {7, 1}, {1, 2}, {1, 4}, {2, 2}, {3, 2}, {5, 4}};
    for(const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        clear();
        qb_draw_tile(kit, al_map_rgb_f(1, 1, 1), 10, 20, 0, c.w, c.h, 0);
        std::array<int, 4> box = drawn_box();
        EXPECT_EQ(box, (std::array<int, 4>{10, 20, 10 + c.w * TILE_W, 20 + c.h * TILE_H}));
        EXPECT_TRUE(box_is_solid(box));
    }
    qb_destroy_tile(kit);
}

TEST_F(TileTest, ARowDeeperInTheSceneShrinksAsOne)
{
    QB_TILE *kit = load(QB_TILE_PIECES_ROW);
    ASSERT_NE(kit, nullptr);
    /* At depth 200 the view halves sizes and halves the distance to (100, 50). */
    qb_draw_tile(kit, al_map_rgb_f(1, 1, 1), 20, 10, 200, 4, 1, 0);
    // The left edge is 100 + (20 - 100) / 2 = 60 and the top is 50 + (10 - 50) / 2 = 30. Four
    // tiles of 6 shrink to 12 pixels together, with no gap where scaled steps meet.
    std::array<int, 4> box = drawn_box();
    EXPECT_EQ(box, (std::array<int, 4>{60, 30, 60 + 2 * TILE_W, 32})); // 2.5 units high: two pixel rows
    EXPECT_TRUE(box_is_solid(box));
    qb_destroy_tile(kit);
}

// Loading still returns a kit when the image cannot be found, so callers can draw and destroy it
// without a special case. A null kit is accepted by both functions too.
TEST_F(TileTest, AKitWithoutItsImageDrawsNothing)
{
    QB_TILE *kit = qb_load_tile((dir + "/missing.ini#Size 1.0").c_str(), 15);
    ASSERT_NE(kit, nullptr);
    for(R7F_BITMAP *piece : kit->piece)
        EXPECT_EQ(piece, nullptr);
    EXPECT_EQ(kit->atlas, nullptr);
    EXPECT_EQ(r7f_atlases, 0);
    ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
    qb_draw_tile(kit, white, 10, 10, 0, 1, 1, 0);
    qb_draw_tile(kit, white, 10, 10, 0, 3, 1, 0);
    qb_draw_tile(kit, white, 10, 10, 0, 1, 3, 0);
    qb_draw_tile(kit, white, 10, 10, 0, 3, 3, 0);
    // Runs from one below the first index to one past the last, so indexes out of range are
    // covered as well as pieces that are null.
    for(int piece = -1; piece <= QB_TILE_MAX_PIECES; piece++)
        qb_draw_single_tile(kit, piece, white, 10, 10, 0, 0);
    qb_draw_tile(nullptr, white, 10, 10, 0, 3, 3, 0);
    EXPECT_EQ(drawn_box(), (std::array<int, 4>{1000, 1000, -1, -1}));
    qb_destroy_tile(kit);
    qb_destroy_tile(nullptr);
}

// A 3 x 1 block needs the row pieces and must not fall back on the grid pieces that are present.
// Piece 5 has no padding and then draws at its plain size, which shows that the kit itself works.
TEST_F(TileTest, ASetNotLoadedDrawsNothingWhileTheOthersDraw)
{
    QB_TILE *kit = load(QB_TILE_PIECES_GRID);
    ASSERT_NE(kit, nullptr);
    ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
    qb_draw_tile(kit, white, 10, 20, 0, 3, 1, 0); // a row: not in this kit
    qb_draw_single_tile(kit, QB_TILE_PIECE_SINGLE, white, 10, 20, 0, 0);
    EXPECT_EQ(drawn_box(), (std::array<int, 4>{1000, 1000, -1, -1}));
    qb_draw_single_tile(kit, 5, white, 10, 20, 0, 0);
    EXPECT_EQ(drawn_box(), (std::array<int, 4>{10, 20, 10 + TILE_W, 20 + TILE_H}));
    qb_destroy_tile(kit);
}

TEST_F(TileTest, PiecesComeBackOntoTheirPageAfterTheDisplayIsLost)
{
    QB_TILE *kit = load(QB_TILE_PIECES_SINGLE | QB_TILE_PIECES_ROW);
    ASSERT_NE(kit, nullptr);
    // Atlases go before the resources whose pictures they hold, and come back after them, because
    // a page can be filled only once the pieces have their bitmaps again. The kit is not reloaded:
    // the same piece objects receive new bitmaps.
    r7f_unload_atlases();
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_TRUE(r7f_rebuild_atlases());
    for(int i : {0, 10, 11, 12})
    {
        SCOPED_TRACE("piece " + std::to_string(i));
        ASSERT_NE(kit->piece[i]->bitmap, nullptr);
        EXPECT_EQ(al_get_parent_bitmap(kit->piece[i]->bitmap), kit->atlas->page);
        // The padding and the repeated edges must be made again during the rebuild, not just the
        // picture.
        expect_sides(kit->piece[i], EXPECTED_PADDING[i]);
    }
    qb_destroy_tile(kit);
}

TEST_F(TileTest, AddingAKitToAnotherAtlasMovesEveryPiece)
{
    QB_TILE *kit = load(QB_TILE_PIECES_ROW);
    ASSERT_NE(kit, nullptr);
    R7F_ATLAS *shared = r7f_create_atlas(128, 128);
    ASSERT_NE(shared, nullptr);
    // The pieces already sit on the kit's own page, and adding them must move them to the shared
    // one. A null kit is refused with false.
    EXPECT_TRUE(qb_add_tile_to_atlas(shared, kit));
    for(int i : {10, 11, 12})
        EXPECT_EQ(al_get_parent_bitmap(kit->piece[i]->bitmap), shared->page) << "piece " << i;
    EXPECT_FALSE(qb_add_tile_to_atlas(shared, nullptr));
    qb_destroy_tile(kit);
    // The shared atlas does not belong to the kit, so the test destroys it itself, after the kit
    // whose pieces lie on it.
    r7f_destroy_atlas(shared);
}

TEST_F(TileTest, ShippedKitsHaveTheirStepSizes)
{
    struct
    {
        const char *file;
        int mask;
        float step;
    } kits[] = {
        {"tile_24.ini", 3, 24},
        {"tile_32.ini", 3, 32},
        {"tile_48.ini", 8, 48},
    };
    for(const auto &k : kits)
    {
        SCOPED_TRACE(k.file);
        std::string name = qb_build_dir() + "/data/graphics/core/" + k.file;
        struct stat info;
        // A build without the data files skips the test instead of failing it. The skip returns at
        // once, so the remaining kits are not tried either.
        if(stat(name.c_str(), &info) != 0)
            GTEST_SKIP() << "no assembled data directory";
        QB_TILE *kit = qb_load_tile((name + "#Size 1.0").c_str(), k.mask);
        ASSERT_NE(kit, nullptr);
        EXPECT_FLOAT_EQ(kit->step_x, k.step);
        EXPECT_FLOAT_EQ(kit->step_y, k.step);
        int count = 0;
        for(R7F_BITMAP *piece : kit->piece)
            count += piece ? 1 : 0;
        // Mask 3 loads the single piece and the three row pieces, four in all, while mask 8 loads
        // the nine grid pieces.
        EXPECT_EQ(count, k.mask == 3 ? 4 : 9);
        EXPECT_NE(kit->atlas, nullptr);
        qb_destroy_tile(kit);
    }
}
