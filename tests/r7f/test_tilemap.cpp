// Tiles, tilesets and tile maps: frame cycling, the drawn range of a layer, both
// files with their damaged forms, and (with a display) two scrolling layers.
#include "r7f/core.h"
#include "r7f/tilemap_internal.h"
#include "r7f/view.h"

#include "support/test_env.h"
#include "support/suite_display.h"
#include "support/test_images.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Set up during static initialisation, before any test runs. The && keeps the order the image
// addon needs, system first, and the tests assert the result rather than fail in odd ways later.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

// Returns a bitmap filled with one colour, which the caller then owns. Clearing works on the
// thread's target bitmap, so the former target is stored and put back; otherwise later drawing
// would land in this image.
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

// Builds a one-image, one-frame animation. The default size equals the 16 pixel tiles of the
// drawing tests; tests that draw nothing pass a smaller one.
R7F_ANIMATION *solid_animation(ALLEGRO_COLOR color, int size = 16)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    r7f_animation_add_bitmap(animation, r7f_encapsulate_bitmap(solid_image(size, size, color)));
    r7f_animation_add_frame(animation, 0, 0, 0, 0, static_cast<float>(size), static_cast<float>(size), 0, 1, 0);
    return animation;
}

// Six tiles, of which tile 1 cycles through tiles 3, 4 and 5. The caller may alter flags and
// frames to set up a case, and must destroy the set.
R7F_TILESET *animated_tileset()
{
    R7F_TILESET *tileset = r7f_create_tileset(16, 16);
    for(int i = 0; i < 6; i++)
        r7f_add_tile(tileset, solid_animation(al_map_rgb(40 * i, 0, 0), 2));
    R7F_TILE *tile = tileset->tile[1];
    tile->flags = R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_USER_DATA;
    tile->frames = 3;
    tile->frame[0] = 3;
    tile->frame[1] = 4;
    tile->frame[2] = 5;
    // A negative number in the user data, which the file test reads back to see that the sign
    // survives.
    tile->data[15] = -9;
    return tileset;
}

// Runs a writer on a 1 MiB memory file and returns just the bytes it wrote. An empty result means
// that the writer refused, which is how the tests tell a refusal from a short file.
template <typename WRITE> std::vector<uint8_t> written(WRITE write)
{
    std::vector<uint8_t> buffer(1 << 20);
    ALLEGRO_FILE *fp = al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "wb");
    bool ok = write(fp);
    // The position has to be read before the close, which frees the file handle; it is the written
    // length, since the writer goes straight through from the start.
    int64_t size = al_ftell(fp);
    al_fclose(fp);
    if(!ok)
        return {};
    buffer.resize(size);
    return buffer;
}

// Runs a reader on bytes held in memory. They are taken by value because the memory file wants a
// writable buffer and the callers pass const data.
template <typename READ> auto read_back(std::vector<uint8_t> bytes, READ read)
{
    // The extra byte lies outside the size given to the memory file, so the reader still meets the
    // end where the data ends, while the buffer is never empty, even for empty input.
    bytes.push_back(0);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size() - 1), "rb");
    auto result = read(fp);
    al_fclose(fp);
    return result;
}

R7F_TILEMAP *map_from(const std::vector<uint8_t> &bytes)
{
    return read_back(bytes, [](ALLEGRO_FILE *fp) { return r7f_load_tilemap_f(fp); });
}

R7F_TILESET *tileset_from(const std::vector<uint8_t> &bytes)
{
    return read_back(bytes, [](ALLEGRO_FILE *fp) { return r7f_load_tileset_f(fp, "memory.tileset"); });
}

TEST(Tile, AnimatedTilesCycleAndOnceHoldsTheLastFrame)
{
    ASSERT_TRUE(allegro_ready);
    R7F_TILESET *tileset = animated_tileset();
    struct
    {
        int flags, tick, expected;
    } cases[] = {
        {R7F_TILE_FLAG_ANIMATED, 0, 3},    {R7F_TILE_FLAG_ANIMATED, 1, 4},   {R7F_TILE_FLAG_ANIMATED, 2, 5},
        {R7F_TILE_FLAG_ANIMATED, 3, 3},    {R7F_TILE_FLAG_ANIMATED, -1, 5},  {R7F_TILE_FLAG_ANIMATED, -3, 3},
        {R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE, 2, 5},
        {R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE, 3, 5},
        {R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE, 100, 5},
        {0, 7, 1},
    };
    // With three frames the tick is taken modulo 3, so 3 gives frame 0 again. Negative ticks count
    // back from the end: -1 gives the last frame, which C++'s % alone would not, as -1 % 3 is -1.
    // The once flag stops at the last frame, and without the animated flag tick 7 still gives tile
    // 1.
    for(const auto &c : cases)
    {
        tileset->tile[1]->flags = c.flags;
        EXPECT_EQ(r7f_get_tile(tileset, 1, c.tick), c.expected) << "flags " << c.flags << " tick " << c.tick;
    }
    // With no frames there is nothing to take the tick modulo, so the empty list has to be caught
    // before the division.
    tileset->tile[1]->frames = 0;
    tileset->tile[1]->flags = R7F_TILE_FLAG_ANIMATED;
    EXPECT_EQ(r7f_get_tile(tileset, 1, 5), 1) << "an empty frame list shows the tile itself";
    r7f_destroy_tileset(tileset);
}

// A number outside the tileset, or a frame list naming one, has nothing to draw;
// it must not stand for tile 0.
TEST(Tile, NumbersOutsideTheTilesetGiveNoTile)
{
    ASSERT_TRUE(allegro_ready);
    R7F_TILESET *tileset = animated_tileset();
    tileset->tile[2]->flags = R7F_TILE_FLAG_ANIMATED;
    tileset->tile[2]->frames = 2;
    tileset->tile[2]->frame[0] = 4;
    // The set holds tiles 0 to 5, so 6 is the first number outside. Tick 0 shows tile 4 as usual
    // and tick 1 has nothing to show: the check applies to the frame chosen, not to the whole
    // list.
    tileset->tile[2]->frame[1] = 6;
    tileset->tile[3]->flags = R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE;
    // The count claims more frames than the array can hold, and the list is left unfilled. Holding
    // the last frame at tick 5000 must therefore stop at the array's end, and the expected result
    // is 0.
    tileset->tile[3]->frames = R7F_TILE_MAX_FRAMES + 5;
    struct
    {
        int n, tick, expected;
    } cases[] = {
        {6, 0, R7F_TILE_NONE},      {-1, 0, R7F_TILE_NONE}, {R7F_TILESET_MAX_TILES, 0, R7F_TILE_NONE},
        {32767, 0, R7F_TILE_NONE},  {2, 0, 4},              {2, 1, R7F_TILE_NONE},
        {3, 5000, 0},
    };
    for(const auto &c : cases)
        EXPECT_EQ(r7f_get_tile(tileset, c.n, c.tick), c.expected) << "tile " << c.n << " tick " << c.tick;
    EXPECT_EQ(r7f_get_tile(nullptr, 0, 0), R7F_TILE_NONE);
    r7f_destroy_tileset(tileset);
}

TEST(Tile, TilesetsStopAtTheirCapacity)
{
    ASSERT_TRUE(allegro_ready);
    R7F_TILESET *tileset = r7f_create_tileset(8, 8);
    // Tiles without an animation are accepted, which lets the test fill the set without making
    // images.
    for(int i = 0; i < R7F_TILESET_MAX_TILES; i++)
        ASSERT_TRUE(r7f_add_tile(tileset, nullptr));
    EXPECT_FALSE(r7f_add_tile(tileset, nullptr));
    // The refused tile must not have raised the count, or loops over the set would run past its
    // array.
    EXPECT_EQ(tileset->tiles, R7F_TILESET_MAX_TILES);
    r7f_destroy_tileset(tileset);
}

// The drawn range with the projection taking x to x (no view): the first column is
// one before the tile at the screen's edge, and the grid wraps.
TEST(TilemapRange, FirstColumnsAndRowsAtTheEdges)
{
    R7F_TILEMAP_LAYER *layer = r7f_create_tilemap_layer(4, 3);
    ASSERT_NE(layer, nullptr);
    struct
    {
        float camera_x;
        int first, last, start;
    } cases[] = {
        {0, -1, 5, 3},   // u = 0: column -1, the layer's last column
        {-8, -2, 4, 2},  // u = -0.5
        {-16, -3, 3, 1}, // u = -1: truncated, then two less
        {24, 0, 6, 0},   // u = 1.5
        {64, 3, 9, 3},   // u = 4: wraps past the width
    };
    // With 16 pixel tiles u is camera_x / 16. The first column is u truncated towards zero, less
    // 1, and less 1 more when the camera is negative: -8 gives 0 - 2 = -2. The start column is
    // that number modulo the width of 4, brought into 0 to 3, so -2 becomes 2.
    for(const auto &c : cases)
    {
        R7F_TILEMAP_RANGE range;
        ASSERT_TRUE(_r7f_tilemap_layer_range(layer, 16, 16, c.camera_x, 0, 0, 64, 32, &range));
        EXPECT_EQ(range.first_column, c.first) << c.camera_x;
        EXPECT_EQ(range.last_column, c.last) << c.camera_x; // first + 2 + 64 / 16
        EXPECT_EQ(range.start_column, c.start) << c.camera_x;
        EXPECT_EQ(range.first_row, -1);
        // Rows follow the same rule with the layer's height of 3: row -1 is row 2 of the grid.
        EXPECT_EQ(range.start_row, 2);
    }
    layer->speed_x = 0.5f; // half the camera's movement
    R7F_TILEMAP_RANGE half;
    ASSERT_TRUE(_r7f_tilemap_layer_range(layer, 16, 16, 64, 0, 0, 64, 32, &half));
    // The camera's 64 counts as 32 for this layer, so u is 2 and the first column 1.
    EXPECT_EQ(half.first_column, 1);
    // A scale of 0 makes the tiles zero pixels wide, and the column count would divide by that
    // width.
    layer->scale = 0;
    EXPECT_FALSE(_r7f_tilemap_layer_range(layer, 16, 16, 0, 0, 0, 64, 32, &half)) << "scale 0";
    layer->scale = 1;
    // Converting a NaN to an integer is undefined in C++, so the position has to be refused before
    // any column is worked out.
    layer->x = NAN;
    EXPECT_FALSE(_r7f_tilemap_layer_range(layer, 16, 16, 0, 0, 0, 64, 32, &half));
    r7f_destroy_tilemap_layer(layer);
}

TEST(TilemapRange, ALayerAtOrBehindTheEyeIsSkipped)
{
    R7F_VIEW *view = r7f_create_view(0, 0, 64, 32, 32, 16, 0);
    ASSERT_NE(view, nullptr);
    r7f_set_view_virtual_dimensions(view, 64, 32);
    // The projection reads the view from this global, so the caller's view is kept to be put back.
    R7F_VIEW *previous = r7f_current_view;
    r7f_current_view = view;
    R7F_TILEMAP_LAYER *layer = r7f_create_tilemap_layer(4, 4);
    R7F_TILEMAP_RANGE range;
    // The layer's distance from the eye is then 0, and the perspective would divide by it.
    layer->z = -64; // the eye stands a focal length (64) in front of depth 0
    EXPECT_FALSE(_r7f_tilemap_layer_range(layer, 16, 16, 0, 0, 0, 64, 32, &range));
    layer->z = 64; // twice as far: tiles look half as big, twice as many across
    ASSERT_TRUE(_r7f_tilemap_layer_range(layer, 16, 16, 0, 0, 0, 64, 32, &range));
    // At distance 128 a 16 pixel tile appears 16 * 64 / 128 = 8 pixels wide. The 64 pixel screen
    // then takes 8 tiles, plus the usual 2 for the edges.
    EXPECT_EQ(range.last_column - range.first_column, 2 + 8);
    // Goes back before the view is destroyed, so that the global does not point at freed memory.
    r7f_current_view = previous;
    r7f_destroy_tilemap_layer(layer);
    r7f_destroy_view(view);
}

// A map of 2 by 1 tiles with two layers and a few values off their defaults, for the file tests.
// The caller destroys it.
R7F_TILEMAP *sample_map()
{
    R7F_TILEMAP *map = r7f_create_tilemap(2, 1, 2);
    map->flags = 77;
    // 513 is 0x0201, so its two bytes differ and a swapped byte order would show in the file.
    map->layer[0]->data[0][1] = 513;
    map->layer[1]->x = 1.5f;
    map->layer[1]->z = -2;
    map->layer[1]->speed_y = 0.25f;
    map->layer[1]->flags = R7F_TILEMAP_LAYER_SOLID;
    return map;
}

TEST(TilemapFile, LayoutRoundTripAndRefusals)
{
    ASSERT_TRUE(allegro_ready);
    R7F_TILEMAP *map = sample_map();
    std::vector<uint8_t> bytes = written([&](ALLEGRO_FILE *fp) { return r7f_save_tilemap_f(map, fp); });
    ASSERT_FALSE(bytes.empty());
    // The 16 byte header comes first, then 16-bit little-endian numbers: 2 layers, width 2, height
    // 1 and the tiles 0 and 513. The first float follows as text with its length in front: 8, then
    // "0.000000". The damaged cases in the next test rely on these offsets.
    std::vector<uint8_t> start = {'R', '7', 'F', '_', 'T', 'I', 'L', 'E', 'M', 'A', 'P', 0, 0, 0, 0, 0,
                                  2, 0, 2, 0, 1, 0, 0, 0, 1, 2, 8, '0', '.', '0', '0', '0', '0', '0', '0'};
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + start.size()), start);
    // The map's flags, 77, close the file as a 32-bit little-endian number.
    std::vector<uint8_t> end = {0x4d, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), end);

    R7F_TILEMAP *back = map_from(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->layers, 2);
    EXPECT_EQ(back->flags, 77);
    EXPECT_EQ(back->layer[0]->data[0][1], 513);
    EXPECT_FLOAT_EQ(back->layer[1]->x, 1.5f);
    EXPECT_FLOAT_EQ(back->layer[1]->z, -2);
    // The sample map leaves the scale alone, so this is the default coming back.
    EXPECT_FLOAT_EQ(back->layer[1]->scale, 1);
    EXPECT_FLOAT_EQ(back->layer[1]->speed_y, 0.25f);
    EXPECT_EQ(back->layer[1]->flags, R7F_TILEMAP_LAYER_SOLID);
    r7f_destroy_tilemap(back);

    std::string path = qb_scratch_dir() + "/map.tilemap";
    ASSERT_TRUE(r7f_save_tilemap(map, path.c_str()));
    back = r7f_load_tilemap(path.c_str());
    ASSERT_NE(back, nullptr);
    r7f_destroy_tilemap(back);

    map->layer[0]->speed_x = NAN;
    EXPECT_FALSE(r7f_save_tilemap(map, path.c_str())) << "a NaN the reader would refuse";
    // Repaired before the next case, so that the negative tile number is the sole reason for the
    // second refusal.
    map->layer[0]->speed_x = 1;
    map->layer[0]->data[0][0] = -1;
    EXPECT_FALSE(r7f_save_tilemap(map, path.c_str())) << "a negative tile number";
    r7f_destroy_tilemap(map);

    EXPECT_EQ(r7f_create_tilemap(0, 1, 1), nullptr);
    // The limit is 32 layers. Likewise 32768 in the next line is one more than a signed 16-bit
    // size can hold, and the file stores sizes in 16 bits.
    EXPECT_EQ(r7f_create_tilemap(1, 1, 33), nullptr);
    EXPECT_EQ(r7f_create_tilemap_layer(32768, 1), nullptr);
}

TEST(TilemapFile, DamagedMapsLoadAsNone)
{
    ASSERT_TRUE(allegro_ready);
    R7F_TILEMAP *map = sample_map();
    std::vector<uint8_t> good = written([&](ALLEGRO_FILE *fp) { return r7f_save_tilemap_f(map, fp); });
    r7f_destroy_tilemap(map);
    // The undamaged bytes have to load, or the refusals below would prove nothing about the
    // damage.
    R7F_TILEMAP *check = map_from(good);
    ASSERT_NE(check, nullptr);
    r7f_destroy_tilemap(check);
    // Returns a copy with one byte changed, so a case differs from the good file in a single
    // place.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Replaces the first float of layer 0. Bytes 0 to 25 stay, a length of 3 and "nan" follow, and
    // the rest resumes at byte 35, after the old length byte and its 8 characters. The lengths
    // still add up, so the value itself must cause the refusal.
    auto nan_first_float = [&] {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + 26);
        const char nan_text[] = "nan";
        bytes.push_back(3);
        bytes.insert(bytes.end(), nan_text, nan_text + 3);
        bytes.insert(bytes.end(), good.begin() + 35, good.end());
        return bytes;
    };
    // Offsets 16, 18 and 22 hold the layer count, the width and the first tile. Setting the high
    // byte at 17 to 0x80 makes the count 0x8002, which is -32766 as a signed number, and doing so
    // at 23 makes the first tile -32768.
    struct
    {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"wrong magic", with(0, 'Q')},
        {"version 1", with(15, 1)},
        {"33 layers", with(16, 33)},
        {"negative layer count", with(17, 0x80)},
        {"width 0", with(18, 0)},
        {"more tiles than bytes", [&] {
             std::vector<uint8_t> bytes = with(18, 0xff);
             // The width becomes 0x7fff, or 32767, which is in range by itself. One layer would
             // then need 65534 bytes of tiles, far more than the file holds.
             bytes[19] = 0x7f;
             return bytes;
         }()},
        {"negative tile number", with(23, 0x80)},
        {"NaN position", nan_first_float()},
        {"cut before the map flags", std::vector<uint8_t>(good.begin(), good.end() - 2)},
    };
    for(const auto &c : cases)
    {
        R7F_TILEMAP *loaded = map_from(c.bytes);
        EXPECT_EQ(loaded, nullptr) << c.name;
        // Should a damaged map load after all, the failed check does not end the loop, and the map
        // is still released here.
        r7f_destroy_tilemap(loaded);
    }
}

TEST(TilesetFile, RoundTripAndRefusals)
{
    ASSERT_TRUE(allegro_ready);
    R7F_TILESET *tileset = animated_tileset();
    tileset->flags = 5;
    std::vector<uint8_t> bytes = written([&](ALLEGRO_FILE *fp) { return r7f_save_tileset_f(tileset, fp); });
    ASSERT_GT(bytes.size(), 18u);
    // The 16 byte header is followed by the tile count, 6, in 16 bits. The first tile's animation
    // starts at byte 18, which a case below damages.
    std::vector<uint8_t> head = {'R', '7', 'F', '_', 'T', 'I', 'L', 'E', 'S', 'E', 'T', 0, 0, 0, 0, 0, 6, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18), head);
    // The last 12 bytes are three 32-bit numbers: tile width 16, tile height 16 and flags 5.
    std::vector<uint8_t> tail = {16, 0, 0, 0, 16, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end()), tail);

    R7F_TILESET *back = tileset_from(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tiles, 6);
    EXPECT_EQ(back->tile_width, 16);
    EXPECT_EQ(back->flags, 5);
    EXPECT_EQ(back->tile[1]->frames, 3);
    EXPECT_EQ(back->tile[1]->frame[2], 5);
    EXPECT_EQ(back->tile[1]->data[15], -9);
    // Tick 4 modulo 3 frames is 1, the second frame, which names tile 4; the loaded list works as
    // well as reads right.
    EXPECT_EQ(r7f_get_tile(back, 1, 4), 4);
    ASSERT_NE(back->tile[5]->animation, nullptr);
    EXPECT_EQ(back->atlas, nullptr) << "the atlas is built on request";
    r7f_destroy_tileset(back);

    // a frame naming a tile the set does not have
    tileset->tile[1]->frame[2] = 6;
    // The writer makes the same check as the reader, so it does not produce a file that could not
    // be loaded again.
    EXPECT_TRUE(written([&](ALLEGRO_FILE *fp) { return r7f_save_tileset_f(tileset, fp); }).empty());
    // The set is valid again for the rest of the test; the damaged cases below are made from the
    // bytes saved earlier.
    tileset->tile[1]->frame[2] = 5;

    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = bytes;
        copy[at] = value;
        return copy;
    };
    std::vector<uint8_t> frame_out_of_range = bytes;
    {
        // the tileset's only non-zero frame list ends with tile 5 then the next tile's
        // header: find the 16-bit 5 just before the third tile's animation
        std::vector<uint8_t> needle = {3, 0, 0, 0, 3, 0, 4, 0, 5, 0};
        auto at = std::search(frame_out_of_range.begin(), frame_out_of_range.end(), needle.begin(), needle.end());
        // Makes sure the pattern was found, since the write that follows would otherwise land past
        // the end of the buffer. It turns the last frame, tile 5, into 9, and the set ends at 5.
        ASSERT_NE(at, frame_out_of_range.end());
        *(at + 8) = 9;
    }
    struct
    {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9)},
        {"wrong magic", with(2, 'G')},
        {"version 1", with(15, 1)},
        {"1025 tiles", [&] {
             std::vector<uint8_t> copy = with(16, 0x01);
             // With 0x01 in the low byte this makes 0x0401, or 1025 tiles.
             copy[17] = 0x04;
             return copy;
         }()},
        {"damaged animation", with(18, 'X')},
        {"frame beyond the set", frame_out_of_range},
        {"cut before the flags", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"tile width 0", [&] {
             std::vector<uint8_t> copy = bytes;
             // Twelve bytes from the end is the low byte of the tile width, so 16 turns into 0
             // while the file keeps its length.
             copy[copy.size() - 12] = 0;
             return copy;
         }()},
    };
    for(const auto &c : cases)
    {
        R7F_TILESET *loaded = tileset_from(c.bytes);
        EXPECT_EQ(loaded, nullptr) << c.name;
        // As with the maps, a set that loads against expectation is still released.
        r7f_destroy_tileset(loaded);
    }
    r7f_destroy_tileset(tileset);
}

// ---- with a display -------------------------------------------------------------

class TilemapDisplayTest : public QbSuiteDisplayTest<64, 32>
{
  protected:
    void SetUp() override
    {
        // The base class brings up the display first. The virtual size is then set equal to its 64
        // by 32 pixels, so that the positions checked below are plain pixel positions.
        QbSuiteDisplayTest::SetUp();
        r7f_virtual_display_width = 64;
        r7f_virtual_display_height = 32;
    }
};

const ALLEGRO_COLOR red = al_map_rgb(255, 0, 0), green = al_map_rgb(0, 255, 0), blue = al_map_rgb(0, 0, 255),
                    white = al_map_rgb(255, 255, 255);

// Turns a colour's float components into bytes, the form in which pixels are read back, so that
// the two compare exactly.
QB_RGBA rgba(ALLEGRO_COLOR color)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(color, &r, &g, &b, &a);
    return {r, g, b, a};
}

// The back layer follows half the camera's movement, the front one all of it, and
// tile 0 of the front layer leaves the back layer visible.
TEST_F(TilemapDisplayTest, TwoLayersScrollAtTheirOwnSpeeds)
{
    R7F_TILESET *tileset = r7f_create_tileset(16, 16);
    // The order fixes the tile numbers used below: 0 red, 1 green, 2 blue, 3 white.
    for(ALLEGRO_COLOR color : {red, green, blue, white})
        ASSERT_TRUE(r7f_add_tile(tileset, solid_animation(color)));
    ASSERT_TRUE(r7f_atlas_tileset(tileset));
    R7F_TILEMAP *map = r7f_create_tilemap(4, 2, 2);
    R7F_TILEMAP_LAYER *back = map->layer[0], *front = map->layer[1];
    back->speed_x = 0.5f;
    // Blue in column 0 and green elsewhere makes the wrap of the back layer visible. The front
    // layer has a single white tile in column 2 of the top row and tile 0 everywhere else.
    for(int row = 0; row < 2; row++)
        for(int column = 0; column < 4; column++)
            back->data[row][column] = column == 0 ? 2 : 1;
    front->data[0][2] = 3;

    // Draws the back layer and then the front one over a black screen. It also checks that
    // rendering leaves no held drawing behind when the caller held none.
    auto frame = [&](float camera_x) {
        al_clear_to_color(al_map_rgb(0, 0, 0));
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
        r7f_render_tilemap(map, tileset, 0, 0, camera_x, 0, 0, white);
        r7f_render_tilemap(map, tileset, 1, 0, camera_x, 0, 0, white);
        EXPECT_FALSE(al_is_bitmap_drawing_held());
    };
    ALLEGRO_BITMAP *screen = al_get_backbuffer(display);
    frame(0);
    EXPECT_EQ(qb_pixel(screen, 8, 8), rgba(blue)) << "back column 0";
    EXPECT_EQ(qb_pixel(screen, 24, 8), rgba(green)) << "front tile 0 shows the back layer";
    EXPECT_EQ(qb_pixel(screen, 40, 8), rgba(white)) << "front column 2";
    EXPECT_EQ(qb_pixel(screen, 40, 24), rgba(green));
    frame(32);
    // The white tile spans 32 to 47 and moves left by the full 32, to 0 to 15. The back layer
    // moves 16, so its blue column leaves on the left and comes in again at 48 to 63, where the
    // next check looks.
    EXPECT_EQ(qb_pixel(screen, 8, 8), rgba(white)) << "the front layer moved 32";
    EXPECT_EQ(qb_pixel(screen, 56, 8), rgba(blue)) << "the back layer moved 16 and wrapped";
    EXPECT_EQ(qb_pixel(screen, 24, 8), rgba(green));

    // a solid layer draws tile 0 too and restores the caller's blender
    front->flags = R7F_TILEMAP_LAYER_SOLID;
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    // The hold is the caller's here, so rendering must leave it on, even though a solid layer
    // changes the blender while it draws.
    al_hold_bitmap_drawing(true);
    r7f_render_tilemap(map, tileset, 1, 0, 0, 0, 0, white);
    EXPECT_TRUE(al_is_bitmap_drawing_held());
    // Held drawing is not sure to have reached the screen, so the hold ends before the pixel is
    // read.
    al_hold_bitmap_drawing(false);
    int op, src, dst;
    al_get_blender(&op, &src, &dst);
    EXPECT_EQ(src, ALLEGRO_ONE);
    EXPECT_EQ(dst, ALLEGRO_INVERSE_ALPHA);
    // Front column 1 holds tile 0, which let the green back layer through earlier; on a solid
    // layer it covers it in red.
    EXPECT_EQ(qb_pixel(screen, 24, 8), rgba(red));

    // a static layer ignores the camera and repeats when smaller than the screen
    front->flags = R7F_TILEMAP_LAYER_STATIC;
    // Starts from black again, so that the red seen below can come from this draw alone.
    al_clear_to_color(al_map_rgb(0, 0, 0));
    r7f_render_tilemap(map, tileset, 1, 0, 500, 500, 0, white);
    // Had the camera's 500, 500 counted, the white tile would not be at its unscrolled place in
    // column 2.
    EXPECT_EQ(qb_pixel(screen, 40, 8), rgba(white));
    EXPECT_EQ(qb_pixel(screen, 8, 8), rgba(red));
    EXPECT_EQ(qb_pixel(screen, 8, 24), rgba(red)) << "tile 0 is drawn on a static layer";

    r7f_destroy_tilemap(map);
    r7f_destroy_tileset(tileset);
}

// Tile numbers past the tileset's count draw nothing, on scrolled, solid and static
// layers alike.
TEST_F(TilemapDisplayTest, TileNumbersPastTheTilesetDrawNothing)
{
    R7F_TILESET *tileset = r7f_create_tileset(16, 16);
    for(ALLEGRO_COLOR color : {red, green})
        ASSERT_TRUE(r7f_add_tile(tileset, solid_animation(color)));
    R7F_TILEMAP *map = r7f_create_tilemap(4, 2, 1);
    R7F_TILEMAP_LAYER *layer = map->layer[0];
    // The set has tiles 0 and 1, so these are the first number past it, the next one, a number far
    // beyond and a negative one. They are written straight into the grid, which the map loader
    // would refuse for the -1.
    const int16_t numbers[] = {2, 3, 1024, -1};
    for(int row = 0; row < 2; row++)
        for(int column = 0; column < 4; column++)
            layer->data[row][column] = numbers[column];
    // One valid tile in the bottom right corner. Its green pixel shows that the layer was drawn,
    // so the black ones are not just the result of nothing being rendered.
    layer->data[1][3] = 1;
    ALLEGRO_BITMAP *screen = al_get_backbuffer(display);
    // Goes through the plain, solid and static kinds of layer, clearing the screen in between so
    // that one pass cannot hide a fault in the next.
    for(int flags : {0, R7F_TILEMAP_LAYER_SOLID, R7F_TILEMAP_LAYER_STATIC})
    {
        layer->flags = flags;
        al_clear_to_color(al_map_rgb(0, 0, 0));
        r7f_render_tilemap(map, tileset, 0, 0, 0, 0, 0, white);
        // Samples the middle of the four tiles in the top row, at x = 8, 24, 40 and 56, which hold
        // the four invalid numbers.
        for(int column = 0; column < 4; column++)
            EXPECT_EQ(qb_pixel(screen, 16 * column + 8, 8), rgba(al_map_rgb(0, 0, 0)))
                << "layer flags " << flags << ", tile number " << numbers[column];
        EXPECT_EQ(qb_pixel(screen, 56, 24), rgba(green)) << "layer flags " << flags << ", a tile in the set";
    }
    r7f_destroy_tilemap(map);
    r7f_destroy_tileset(tileset);
}

} // namespace
