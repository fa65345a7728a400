// Collision tile maps: wrapping lookups, side and floor tests, slopes, corrections
// and the map file.
#include "r7f/collision_tilemap.h"
#include "r7f/platform.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_memfile.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class CollisionTilemapTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        r7f_collision_tilemap_trace = false;
    }
    void TearDown() override
    {
        r7f_collision_tilemap_trace = false;
        r7f_close_debug_log();
        for(R7F_COLLISION_TILEMAP *map : maps)
            r7f_destroy_collision_tilemap(map);
    }
    R7F_COLLISION_TILEMAP *map(int width, int height, int tw = 16, int th = 16)
    {
        R7F_COLLISION_TILEMAP *made = r7f_create_collision_tilemap(width, height, tw, th);
        maps.push_back(made);
        return made;
    }
    std::vector<R7F_COLLISION_TILEMAP *> maps;
};

// A box given by one reference point per edge list (point 0 of each), moved from
// (old_x, old_y) to (x, y).
R7F_COLLISION_OBJECT box(float old_x, float old_y, float x, float y, float width = 16, float height = 16)
{
    R7F_COLLISION_OBJECT o = {};
    o.top.point[0] = {width / 2, 0};
    o.bottom.point[0] = {width / 2, height - 1};
    o.left.point[0] = {0, height / 2};
    o.right.point[0] = {width - 1, height / 2};
    o.top.count = o.bottom.count = o.left.count = o.right.count = 1;
    o.old_x = old_x;
    o.old_y = old_y;
    o.x = x;
    o.y = y;
    o.vx = x - old_x;
    o.vy = y - old_y;
    return o;
}

void set_slope(R7F_COLLISION_TILE *tile, int size, int (*height)(int))
{
    tile->slope = static_cast<int8_t *>(malloc(size));
    for(int i = 0; i < size; i++)
        tile->slope[i] = static_cast<int8_t>(height(i));
}

// A floor rising to the right: 15 at the left column, 0 at the right.
int rising_floor(int i)
{
    return 15 - i;
}

std::vector<uint8_t> save_bytes(const R7F_COLLISION_TILEMAP *map)
{
    std::vector<uint8_t> buffer(1 << 16);
    ALLEGRO_FILE *fp = al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "wb");
    bool ok = r7f_save_collision_tilemap_f(map, fp);
    int64_t size = al_ftell(fp);
    al_fclose(fp);
    if(!ok)
        return {};
    buffer.resize(size);
    return buffer;
}

R7F_COLLISION_TILEMAP *load_bytes(std::vector<uint8_t> bytes)
{
    bytes.push_back(0); // memfiles want at least one byte
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size() - 1), "rb");
    R7F_COLLISION_TILEMAP *map = r7f_load_collision_tilemap_f(fp);
    al_fclose(fp);
    return map;
}

TEST_F(CollisionTilemapTest, LookupsWrapBothWays)
{
    R7F_COLLISION_TILEMAP *m = map(2, 2);
    struct
    {
        float value;
        int tile;
    } cases[] = {{-1, 1}, {0, 0}, {15.9f, 0}, {16, 1}, {31.5f, 1}, {32, 0}, {47.5f, 0}, {-32, 0}, {-33, 1},
                 {NAN, 0}, {INFINITY, 0}, {1e30f, 0}};
    for(const auto &c : cases)
    {
        EXPECT_EQ(r7f_get_collision_tile_x(m, c.value), c.tile) << c.value;
        EXPECT_EQ(r7f_get_collision_tile_y(m, c.value), c.tile) << c.value;
    }
    m->tile[1][0].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE;
    EXPECT_EQ(r7f_get_collision_tile(m, -32, -1), &m->tile[1][0]);
    EXPECT_EQ(r7f_get_collision_tilemap_flag(m, 0, 20, 0xff), 17);
    EXPECT_EQ(r7f_get_collision_tilemap_flag(m, 0, 20, R7F_COLLISION_FLAG_SLOPE), 16);
    EXPECT_TRUE(r7f_check_collision_tilemap_flag(m, 0, 20, R7F_COLLISION_FLAG_SOLID_TOP, R7F_COLLISION_FLAG_SOLID_LEFT));
    EXPECT_FALSE(r7f_check_collision_tilemap_flag(m, 0, 20, R7F_COLLISION_FLAG_SOLID_TOP, R7F_COLLISION_FLAG_SLOPE));
    EXPECT_FALSE(r7f_check_collision_tilemap_flag(m, 20, 20, 0xff, 0));
}

TEST_F(CollisionTilemapTest, CreationRefusesSizesTheFileCannotCarry)
{
    EXPECT_EQ(r7f_create_collision_tilemap(0, 1, 16, 16), nullptr);
    EXPECT_EQ(r7f_create_collision_tilemap(1, 1, 16, 0), nullptr);
    EXPECT_EQ(r7f_create_collision_tilemap(32768, 1, 16, 16), nullptr);
    EXPECT_EQ(r7f_create_collision_tilemap(1, -2, 16, 16), nullptr);
    EXPECT_NE(map(3, 2), nullptr);
}

TEST_F(CollisionTilemapTest, UserValuesOutsideTheTileReadAsZero)
{
    R7F_COLLISION_TILEMAP *m = map(1, 1);
    m->tile[0][0].data = static_cast<int32_t *>(calloc(2, sizeof(int32_t)));
    m->tile[0][0].data_count = 2;
    m->tile[0][0].data[1] = -7;
    EXPECT_EQ(r7f_get_collision_tilemap_data(m, 3, 3, 1), -7);
    EXPECT_EQ(r7f_get_collision_tilemap_data(m, 3, 3, 2), 0);
    EXPECT_EQ(r7f_get_collision_tilemap_data(m, 3, 3, -1), 0);
}

TEST_F(CollisionTilemapTest, FallingOntoAFloorIsCaughtOnlyWhenARowIsCrossed)
{
    R7F_COLLISION_TILEMAP *m = map(2, 2);
    m->tile[1][0].flags = R7F_COLLISION_FLAG_SOLID_TOP;
    // bottom point 15: from y 0 to 2 it goes from 15 to 17, into the floor row
    R7F_COLLISION_OBJECT o = box(0, 0, 0, 2);
    EXPECT_TRUE(r7f_check_tilemap_collision_bottom(&o, m));
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_y(&o, m), 0);
    // inside one row, however fast: 16.5 to 30.9 never crosses a row boundary
    R7F_COLLISION_OBJECT inside = box(0, 1.5f, 0, 15.9f);
    EXPECT_FALSE(r7f_check_tilemap_collision_bottom(&inside, m));
    // rising never lands
    R7F_COLLISION_OBJECT up = box(0, 2, 0, 0);
    EXPECT_FALSE(r7f_check_tilemap_collision_bottom(&up, m));
}

TEST_F(CollisionTilemapTest, SideTestsAndCorrections)
{
    R7F_COLLISION_TILEMAP *m = map(4, 4);
    m->tile[0][1].flags = R7F_COLLISION_FLAG_SOLID_LEFT;
    m->tile[0][0].flags = R7F_COLLISION_FLAG_SOLID_RIGHT | R7F_COLLISION_FLAG_SOLID_BOTTOM;
    R7F_COLLISION_OBJECT right = box(0, 0, 3, 0);
    EXPECT_TRUE(r7f_check_tilemap_collision_right(&right, m));
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_x(&right, m), 0); // 16 - 15 - 1 - 0
    EXPECT_FALSE(r7f_check_tilemap_collision_left(&right, m));

    R7F_COLLISION_OBJECT left = box(18, 0, 14, 0);
    EXPECT_TRUE(r7f_check_tilemap_collision_left(&left, m));
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_x(&left, m), 16);

    R7F_COLLISION_OBJECT up = box(0, 18, 0, 14);
    EXPECT_TRUE(r7f_check_tilemap_collision_top(&up, m));
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_y(&up, m), 16);

    R7F_COLLISION_OBJECT still = box(5, 5, 5, 5);
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_x(&still, m), 5);
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_y(&still, m), 5);
    EXPECT_FALSE(r7f_check_tilemap_collision(&still, m));
}

// Negative coordinates use the same tiles as positive ones: the corrected box stands
// with its left edge on the first pixel of the next column, or its right edge on the
// last pixel before the column it entered.
TEST_F(CollisionTilemapTest, CorrectionsBelowZeroKeepTheirMeaning)
{
    R7F_COLLISION_TILEMAP *m = map(4, 4);
    struct
    {
        float old_x, x, expected;
    } cases[] = {{-10, -20, -16}, {-1, -3, 0}, {-20, -5, -16}, {-40, -33, -48}};
    for(const auto &c : cases)
    {
        R7F_COLLISION_OBJECT o = box(c.old_x, 0, c.x, 0);
        EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_x(&o, m), c.expected) << c.old_x << " to " << c.x;
    }
    R7F_COLLISION_OBJECT down = box(0, -20, 0, -18); // bottom from -5 to -3, tile top -16
    EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_y(&down, m), -32);
}

// The tile edge under a coordinate far outside the int range: moving up (or left) the
// correction puts the box on the next tile's first pixel, with no overflow on the way.
TEST_F(CollisionTilemapTest, CorrectionsFarFromZeroStayOnTheTileEdge)
{
    R7F_COLLISION_TILEMAP *m = map(4, 4, 3, 3);
    struct
    {
        float coordinate, expected;
    } cases[] = {{-3e9f, -3e9f + 3},
                 {3e9f, 3e9f + 3},
                 {-2147483648.0f, -2147483649.0f + 3},
                 {2147483648.0f, 2147483646.0f + 3},
                 {-1e30f, -1e30f},
                 {1e30f, 1e30f},
                 {-1.5f, 0},
                 {-4, -3}};
    for(const auto &c : cases)
    {
        float from = c.coordinate < 0 ? 0 : c.coordinate * 2 + 8;
        R7F_COLLISION_OBJECT up = box(0, from, 0, c.coordinate, 2, 2);
        EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_y(&up, m), c.expected) << "up to " << c.coordinate;
        R7F_COLLISION_OBJECT left = box(from, 0, c.coordinate, 0, 2, 2);
        EXPECT_FLOAT_EQ(r7f_get_tilemap_collision_x(&left, m), c.expected) << "left to " << c.coordinate;
    }
}

TEST_F(CollisionTilemapTest, SlopedFloorsLandRiseAndTraceWhichRuleHeld)
{
    std::string log = qb_scratch_dir() + "/trace.txt";
    ASSERT_TRUE(r7f_open_debug_log(log.c_str()));
    r7f_collision_tilemap_trace = true;
    R7F_COLLISION_TILEMAP *m = map(4, 4);
    m->tile[1][1].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE;
    set_slope(&m->tile[1][1], 16, rising_floor);
    m->tile[1][2].flags = R7F_COLLISION_FLAG_SLOPE;
    set_slope(&m->tile[1][2], 16, rising_floor);
    // The reference point is the bottom centre (x + 8, y + 15); the slope tile spans
    // x 16..31, y 16..31, its surface at column c is 16 + 15 - c.
    struct
    {
        const char *name;
        float old_x, old_y, x, y;
        bool hits;
        const char *word;
    } cases[] = {
        // column 8 (surface 23): from 21 to 25 inside the tile
        {"landing in one tile", 16, 6, 16, 10, true, "test 1"},
        {"above the surface", 16, 2, 16, 4, false, ""},
        // moving right along the tile at bottom 26: surface under the new x (column 12, 19) rose past it
        {"rising", 12, 11, 16, 11.5f, true, "test 3"},
        // from the empty tile on the left into the slope tile's column 1 (surface 30)
        {"entering from the side", 1, 14, 9, 15.5f, true, "test 4"},
        // a sloped floor's row entered from above counts as a floor at once
        {"sloped floor row entered", 12, 0, 12, 13, true, ""},
        // the same into a slope without a floor flag: the surface at column 12 (19) decides
        {"dropping onto a bare slope", 36, 0, 36, 13, true, "test 2b"},
    };
    for(const auto &c : cases)
    {
        r7f_close_debug_log();
        ASSERT_TRUE(r7f_open_debug_log(log.c_str()));
        R7F_COLLISION_OBJECT o = box(c.old_x, c.old_y, c.x, c.y);
        EXPECT_EQ(r7f_check_tilemap_collision_bottom(&o, m), c.hits) << c.name;
        r7f_close_debug_log();
        std::string words = qb_read_file(log);
        if(!*c.word)
            EXPECT_EQ(words.find("test"), std::string::npos) << c.name << ":\n" << words;
        else
        {
            size_t last = words.rfind('\n', words.size() - 2);
            std::string final_word = words.substr(last == std::string::npos ? 0 : last + 1);
            EXPECT_EQ(final_word, std::string(c.word) + "\n") << c.name << ":\n" << words;
        }
    }
}

TEST_F(CollisionTilemapTest, TraceWordsStayOffByDefault)
{
    std::string log = qb_scratch_dir() + "/quiet.txt";
    ASSERT_TRUE(r7f_open_debug_log(log.c_str()));
    R7F_COLLISION_TILEMAP *m = map(4, 4);
    m->tile[1][1].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE;
    set_slope(&m->tile[1][1], 16, rising_floor);
    R7F_COLLISION_OBJECT o = box(16, 6, 16, 10);
    EXPECT_TRUE(r7f_check_tilemap_collision_bottom(&o, m));
    EXPECT_EQ(load_bytes({'x'}), nullptr);
    r7f_close_debug_log();
    EXPECT_EQ(qb_read_file(log), "");
}

TEST_F(CollisionTilemapTest, WalkPositionEdgesAndSlopeSurfaces)
{
    R7F_COLLISION_TILEMAP *m = map(4, 4);
    R7F_COLLISION_OBJECT o = box(16, 10, 16, 10); // bottom centre (24, 25)
    EXPECT_FLOAT_EQ(r7f_get_tilemap_walk_position(&o, m, 0), 0);
    EXPECT_FLOAT_EQ(r7f_get_tilemap_walk_position(&o, m, 1), 10); // nothing below: unchanged
    m->tile[2][1].flags = R7F_COLLISION_FLAG_SOLID_TOP;             // a flat floor a row lower
    EXPECT_FLOAT_EQ(r7f_get_tilemap_walk_position(&o, m, 1), 32 - 15 - 1);
    EXPECT_FLOAT_EQ(r7f_find_edge_bottom(&o, m), 10); // the tile under the point is empty
    m->tile[1][1].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE;
    set_slope(&m->tile[1][1], 16, rising_floor);
    // surface at column 8 is 23: the bottom (15 below the top) stands one pixel above it
    EXPECT_FLOAT_EQ(r7f_get_tilemap_walk_position(&o, m, 1), 16 - 15 + 7 - 1);
    EXPECT_FLOAT_EQ(r7f_find_edge_bottom(&o, m), 16 - 15 + 7);
    EXPECT_FLOAT_EQ(r7f_get_tilemap_slope_y(&o, m), 16 - 15 + 7);
    EXPECT_FLOAT_EQ(r7f_find_edge_top(&o), 10);
    EXPECT_FLOAT_EQ(r7f_find_edge_left(&o), 16);
    EXPECT_FLOAT_EQ(r7f_find_edge_right(&o), 16);

    // a wall slope under the left edge point (16, 18): tile left 16 + the byte at row 2
    m->tile[1][1].flags = R7F_COLLISION_FLAG_SOLID_RIGHT | R7F_COLLISION_FLAG_SLOPE;
    EXPECT_FLOAT_EQ(r7f_get_tilemap_slope_x(&o, m), 16 + 13);
    // a slope flag without slope bytes reads as a flat surface
    free(m->tile[1][1].slope);
    m->tile[1][1].slope = nullptr;
    EXPECT_FLOAT_EQ(r7f_get_tilemap_slope_x(&o, m), 16);
}

TEST_F(CollisionTilemapTest, SlopeTestMasks)
{
    R7F_COLLISION_TILEMAP *m = map(4, 4);
    R7F_COLLISION_OBJECT falling = box(16, 10, 16, 12); // top point (24, 12): tile (1, 0)
    R7F_COLLISION_OBJECT rising = box(16, 12, 16, 10);  // bottom (24, 25): tile (1, 1)
    m->tile[0][1].flags = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_BOTTOM;
    EXPECT_TRUE(r7f_check_tilemap_collision_slope(&falling, m));
    EXPECT_FALSE(r7f_check_tilemap_collision_slope(&rising, m));
    m->tile[1][1].flags = R7F_COLLISION_FLAG_SLOPE; // a slope flag alone is not enough
    EXPECT_FALSE(r7f_check_tilemap_collision_slope(&rising, m));
    m->tile[1][1].flags = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP;
    EXPECT_TRUE(r7f_check_tilemap_collision_slope(&rising, m));
}

R7F_COLLISION_TILEMAP *sample_map(int values)
{
    R7F_COLLISION_TILEMAP *m = r7f_create_collision_tilemap(2, 1, 4, 3);
    m->flags = R7F_COLLISION_TILEMAP_FLAG_USER_DATA | R7F_COLLISION_TILEMAP_FLAG_SLOPE_DATA;
    m->tile[0][0].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE;
    m->tile[0][0].data = static_cast<int32_t *>(calloc(values, sizeof(int32_t)));
    m->tile[0][0].data_count = values;
    for(int i = 0; i < values; i++)
        m->tile[0][0].data[i] = i * 1000 - 5;
    set_slope(&m->tile[0][0], 4, [](int i) { return i - 2; });
    m->tile[0][1].flags = R7F_COLLISION_FLAG_SOLID_LEFT;
    return m;
}

TEST_F(CollisionTilemapTest, SavedFileHasTheDocumentedLayout)
{
    R7F_COLLISION_TILEMAP *m = sample_map(1);
    maps.push_back(m);
    std::vector<uint8_t> expected = {'R', '7', 'F', '_', 'C', 'T', 'I', 'L', 'E', 'M', 'A', 'P', 0, 0, 0, 0,
                                     2, 0, 1, 0, 4, 0, 3, 0, 3, 0, 0, 0,
                                     // tile 0: one value (-5), slope bytes -2 -1 0 1, flags 17
                                     1, 0xfb, 0xff, 0xff, 0xff, 1, 0xfe, 0xff, 0x00, 0x01, 17, 0, 0, 0,
                                     // tile 1: no values, no slope, flags 4
                                     0, 0, 4, 0, 0, 0};
    EXPECT_EQ(save_bytes(m), expected);
}

TEST_F(CollisionTilemapTest, RoundTripsKeepEverything)
{
    for(int values : {1, 127, 200, 255})
    {
        R7F_COLLISION_TILEMAP *m = sample_map(values);
        maps.push_back(m);
        R7F_COLLISION_TILEMAP *back = load_bytes(save_bytes(m));
        ASSERT_NE(back, nullptr) << values;
        maps.push_back(back);
        EXPECT_EQ(back->width, 2);
        EXPECT_EQ(back->tile_height, 3);
        EXPECT_EQ(back->flags, m->flags);
        EXPECT_EQ(back->tile[0][0].flags, 17);
        EXPECT_EQ(back->tile[0][1].flags, 4);
        ASSERT_EQ(back->tile[0][0].data_count, values);
        EXPECT_EQ(back->tile[0][0].data[values - 1], (values - 1) * 1000 - 5);
        ASSERT_NE(back->tile[0][0].slope, nullptr);
        EXPECT_EQ(memcmp(back->tile[0][0].slope, m->tile[0][0].slope, 4), 0);
        EXPECT_EQ(back->tile[0][1].slope, nullptr);
    }
    R7F_COLLISION_TILEMAP *too_many = sample_map(256);
    maps.push_back(too_many);
    EXPECT_TRUE(save_bytes(too_many).empty()) << "a count the file's byte cannot carry is refused";

    std::string path = qb_scratch_dir() + "/map.ctm";
    R7F_COLLISION_TILEMAP *owned = sample_map(3);
    maps.push_back(owned);
    ASSERT_TRUE(r7f_save_collision_tilemap(owned, path.c_str()));
    R7F_COLLISION_TILEMAP *from_path = r7f_load_collision_tilemap(path.c_str());
    ASSERT_NE(from_path, nullptr);
    maps.push_back(from_path);
    EXPECT_EQ(from_path->tile[0][0].data_count, 3);
    EXPECT_FALSE(r7f_save_collision_tilemap(owned, (qb_scratch_dir() + "/missing/dir/x").c_str()));
    EXPECT_EQ(r7f_load_collision_tilemap((qb_scratch_dir() + "/none").c_str()), nullptr);
}

TEST_F(CollisionTilemapTest, DamagedFilesLoadAsNone)
{
    R7F_COLLISION_TILEMAP *m = sample_map(2);
    maps.push_back(m);
    std::vector<uint8_t> good = save_bytes(m);
    maps.push_back(load_bytes(good));
    ASSERT_NE(maps.back(), nullptr);

    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct
    {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one byte", {'R'}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"wrong magic", with(3, 'X')},
        {"version 1", with(15, 1)},
        {"width 0", with(16, 0)},
        {"negative tile width", with(21, 0x80)},
        {"cut in the body", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut in the slope bytes", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        // 32767 x 32767 tiles claimed by a file of a few bytes
        {"more tiles than bytes", [&] {
             std::vector<uint8_t> bytes = with(16, 0xff);
             bytes[17] = 0x7f;
             bytes[18] = 0xff;
             bytes[19] = 0x7f;
             return bytes;
         }()},
    };
    for(const auto &c : cases)
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.name;
}

} // namespace
