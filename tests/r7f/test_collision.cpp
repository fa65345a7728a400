// Collision boxes: edge lists, overlap, placement and the box file.
#include "r7f/collision.h"
#include "r7f/file.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_memfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

struct Point
{
    float x, y;
};

// Copies only the first count entries, because the array behind a list has a fixed capacity and
// the slots past count hold no points of the box.
std::vector<Point> points(const R7F_COLLISION_LIST &list)
{
    std::vector<Point> out;
    for(int i = 0; i < list.count; i++)
        out.push_back({list.point[i].x, list.point[i].y});
    return out;
}

void expect_points(const R7F_COLLISION_LIST &list, std::vector<Point> expected)
{
    std::vector<Point> got = points(list);
    // The sizes are asserted before the loop because it indexes both vectors with the same i. A
    // mismatch returns from this helper only; the calling test carries on and still reaches its
    // destroy call.
    ASSERT_EQ(got.size(), expected.size());
    for(size_t i = 0; i < got.size(); i++)
    {
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y) << "point " << i;
    }
}

struct Box
{
    float x, y, w, h;
};

// Uses a sampling step of 32 both ways and no flags. The caller owns the box and has to destroy
// it.
R7F_COLLISION_OBJECT *make(Box b)
{
    return r7f_create_collision_object(b.x, b.y, b.w, b.h, 32, 32, 0);
}

// The bytes a saved box is made of: header, four framework floats, flags.
std::string cobject_bytes(const char *left, const char *top, const char *w, const char *h, int32_t flags, int version)
{
    // The explicit length keeps the zero bytes: 11 letters, 4 written zeros and the literal's own
    // terminator make 16, so byte 15 is free to carry the version.
    std::string bytes("R7F_COBJECT\0\0\0\0", 16);
    bytes[15] = static_cast<char>(version);
    for(const char *text : {left, top, w, h})
    {
        // Each float is text behind a one-byte length, with no terminator: "4.000000" becomes the
        // byte 8 and then 8 characters.
        bytes += static_cast<char>(strlen(text));
        bytes += text;
    }
    // Flags go out low byte first. The unsigned cast keeps the shifts well defined for negative
    // values: -2 is written as FE FF FF FF.
    for(int i = 0; i < 4; i++)
        bytes += static_cast<char>((static_cast<uint32_t>(flags) >> (8 * i)) & 0xFF);
    return bytes;
}

R7F_COLLISION_OBJECT *load_bytes(std::string bytes)
{
    // The memfile reads straight from this storage without copying it, so bytes has to outlive fp.
    // Taking the string by value also leaves the caller's copy untouched.
    ALLEGRO_FILE *fp = al_open_memfile(&bytes[0], static_cast<int64_t>(bytes.size()), "rb");
    R7F_COLLISION_OBJECT *object = r7f_load_collision_object_f(fp, 32, 32);
    al_fclose(fp);
    return object;
}

class CollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    }
};

} // namespace

TEST_F(CollisionTest, EdgeListsHoldMiddleSamplesAndCorner)
{
    // Each list starts with the middle of its edge, then the samples from the near corner, then
    // the far corner. Here the middle is 8 + 24 / 2 = 20, the next sample 8 + 32 = 40 lies beyond
    // the edge, and the corner is 8 + 24 - 1 = 31.
    R7F_COLLISION_OBJECT *o = r7f_create_collision_object(8, 8, 24, 24, 32, 32, 0);
    expect_points(o->top, {{20, 8}, {8, 8}, {31, 8}});
    expect_points(o->bottom, {{20, 31}, {8, 31}, {31, 31}});
    expect_points(o->left, {{8, 20}, {8, 8}, {8, 31}});
    expect_points(o->right, {{31, 20}, {31, 8}, {31, 31}});
    // With width 64 the samples fall on 0 and 32, so 32 appears twice, as the middle and as a
    // sample; duplicates are kept.
    r7f_recreate_collision_object(o, 0, 0, 64, 32, 32, 32, 5);
    expect_points(o->top, {{32, 0}, {0, 0}, {32, 0}, {63, 0}});
    EXPECT_EQ(o->flags, 5);
    // A zero width leaves no samples, only the middle 3 + 0 and the corner 3 + 0 - 1 = 2, which
    // lies left of the start.
    r7f_recreate_collision_object(o, 3, 4, 0, 10, 32, 32, 0);
    expect_points(o->top, {{3, 4}, {2, 4}});
    r7f_destroy_collision_object(o);
}

TEST_F(CollisionTest, SamplingStaysWithinTheListAndBadStepsTakeNoSamples)
{
    // A step of 1 asks for more samples than the list can hold, and the last slot must still go to
    // the corner at 999. A step of 0 could never advance, so the vertical lists keep just the
    // middle and the corner.
    R7F_COLLISION_OBJECT *o = r7f_create_collision_object(0, 0, 1000, 1000, 1, 0, 0);
    EXPECT_EQ(o->top.count, R7F_COLLISION_MAX_POINTS);
    EXPECT_FLOAT_EQ(o->top.point[R7F_COLLISION_MAX_POINTS - 1].x, 999);
    EXPECT_EQ(o->left.count, 2);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_bottom_x(o), 999);
    r7f_destroy_collision_object(o);
}

TEST_F(CollisionTest, OverlapIsInclusiveOfEdges)
{
    struct
    {
        Box a, b;
        bool overlap;
    } cases[] = {
        {{8, 8, 24, 24}, {31, 31, 10, 10}, true},  // share one pixel
        {{8, 8, 24, 24}, {32, 8, 9, 24}, false},   // side by side
        {{8, 8, 24, 24}, {12, 12, 4, 4}, true},    // inside
        {{8, 8, 24, 24}, {100, 100, 8, 8}, false}, // apart
        {{8, 8, 24, 24}, {8, 32, 24, 8}, false},   // just below
    };
    for(const auto &c : cases)
    {
        // Both argument orders are tried, since the answer must not depend on which box comes
        // first. The first box covers 8 to 31 inclusive, so a neighbour starting at 31 touches it
        // and one starting at 32 does not.
        R7F_COLLISION_OBJECT *a = make(c.a), *b = make(c.b);
        EXPECT_EQ(r7f_check_object_collision(a, b), c.overlap);
        EXPECT_EQ(r7f_check_object_collision(b, a), c.overlap);
        r7f_destroy_collision_object(a);
        r7f_destroy_collision_object(b);
    }
}

TEST_F(CollisionTest, MovesRecordTheOldPositionAndTheDelta)
{
    R7F_COLLISION_OBJECT *o = make({0, 0, 32, 32});
    r7f_move_collision_object_xy(o, 10, 5);
    EXPECT_FLOAT_EQ(o->old_x, 0);
    EXPECT_FLOAT_EQ(o->vx, 10);
    EXPECT_FLOAT_EQ(o->vy, 5);
    // A move along one axis updates that axis alone: old_x becomes 10 and vx 4 - 10 = -6, while
    // old_y and vy keep what the earlier move recorded.
    r7f_move_collision_object_x(o, 4);
    EXPECT_FLOAT_EQ(o->old_x, 10);
    EXPECT_FLOAT_EQ(o->vx, -6);
    EXPECT_FLOAT_EQ(o->old_y, 0);
    EXPECT_FLOAT_EQ(o->vy, 5);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_left_x(o), 4);
    r7f_destroy_collision_object(o);
}

TEST_F(CollisionTest, PlacementPutsTheMoverJustBesideTheObstacle)
{
    R7F_COLLISION_OBJECT *a = make({0, 0, 16, 16});
    R7F_COLLISION_OBJECT *b = make({0, 0, 32, 32});
    r7f_move_collision_object_xy(b, 100, 100);
    // The side is picked from the last recorded motion: vx is 90 here, so a goes left of b, at 100
    // - 16 = 84.
    r7f_move_collision_object_xy(a, 90, 100); // moving right into b
    float x = r7f_get_object_collision_x(a, b);
    EXPECT_FLOAT_EQ(x, 84);                   // right edge 99, one left of b's 100
    // The detour to 140 makes the next move leftward, with vx = -20, and the answer becomes b's
    // first free column, 100 + 32 = 132.
    r7f_move_collision_object_x(a, 140);
    r7f_move_collision_object_x(a, 120);      // moving left into b
    EXPECT_FLOAT_EQ(r7f_get_object_collision_x(a, b), 132);
    // Moving to the same x sets vx to 0, and the position comes back unchanged. This also shows
    // that the query before it did not move a, or vx would be -12.
    r7f_move_collision_object_x(a, 120);      // no horizontal motion
    EXPECT_FLOAT_EQ(r7f_get_object_collision_x(a, b), 120);
    r7f_move_collision_object_y(a, 110);      // moving down into b
    EXPECT_FLOAT_EQ(r7f_get_object_collision_y(a, b), 84);
    r7f_move_collision_object_y(a, 105);      // moving up into b
    EXPECT_FLOAT_EQ(r7f_get_object_collision_y(a, b), 132);
    r7f_destroy_collision_object(a);
    r7f_destroy_collision_object(b);
}

TEST_F(CollisionTest, SavedFileHasTheExactLayoutAndLoadsBack)
{
    R7F_COLLISION_OBJECT *o = r7f_create_collision_object(4, 12, 20, 28, 32, 32, -2);
    // The position is not part of the file: the saved left edge stays 4 rather than 54, and the
    // loaded box starts at x 0.
    r7f_move_collision_object_xy(o, 50, 60);
    std::vector<char> buffer(256);
    ALLEGRO_FILE *fp = al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "wb");
    ASSERT_TRUE(r7f_save_collision_object_f(o, fp));
    // The length must be taken before the file is closed. It trims the 256-byte buffer to the 59
    // bytes written: 16 of header, 39 of floats and 4 of flags.
    int64_t size = al_ftell(fp);
    al_fclose(fp);
    std::string expected = cobject_bytes("4.000000", "12.000000", "20.000000", "28.000000", -2, 0);
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(size)), expected);

    R7F_COLLISION_OBJECT *loaded = load_bytes(expected);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_left_x(loaded), 4);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_top_x(loaded), 12);
    EXPECT_FLOAT_EQ(r7f_get_collision_object_right_x(loaded), 23);
    // Despite the _x in their names, the top and bottom getters return vertical positions: 12 + 28
    // - 1 = 39.
    EXPECT_FLOAT_EQ(r7f_get_collision_object_bottom_x(loaded), 39);
    EXPECT_EQ(loaded->flags, -2);
    EXPECT_FLOAT_EQ(loaded->x, 0);
    r7f_destroy_collision_object(loaded);
    r7f_destroy_collision_object(o);
}

TEST_F(CollisionTest, DamagedFilesAreRefused)
{
    std::string good = cobject_bytes("4.000000", "12.000000", "20.000000", "28.000000", 3, 0);
    std::string wrong_magic = good;
    wrong_magic[0] = 'X';
    // Cutting at 20 bytes leaves the header, the length byte 8 and just "4.0" of the first float.
    // The nan and inf files are well formed byte for byte, so they have to be refused for their
    // values.
    std::string cases[] = {
        wrong_magic,
        cobject_bytes("4.000000", "12.000000", "20.000000", "28.000000", 3, 1), // unknown version
        good.substr(0, good.size() - 2),                                       // short flags
        good.substr(0, 20),                                                    // short float
        good.substr(0, 10),                                                    // short header
        cobject_bytes("nan", "12.000000", "20.000000", "28.000000", 3, 0),
        cobject_bytes("4.000000", "12.000000", "inf", "28.000000", 3, 0),
    };
    for(const std::string &bytes : cases)
        EXPECT_EQ(load_bytes(bytes), nullptr) << bytes.size() << " bytes";
}

TEST_F(CollisionTest, PathFormsReportFailure)
{
    // The variable is tested before use because building a std::string from a null pointer is
    // undefined.
    std::string path = std::string(getenv("QB_TEST_SCRATCH") ? getenv("QB_TEST_SCRATCH") : "/tmp") + "/box.cob";
    R7F_COLLISION_OBJECT *o = r7f_create_collision_object(8, 8, 16, 16, 32, 32, 7);
    ASSERT_TRUE(r7f_save_collision_object(o, path.c_str()));
    R7F_COLLISION_OBJECT *loaded = r7f_load_collision_object(path.c_str(), 32, 32);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, 7);
    EXPECT_FALSE(r7f_save_collision_object(o, "/nonexistent/dir/box.cob"));
    EXPECT_EQ(r7f_load_collision_object("/nonexistent/box.cob", 32, 32), nullptr);
    r7f_destroy_collision_object(loaded);
    r7f_destroy_collision_object(o);
}
