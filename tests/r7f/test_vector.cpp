// Vector objects and fonts: segment lists, the projected and extruded lines, text
// measuring with absent and high bytes, both files with their damaged forms and (on a
// display) text drawn as lines at the expected advance.
#include "r7f/vector_internal.h"
#include "r7f/view.h"

#include "support/suite_display.h"
#include "support/test_images.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Checks vector objects and fonts in memory, through memory files and on a real window. Small
// builders make the objects, written() and read_back() carry them through the savers and loaders,
// and expect_same_segments() compares both sides. A font owns the objects it accepts, so the tests
// destroy the font and not its glyphs, while a refused object stays with the caller. The global
// r7f_current_view decides how depth is projected and is reset around each test. Allegro is
// started here, during static initialisation, and the fixtures check the result before they use
// it.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_primitives_addon();

const ALLEGRO_COLOR RED = al_map_rgb(255, 0, 0);

/* A view whose projection has focal length 100 toward (50, 50): depth 0 is the identity. */
R7F_VIEW projection_view()
{
    R7F_VIEW view = {};
    // The width serves as the focal length: x at depth d lands on 50 + (x - 50) * 100 / (100 + d),
    // so 100 at depth 100 comes out as 75. The eye therefore sits at depth -100.
    view.virtual_width = 100;
    view.vp_x = 50;
    view.vp_y = 50;
    return view;
}

// Runs a writer on a memory file of 1 MiB and returns just the bytes it wrote. The writer's own
// result goes to ok when the caller asks for it.
std::vector<uint8_t> written(const std::function<bool(ALLEGRO_FILE *)> &write, bool *ok = nullptr)
{
    std::vector<uint8_t> buffer(1 << 20);
    ALLEGRO_FILE *fp = al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "wb");
    bool result = write(fp);
    // The position has to be read before the file is closed. Shrinking a vector does not move its
    // storage, so the open file still points at valid memory.
    buffer.resize(static_cast<size_t>(al_ftell(fp)));
    al_fclose(fp);
    if(ok)
        *ok = result;
    return buffer;
}

// Takes the bytes by value because the memory file needs a buffer it can point into while the
// loader runs. The result, which may be null, belongs to the caller.
template <typename T> T *read_back(std::vector<uint8_t> bytes, T *(*read)(ALLEGRO_FILE *))
{
    size_t size = bytes.size();
    // The added byte gives the vector storage even when it came in empty. It lies beyond the size
    // handed to the memory file, so the loader does not see it, and it must be added before data()
    // is taken because it may move the buffer.
    bytes.push_back(0);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), static_cast<int64_t>(size), "rb");
    T *result = read(fp);
    al_fclose(fp);
    return result;
}

// The coordinates and thicknesses are whole numbers or multiples of a quarter, which both a float
// and six decimals hold exactly, so they can be compared for equality after a trip through a file.
// The caller owns the object.
R7F_VECTOR_OBJECT *three_segments()
{
    R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
    r7f_add_vector_segment(object, 0, 0, 0, 10, 0, 0, al_map_rgba(255, 0, 0, 255), 1);
    r7f_add_vector_segment(object, 1, 2, 3, 4, 5, 6, al_map_rgba(10, 20, 30, 40), 2.5f);
    r7f_add_vector_segment(object, -4, 12.5f, 0.25f, 8, -2, 0, al_map_rgba(0, 128, 255, 7), 0.25f);
    return object;
}

/* one vertical stroke from (2, 0) to (2, 20) */
R7F_VECTOR_OBJECT *stroke(ALLEGRO_COLOR color = RED)
{
    R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
    r7f_add_vector_segment(object, 2, 0, 0, 2, 20, 0, color, 1);
    return object;
}

// Each character gets a stroke of its own because the font frees the objects it holds, and a
// shared one would be freed twice. Both glyphs advance by 30.
R7F_VECTOR_FONT *two_glyph_font()
{
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    r7f_add_vector_character(font, 'A', stroke(), 30);
    r7f_add_vector_character(font, 'B', stroke(), 30);
    return font;
}

// Tests point r7f_current_view at a view on their own stack, so it is cleared afterwards as well
// as before; a pointer left behind would dangle in the next test.
class VectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // Allegro.
        ASSERT_TRUE(allegro_ready);
        r7f_current_view = nullptr;
    }
    void TearDown() override
    {
        r7f_current_view = nullptr;
    }
};

// Compares colours as the 8-bit channels that the files keep, not as the float components inside
// ALLEGRO_COLOR.
std::vector<int> rgba(ALLEGRO_COLOR color)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(color, &r, &g, &b, &a);
    return {r, g, b, a};
}

void expect_same_segments(const R7F_VECTOR_OBJECT *a, const R7F_VECTOR_OBJECT *b)
{
    // The assertion leaves only this helper, not the calling test, and keeps the loop from reading
    // segments that one side does not have.
    ASSERT_EQ(a->segments, b->segments);
    for(int i = 0; i < a->segments; i++)
    {
        const R7F_VECTOR_SEGMENT *s = a->segment[i], *t = b->segment[i];
        EXPECT_EQ(std::vector<float>({s->x1, s->y1, s->z1, s->x2, s->y2, s->z2, s->thickness}),
                  std::vector<float>({t->x1, t->y1, t->z1, t->x2, t->y2, t->z2, t->thickness}))
            << "segment " << i;
        EXPECT_EQ(rgba(s->color), rgba(t->color)) << "segment " << i;
    }
}

} // namespace

/* ---- segments ------------------------------------------------------------------- */

TEST_F(VectorTest, RemovingASegmentMovesTheLaterOnesDown)
{
    R7F_VECTOR_OBJECT *object = three_segments();
    // The pointers are kept so that the test can tell that the same segments move down rather than
    // being copied or made anew.
    R7F_VECTOR_SEGMENT *second = object->segment[1], *third = object->segment[2];
    EXPECT_FALSE(r7f_remove_vector_segment(object, 3));
    EXPECT_FALSE(r7f_remove_vector_segment(object, -1));
    EXPECT_TRUE(r7f_remove_vector_segment(object, 0));
    EXPECT_EQ(object->segments, 2);
    EXPECT_EQ(object->segment[0], second);
    EXPECT_EQ(object->segment[1], third);
    // The entry freed at the end of the list is set to null, so nothing is left pointing at a
    // segment twice.
    EXPECT_EQ(object->segment[2], nullptr);
    // Two segments are left, so index 1 is the last one; after index 0 goes too, the empty list
    // refuses every index.
    EXPECT_TRUE(r7f_remove_vector_segment(object, 1));
    EXPECT_TRUE(r7f_remove_vector_segment(object, 0));
    EXPECT_FALSE(r7f_remove_vector_segment(object, 0));
    r7f_destroy_vector_object(object);
}

TEST_F(VectorTest, AnObjectHoldsAtMost256Segments)
{
    R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
    for(int i = 0; i < R7F_VECTOR_MAX_SEGMENTS; i++)
        ASSERT_TRUE(r7f_add_vector_segment(object, i, 0, 0, 0, 0, 0, RED, 1));
    EXPECT_FALSE(r7f_add_vector_segment(object, 0, 0, 0, 0, 0, 0, RED, 1));
    EXPECT_EQ(object->segments, R7F_VECTOR_MAX_SEGMENTS);
    EXPECT_FALSE(r7f_add_vector_segment(nullptr, 0, 0, 0, 0, 0, 0, RED, 1));
    r7f_destroy_vector_object(object);
}

/* ---- characters -------------------------------------------------------------------- */

TEST_F(VectorTest, ReplacedCharacterIsFreedAndBytesOutsideTheFontAreRefused)
{
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    // Adding characters does not work out a height. It stays 0 until it is set by hand or the font
    // is loaded from a file.
    EXPECT_EQ(font->height, 0.0f);
    ASSERT_TRUE(r7f_add_vector_character(font, 'A', stroke(), 10));
    /* the first character and its object must go (the leak checker watches) */
    R7F_VECTOR_OBJECT *replacement = three_segments();
    ASSERT_TRUE(r7f_add_vector_character(font, 'A', replacement, 12));
    EXPECT_EQ(font->character['A']->object, replacement);
    EXPECT_EQ(font->character['A']->width, 12.0f);

    // None of the refusals below may take or free this object, which is why the test destroys it
    // itself.
    R7F_VECTOR_OBJECT *kept = stroke();
    for(int byte : {-1, 256, 1000})
        EXPECT_FALSE(r7f_add_vector_character(font, byte, kept, 1)) << byte;
    EXPECT_FALSE(r7f_add_vector_character(font, 'C', nullptr, 1));
    r7f_destroy_vector_object(kept);

    EXPECT_TRUE(r7f_remove_vector_character(font, 'A'));
    EXPECT_EQ(font->character['A'], nullptr);
    // Removing a character that is already gone still succeeds; only a byte outside 0 to 255 is
    // refused.
    EXPECT_TRUE(r7f_remove_vector_character(font, 'A'));
    EXPECT_FALSE(r7f_remove_vector_character(font, 256));
    EXPECT_FALSE(r7f_remove_vector_character(font, -1));
    r7f_destroy_vector_font(font);
}

TEST_F(VectorTest, TextWidthCountsOnlyThePresentCharactersReadAsUnsignedBytes)
{
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    r7f_add_vector_character(font, 'A', stroke(), 10);
    r7f_add_vector_character(font, 'B', stroke(), 6);
    // Where char is signed, bytes 0xE9 and 0xFF read as -23 and -1, so the text must be taken as
    // unsigned bytes before it indexes the characters.
    r7f_add_vector_character(font, 0xE9, stroke(), 4);
    r7f_add_vector_character(font, 0xFF, stroke(), 0.5f);
    // Absent characters add nothing: "AxB" is 10 + 6 = 16, and "A\xE9" at scale 0.5 is (10 + 4) *
    // 0.5 = 7. The literal with E9 before A is split because a hex escape would take the A as one
    // more digit.
    struct Case
    {
        const char *text;
        float scale, width;
    } cases[] = {
        {"", 1, 0},          {"xyz", 1, 0},       {"AxB", 1, 16},       {"\xE9" "A", 1, 14},
        {"\xFF\xFF", 1, 1},  {"\x80\xE8", 1, 0},  {"AB", 2, 32},        {"A\xE9", 0.5f, 7},
    };
    for(const Case &c : cases)
    {
        EXPECT_FLOAT_EQ(r7f_get_morphed_vector_text_width(font, c.scale, c.text), c.width) << c.text;
        // The plain function has no scale argument, so only the rows at scale 1 apply to it.
        if(c.scale == 1)
        {
            EXPECT_FLOAT_EQ(r7f_get_vector_text_width(font, c.text), c.width) << c.text;
        }
    }
    EXPECT_EQ(r7f_get_vector_text_width(nullptr, "A"), 0.0f);
    EXPECT_EQ(r7f_get_vector_text_width(font, nullptr), 0.0f);
    font->height = 12;
    EXPECT_EQ(r7f_get_vector_text_height(font), 12.0f);
    EXPECT_EQ(r7f_get_morphed_vector_text_height(font, 0.5f), 6.0f);
    r7f_destroy_vector_font(font);
}

/* ---- projection ---------------------------------------------------------------------- */

TEST_F(VectorTest, SegmentEndsAreProjectedAndOffsetToPixelCentres)
{
    R7F_VIEW view = projection_view();
    // Each row gives the segment, the object's position, its scale per axis and the expected line.
    // Scaled per axis, the far end is 100 + 10 * 2 = 120 and 50 + 5 * 3 = 65, then half a pixel is
    // added. At depth 100 the far end x of 150 becomes 50 + 100 * 100 / 200 = 100. A segment with
    // either end at depth -100 or nearer gives no line, and scale counts: -60 * 2 is already
    // behind the eye.
    struct Case
    {
        const char *what;
        R7F_VECTOR_SEGMENT segment;
        float x, y, z, sx, sy, sz;
        bool visible;
        R7F_VECTOR_LINE line;
    } cases[] = {
        {"identity at depth 0", {0, 0, 0, 10, 0, 0, RED, 1}, 100, 50, 0, 1, 1, 1, true, {100.5f, 50.5f, 110.5f, 50.5f}},
        {"scaled per axis", {0, 0, 0, 10, 5, 0, RED, 1}, 100, 50, 0, 2, 3, 1, true, {100.5f, 50.5f, 120.5f, 65.5f}},
        {"far end at depth 100", {0, 0, 0, 50, 0, 100, RED, 1}, 100, 50, 0, 1, 1, 1, true,
         {100.5f, 50.5f, 100.5f, 50.5f}},
        {"depth scaled", {0, 0, 0, 50, 0, 50, RED, 1}, 100, 50, 0, 1, 1, 2, true, {100.5f, 50.5f, 100.5f, 50.5f}},
        {"end at the eye", {0, 0, 0, 10, 0, -100, RED, 1}, 100, 50, 0, 1, 1, 1, false, {}},
        {"end behind the eye", {0, 0, -150, 10, 0, 0, RED, 1}, 100, 50, 0, 1, 1, 1, false, {}},
        {"pushed behind by the scale", {0, 0, -60, 10, 0, 0, RED, 1}, 100, 50, 0, 1, 1, 2, false, {}},
        {"object placed behind", {0, 0, 0, 10, 0, 0, RED, 1}, 100, 50, -200, 1, 1, 1, false, {}},
    };
    r7f_current_view = &view;
    for(const Case &c : cases)
    {
        R7F_VECTOR_LINE line = {};
        // The line is compared only for visible segments; nothing is expected of its contents
        // after a refusal.
        ASSERT_EQ(_r7f_vector_segment_line(&c.segment, c.x, c.y, c.z, c.sx, c.sy, c.sz, &line), c.visible) << c.what;
        if(!c.visible)
            continue;
        EXPECT_FLOAT_EQ(line.x1, c.line.x1) << c.what;
        EXPECT_FLOAT_EQ(line.y1, c.line.y1) << c.what;
        EXPECT_FLOAT_EQ(line.x2, c.line.x2) << c.what;
        EXPECT_FLOAT_EQ(line.y2, c.line.y2) << c.what;
    }
    /* without a view the projection is the identity at every depth */
    r7f_current_view = nullptr;
    // Depth -500 would be far behind the eye of the view above, yet without a view it is neither
    // moved nor refused.
    R7F_VECTOR_SEGMENT deep = {0, 0, -500, 10, 0, 0, RED, 1};
    R7F_VECTOR_LINE line = {};
    EXPECT_TRUE(_r7f_vector_segment_line(&deep, 100, 50, 0, 1, 1, 1, &line));
    EXPECT_FLOAT_EQ(line.x1, 100.5f);
}

TEST_F(VectorTest, ExtrusionRunsFromTheFirstEndToTheSamePointFurtherAway)
{
    R7F_VIEW view = projection_view();
    r7f_current_view = &view;
    R7F_VECTOR_SEGMENT segment = {0, 0, 0, 10, 0, 0, RED, 1};
    R7F_VECTOR_LINE line = {};
    ASSERT_TRUE(_r7f_vector_extrusion_line(&segment, 100, 50, 0, 1, 1, 1, 10, &line));
    EXPECT_FLOAT_EQ(line.x1, r7f_project_x(100, 0) + 0.5f);
    EXPECT_FLOAT_EQ(line.y1, r7f_project_y(50, 0) + 0.5f);
    EXPECT_FLOAT_EQ(line.x2, r7f_project_x(100, 10) + 0.5f);
    EXPECT_FLOAT_EQ(line.y2, r7f_project_y(50, 10) + 0.5f);
    // The expected value is spelled out here so that the check does not rest on r7f_project_x
    // alone: 50 + 5000 / 110 is about 95.45, plus the half pixel.
    EXPECT_FLOAT_EQ(line.x2, 50 + 100 * 50 / 110.0f + 0.5f);

    /* the first end's own depth, scaled, is where the extrusion starts */
    R7F_VECTOR_SEGMENT deep = {0, 0, 25, 10, 0, 0, RED, 1};
    // The scale of 2 applies to the segment's depth, 25 * 2 = 50, but not to the extrusion length,
    // so the far point is at 50 + 10 = 60.
    ASSERT_TRUE(_r7f_vector_extrusion_line(&deep, 100, 50, 0, 1, 1, 2, 10, &line));
    EXPECT_FLOAT_EQ(line.x1, r7f_project_x(100, 50) + 0.5f);
    EXPECT_FLOAT_EQ(line.x2, r7f_project_x(100, 60) + 0.5f);
    /* an extrusion toward the viewer that reaches the eye is skipped */
    EXPECT_FALSE(_r7f_vector_extrusion_line(&segment, 100, 50, 0, 1, 1, 1, -100, &line));
}

/* ---- files ----------------------------------------------------------------------------- */

TEST_F(VectorTest, ObjectFileKeepsSegmentsOrderThicknessAndEightBitColours)
{
    R7F_VECTOR_OBJECT *object = three_segments();
    bool ok = false;
    std::vector<uint8_t> bytes = written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_object_f(object, fp); }, &ok);
    ASSERT_TRUE(ok);
    /* the layout: magic and twelve zero bytes, the count, then "%f" floats */
    const uint8_t header[20] = {'R', '7', 'F', 'V', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
    // The comparisons below take iterators up to byte 29, which would be out of range in a shorter
    // buffer.
    ASSERT_GT(bytes.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), std::vector<uint8_t>(header, header + 20));
    // A float is stored as a length byte and its text, so the first 0 takes nine bytes, 20 to 28.
    // The literal is split because the hex escape would otherwise swallow the zero after it.
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 29), std::string("\x08" "0.000000"));

    R7F_VECTOR_OBJECT *loaded = read_back(bytes, r7f_load_vector_object_f);
    ASSERT_NE(loaded, nullptr);
    expect_same_segments(object, loaded);
    r7f_destroy_vector_object(loaded);

    // The same object goes through the functions that take a path, which open and close the file
    // themselves.
    std::string path = qb_scratch_dir() + "/three.r7fv";
    ASSERT_TRUE(r7f_save_vector_object(object, path.c_str()));
    loaded = r7f_load_vector_object(path.c_str());
    ASSERT_NE(loaded, nullptr);
    expect_same_segments(object, loaded);
    r7f_destroy_vector_object(loaded);
    EXPECT_EQ(r7f_load_vector_object((qb_scratch_dir() + "/missing.r7fv").c_str()), nullptr);
    EXPECT_FALSE(r7f_save_vector_object(object, (qb_scratch_dir() + "/no/such/dir.r7fv").c_str()));
    r7f_destroy_vector_object(object);
}

TEST_F(VectorTest, FontFileKeepsItsCharactersAndTakesItsHeightFromTheTallestEnd)
{
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    // The ends of this glyph reach 8, and the first end of the other reaches 12 while its second
    // stops at 2. A height of 12 therefore needs both ends of each segment looked at, not just the
    // second.
    R7F_VECTOR_OBJECT *low = r7f_create_vector_object();
    r7f_add_vector_segment(low, 0, -3, 0, 4, 8, 0, RED, 1);
    R7F_VECTOR_OBJECT *tall = r7f_create_vector_object();
    r7f_add_vector_segment(tall, 0, 12, 0, 4, 2, 0, RED, 1);
    r7f_add_vector_character(font, 'A', low, 10);
    // A byte above 127 shows that the whole table of 256 characters is stored, and the empty
    // object at byte 0 that a glyph without segments still counts as present.
    r7f_add_vector_character(font, 200, tall, 6.5f);
    r7f_add_vector_character(font, 0, r7f_create_vector_object(), 3);
    bool ok = false;
    std::vector<uint8_t> bytes = written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_font_f(font, fp); }, &ok);
    ASSERT_TRUE(ok);
    const uint8_t header[16] = {'R', '7', 'F', 'V', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), std::vector<uint8_t>(header, header + 16));
    EXPECT_EQ(bytes[16], 1); /* byte 0 holds an empty object */
    EXPECT_EQ(bytes[17], 'R');
    // Saving leaves the font in memory alone; the height is worked out by the loader.
    EXPECT_EQ(font->height, 0.0f);

    R7F_VECTOR_FONT *loaded = read_back(bytes, r7f_load_vector_font_f);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->height, 12.0f);
    for(int byte = 0; byte < R7F_VECTOR_FONT_CHARACTERS; byte++)
    {
        // Both sides must agree on which characters exist before either one is dereferenced.
        ASSERT_EQ(loaded->character[byte] != nullptr, font->character[byte] != nullptr) << byte;
        if(!font->character[byte])
            continue;
        EXPECT_EQ(loaded->character[byte]->width, font->character[byte]->width) << byte;
        expect_same_segments(font->character[byte]->object, loaded->character[byte]->object);
    }
    r7f_destroy_vector_font(loaded);

    /* a font whose every end lies below 0 has height 0; a marker other than 1 counts */
    R7F_VECTOR_FONT *below = r7f_create_vector_font();
    R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
    r7f_add_vector_segment(object, 0, -3, 0, 4, -8, 0, RED, 1);
    r7f_add_vector_character(below, 'x', object, 1);
    bytes = written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_font_f(below, fp); });
    // Absent characters take one marker byte each, and 'x' is the only one present, so its marker
    // lies exactly 'x' bytes after the 16-byte header.
    bytes[16 + 'x'] = 7;
    loaded = read_back(bytes, r7f_load_vector_font_f);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->height, 0.0f);
    EXPECT_NE(loaded->character['x'], nullptr);
    r7f_destroy_vector_font(loaded);
    r7f_destroy_vector_font(below);

    std::string path = qb_scratch_dir() + "/font.r7fvf";
    ASSERT_TRUE(r7f_save_vector_font(font, path.c_str()));
    loaded = r7f_load_vector_font(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->height, 12.0f);
    r7f_destroy_vector_font(loaded);
    EXPECT_EQ(r7f_load_vector_font((qb_scratch_dir() + "/missing.r7fvf").c_str()), nullptr);
    r7f_destroy_vector_font(font);
}

TEST_F(VectorTest, EmptyAndNegativeCountsGiveAnEmptyObject)
{
    for(int32_t count : {0, -3})
    {
        std::vector<uint8_t> bytes = {'R', '7', 'F', 'V', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Writes the count with the lowest byte first. Turning it unsigned before the shift makes
        // -3 come out as FD FF FF FF.
        for(int i = 0; i < 4; i++)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i)));
        R7F_VECTOR_OBJECT *object = read_back(bytes, r7f_load_vector_object_f);
        // A count of 0 or below still gives an object, one without segments, and not a refusal.
        ASSERT_NE(object, nullptr) << count;
        EXPECT_EQ(object->segments, 0);
        r7f_destroy_vector_object(object);
    }
}

TEST_F(VectorTest, DamagedObjectFilesAreRefused)
{
    R7F_VECTOR_OBJECT *object = three_segments();
    const std::vector<uint8_t> good = written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_object_f(object, fp); });
    r7f_destroy_vector_object(object);
    // Works on a fresh copy of the good file, so each case carries exactly one kind of damage.
    auto with = [&](const std::function<void(std::vector<uint8_t> &)> &change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    auto set_count = [](std::vector<uint8_t> &b, uint32_t n) {
        for(int i = 0; i < 4; i++)
            b[16 + i] = static_cast<uint8_t>(n >> (8 * i));
    };
    /* the first float: a length byte of 8 and "0.000000" */
    auto first_float = [](std::vector<uint8_t> &b, const char *text) {
        std::vector<uint8_t> encoded = {static_cast<uint8_t>(strlen(text))};
        encoded.insert(encoded.end(), text, text + strlen(text));
        // Takes out the nine bytes of the old float and puts the new length and text in their
        // place, so the rest of the file stays well formed: "nan" needs four bytes, and everything
        // after it moves up by five.
        b.erase(b.begin() + 20, b.begin() + 29);
        b.insert(b.begin() + 20, encoded.begin(), encoded.end());
    };
    // The count cases cover the limit of 256 and counts that the remaining bytes cannot fill. In
    // the last row, byte size - 9 is the length of the final thickness, whose text "0.250000" is
    // eight characters long; a length of 200 points far past the end.
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one byte", {'R'}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"no count", std::vector<uint8_t>(good.begin(), good.begin() + 18)},
        {"wrong magic", with([](std::vector<uint8_t> &b) { b[3] = 'X'; })},
        {"font magic", with([](std::vector<uint8_t> &b) { b[4] = 'F'; })},
        {"version 1", with([](std::vector<uint8_t> &b) { b[15] = 1; })},
        {"257 segments", with([&](std::vector<uint8_t> &b) { set_count(b, 257); })},
        {"count beyond the bytes left", with([&](std::vector<uint8_t> &b) { set_count(b, 200); })},
        {"one segment more than there is", with([&](std::vector<uint8_t> &b) { set_count(b, 4); })},
        {"cut in the last thickness", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut in a colour", with([](std::vector<uint8_t> &b) { b.resize(20 + 9 * 6 + 2); })},
        {"not a number", with([&](std::vector<uint8_t> &b) { first_float(b, "nan"); })},
        {"infinite", with([&](std::vector<uint8_t> &b) { first_float(b, "inf"); })},
        {"length past the end", with([&](std::vector<uint8_t> &b) { b[b.size() - 9] = 200; })},
    };
    for(const Case &c : cases)
    {
        R7F_VECTOR_OBJECT *loaded = read_back(c.bytes, r7f_load_vector_object_f);
        EXPECT_EQ(loaded, nullptr) << c.what;
        // Expected to be null by now, so this frees something only when a damaged file was wrongly
        // accepted.
        r7f_destroy_vector_object(loaded);
    }
    EXPECT_EQ(r7f_load_vector_object_f(nullptr), nullptr);
}

TEST_F(VectorTest, DamagedFontFilesAreRefused)
{
    R7F_VECTOR_FONT *font = two_glyph_font();
    const std::vector<uint8_t> good = written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_font_f(font, fp); });
    r7f_destroy_vector_font(font);
    const size_t a_entry = 16 + 'A'; /* marker of 'A'; its object follows */
    auto with = [&](const std::function<void(std::vector<uint8_t> &)> &change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // The damage to the character hits the third magic byte of the object inside it, which must
    // make the whole font fail. After 'B' only the 189 markers of bytes 67 to 255 follow, so
    // cutting 300 bytes reaches back into the character data, and cutting one loses just the
    // marker of byte 255.
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
        {"object magic", with([](std::vector<uint8_t> &b) { b[4] = 0; })},
        {"version 2", with([](std::vector<uint8_t> &b) { b[15] = 2; })},
        {"markers cut short", std::vector<uint8_t>(good.begin(), good.begin() + 16 + 20)},
        {"damaged character", with([&](std::vector<uint8_t> &b) { b[a_entry + 1 + 2] = 'X'; })},
        {"character cut in its width", std::vector<uint8_t>(good.begin(), good.end() - 300)},
        {"last markers missing", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for(const Case &c : cases)
    {
        R7F_VECTOR_FONT *loaded = read_back(c.bytes, r7f_load_vector_font_f);
        EXPECT_EQ(loaded, nullptr) << c.what;
        r7f_destroy_vector_font(loaded);
    }
}

TEST_F(VectorTest, WritersRefuseWhatTheReadersWouldRefuse)
{
    R7F_VECTOR_OBJECT *object = stroke();
    object->segment[0]->thickness = NAN;
    // Starts as true so that the first false can only come from the writer.
    bool ok = true;
    written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_object_f(object, fp); }, &ok);
    EXPECT_FALSE(ok);
    // Repairs the thickness before damaging the end point, so each refusal has a single cause.
    object->segment[0]->thickness = 1;
    object->segment[0]->y2 = INFINITY;
    written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_object_f(object, fp); }, &ok);
    EXPECT_FALSE(ok);
    object->segment[0]->y2 = 1;

    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    // The font accepts a width that is not a number; only saving refuses it. From here on the
    // object belongs to the font and goes with it at the end.
    r7f_add_vector_character(font, 'A', object, NAN);
    written([&](ALLEGRO_FILE *fp) { return r7f_save_vector_font_f(font, fp); }, &ok);
    EXPECT_FALSE(ok);

    /* a file too small for the header */
    uint8_t small[8];
    ALLEGRO_FILE *fp = al_open_memfile(small, sizeof(small), "wb");
    EXPECT_FALSE(r7f_save_vector_font_f(font, fp));
    al_fclose(fp);
    // The object is valid again, so only the room can make this fail: its header alone takes 16
    // bytes and the file has eight. A new memory file is opened because the last attempt may have
    // used up the first.
    fp = al_open_memfile(small, sizeof(small), "wb");
    EXPECT_FALSE(r7f_save_vector_object_f(object, fp));
    al_fclose(fp);
    EXPECT_FALSE(r7f_save_vector_object_f(nullptr, fp));
    r7f_destroy_vector_font(font);
}

/* ---- on a display ----------------------------------------------------------------- */

class VectorDisplayTest : public QbSuiteDisplayTest<200, 100, VectorTest>
{
protected:
    // The test later searches the X window tree for this title, so the window has to be created
    // with it.
    static constexpr const char *TITLE = "Vector text";
    static void SetUpTestSuite()
    {
        if(!allegro_ready)
            return;
        // Allegro gives this title to displays created afterwards, so it must be set before the
        // base class sets up the suite.
        al_set_new_window_title(TITLE);
        QbSuiteDisplayTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        QbSuiteDisplayTest::SetUp();
        // Nothing may be drawn when the base set-up has skipped the test. Otherwise each test
        // starts from black, which lit() depends on.
        if(!IsSkipped())
            al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    static bool lit(int x, int y)
    {
        QB_RGBA p = qb_pixel(al_get_backbuffer(display), x, y);
        // The three channels add up to 765 at most, so a single full channel counts as lit and a
        // faint trace does not.
        return p[0] + p[1] + p[2] > 200;
    }
    /* the columns of row y that hold any colour */
    static std::vector<int> lit_columns(int y)
    {
        std::vector<int> columns;
        for(int x = 0; x < al_get_display_width(display); x++)
            if(lit(x, y))
                columns.push_back(x);
        return columns;
    }
};

TEST_F(VectorDisplayTest, TwoGlyphFontDrawsABAtItsAdvance)
{
    R7F_VECTOR_FONT *font = two_glyph_font();
    // Drawn at y 40, the strokes cover rows 40 to 60: row 50 cuts through both, and row 35 lies
    // above them.
    r7f_draw_vector_text(font, al_map_rgb(255, 255, 255), 50, 40, 0, 1, "AB");
    /* strokes at x 2 of each glyph: 52 and 52 + 30; nothing beyond them */
    EXPECT_EQ(lit_columns(50), std::vector<int>({52, 82}));
    EXPECT_EQ(lit_columns(35), std::vector<int>());
    // The back buffer is read before the flip, because its contents are not guaranteed afterwards.
    QB_RGBA tinted = qb_pixel(al_get_backbuffer(display), 52, 50);
    EXPECT_EQ(tinted, (QB_RGBA{255, 255, 255, 255})) << "the text colour replaces the red of the strokes";

    al_flip_display();
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window window = qb_find_window(x, DefaultRootWindow(x), TITLE);
    ASSERT_NE(window, 0u);
    QB_CAPTURE capture = qb_keep_screenshot(x, window, "vector_text_ab");
    int rgb[3];
    qb_capture_pixel(capture, 82, 45, rgb);
    EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 600) << "the window shows the second glyph";
    // Column 67 lies midway between the strokes at 52 and 82 and must stay black.
    qb_capture_pixel(capture, 67, 45, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    XCloseDisplay(x);

    /* a byte without a character neither draws nor advances; morphed text scales the advance */
    al_clear_to_color(al_map_rgb(0, 0, 0));
    // Bytes 01 and C8 have no character, so B must still land at 82. The literal is split because
    // B is also a hex digit and would join the escape.
    r7f_draw_vector_text(font, al_map_rgb(255, 255, 255), 50, 40, 0, 1, "A\x01\xC8" "B");
    EXPECT_EQ(lit_columns(50), std::vector<int>({52, 82}));
    al_clear_to_color(al_map_rgb(0, 0, 0));
    // With x scaled by 2, the strokes are at 10 + 2 * 2 = 14 and 10 + 30 * 2 + 2 * 2 = 74.
    r7f_draw_morphed_vector_text(font, al_map_rgb(255, 255, 255), 10, 10, 0, 2, 1, 1, 1, "AB");
    EXPECT_EQ(lit_columns(20), std::vector<int>({14, 74}));
    r7f_destroy_vector_font(font);
}

TEST_F(VectorDisplayTest, DrawingFormsUseTheirColourThicknessAndDepth)
{
    R7F_VIEW view = projection_view();
    R7F_VECTOR_OBJECT *object = stroke(al_map_rgb(255, 0, 0));
    r7f_draw_vector_object(object, 20, 10, 0, 1);
    EXPECT_EQ(qb_pixel(al_get_backbuffer(display), 22, 20), (QB_RGBA{255, 0, 0, 255}));
    EXPECT_EQ(lit_columns(20), std::vector<int>({22}));

    al_clear_to_color(al_map_rgb(0, 0, 0));
    r7f_draw_tinted_vector_object(object, 20, 10, 0, 6, al_map_rgb(0, 255, 0));
    EXPECT_EQ(qb_pixel(al_get_backbuffer(display), 22, 20), (QB_RGBA{0, 255, 0, 255}));
    std::vector<int> thick = lit_columns(20);
    ASSERT_EQ(thick.size(), 6u) << "thickness 1 times 6";
    // An even width cannot be centred on one column, so the check asks only that column 22 is
    // covered.
    EXPECT_TRUE(thick.front() <= 22 && thick.back() >= 22);

    al_clear_to_color(al_map_rgb(0, 0, 0));
    // The x scale of 10 moves the stroke from x 2 to 20 + 2 * 10 = 40 without making it thicker.
    r7f_draw_tinted_morphed_vector_object(object, 20, 10, 0, 10, 1, 1, 1, al_map_rgb(0, 0, 255));
    EXPECT_EQ(lit_columns(20), std::vector<int>({40}));

    /* the extrusion of the stroke's top end from depth 0 to 100 runs toward (50, 50) */
    r7f_current_view = &view;
    al_clear_to_color(al_map_rgb(0, 0, 0));
    r7f_draw_morphed_vector_object_extrusion(object, 18, 10, 0, 1, 1, 1, 100, 3);
    /* from (20.5, 10.5) to (35.5, 30.5): at row 25 it passes x 31.4 */
    EXPECT_TRUE(lit(20, 11));
    std::vector<int> row = lit_columns(25);
    ASSERT_FALSE(row.empty());
    EXPECT_TRUE(row.front() >= 29 && row.back() <= 34);
    // The stroke itself would pass through this pixel, so a dark one shows that the extrusion call
    // does not draw the segments as well.
    EXPECT_FALSE(lit(20, 30)) << "only the first end is extruded";
    al_clear_to_color(al_map_rgb(0, 0, 0));
    r7f_draw_tinted_morphed_vector_object_extrusion(object, 18, 10, 0, 1, 1, 1, 100, 3, al_map_rgb(0, 255, 0));
    row = lit_columns(25);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(qb_pixel(al_get_backbuffer(display), row[row.size() / 2], 25), (QB_RGBA{0, 255, 0, 255}));

    /* a segment reaching behind the eye draws nothing rather than a line across the screen */
    al_clear_to_color(al_map_rgb(0, 0, 0));
    R7F_VECTOR_OBJECT *through = r7f_create_vector_object();
    // The first end lies at depth -150, behind the eye at -100, while the second is at depth 0 and
    // would be visible.
    r7f_add_vector_segment(through, 0, 0, -150, 100, 90, 0, al_map_rgb(255, 255, 255), 3);
    r7f_draw_vector_object(through, 10, 10, 0, 1);
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    r7f_add_vector_character(font, 'T', through, 10);
    // The extrusion starts at the same first end and runs from depth -150 to -140, so it stays
    // behind the eye along its whole length.
    r7f_draw_morphed_vector_text_extrusion(font, al_map_rgb(255, 255, 255), 10, 10, 0, 1, 1, 1, 10, 1, "T");
    // Every third row is enough to hit a line three pixels thick.
    for(int y = 0; y < 100; y += 3)
        EXPECT_EQ(lit_columns(y), std::vector<int>()) << "row " << y;
    // This also frees the object named through, which the font took over as its T.
    r7f_destroy_vector_font(font);
    r7f_destroy_vector_object(object);
}
