// Font handles on memory bitmaps: engine choice, missing fonts, library fonts from
// a TrueType file and from an image, glyph sheets generated from .ini descriptions
// (outline, size multiplier, scale, fallback section), drawing at depth and with
// alignment, threaded loads, display loss, saving a sheet, and the word wrap.
#define ALLEGRO_UNSTABLE // al_get_glyph: which image a library font draws from
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/font_internal.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/view.h"
#include "support/test_env.h"
#include "support/memory_target.h"
#include "support/suite_display.h"
#include "support/test_images.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// The order matters: the system comes up before its addons, and the font addon before the TrueType
// one. The && stops at the first failure, which SetUp then reports in each test.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon() &&
                           al_init_font_addon() && al_init_ttf_addon();

const char *DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int SIZE = 20;

// A section inherits from [Font] the keys it leaves out, so [Outline] uses sans.ttf too. [Size
// 2.0] renders at twice the size and is shown at half, while [Scaled] sets its scale to 1 and
// stays twice as large. The last four sections each break one thing: a missing file, a damaged
// file, a path leading out of the directory, and a zero multiplier.
const char *DESCRIPTION = "[Font]\n"
                          "filename = sans.ttf\n"
                          "\n"
                          "[Size 1.0]\n"
                          "size_multiplier = 1\n"
                          "\n"
                          "[Size 2.0]\n"
                          "size_multiplier = 2\n"
                          "\n"
                          "[Outline]\n"
                          "outline = 1.5\n"
                          "size_multiplier = 2\n"
                          "outline_color = #ff0000\n"
                          "\n"
                          "[Scaled]\n"
                          "size_multiplier = 2\n"
                          "scale = 1\n"
                          "\n"
                          "[Missing]\n"
                          "filename = nothing.ttf\n"
                          "\n"
                          "[Damaged]\n"
                          "filename = bad.ttf\n"
                          "\n"
                          "[Escape]\n"
                          "filename = ../sans.ttf\n"
                          "\n"
                          "[Zero]\n"
                          "size_multiplier = 0\n";

typedef std::array<int, 4> Box; // left, top, right, bottom (exclusive); empty when right < 0

// Gives each test its own resource manager, a directory holding a font file and its description,
// and a transparent 400 x 100 target. The teardown then insists that every tracked font was given
// back.
class FontTest : public ::testing::Test, protected QbMemoryTarget
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        // Memory bitmaps need no display, so these tests run without a window.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        // The shared colours are set by hand here; later tests pass r7f_color_black as an outline
        // colour.
        r7f_color_white = al_map_rgb_f(1, 1, 1);
        r7f_color_black = al_map_rgb_f(0, 0, 0);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        dir = qb_scratch_dir() + "/font";
        mkdir(dir.c_str(), 0700);
        // The system font is copied so that a test can rename it or put a broken file beside it
        // without touching the original.
        qb_write_file(dir + "/sans.ttf", qb_read_file(DEJAVU));
        // A missing system font would be copied as an empty file and make later checks fail for no
        // clear reason; the size check stops here and names the package.
        ASSERT_GT(qb_read_file(dir + "/sans.ttf").size(), 1000u) << "fonts-dejavu-core is needed";
        qb_write_file(dir + "/font.ini", DESCRIPTION);
        open_target(400, 100, al_map_rgba(0, 0, 0, 0));
    }
    void TearDown() override
    {
        close_target();
        // A test that forgets r7f_destroy_font on a loaded font fails here, even when all its own
        // checks passed.
        EXPECT_EQ(_r7f_resources, 0) << "a resource entry outlived its font";
        _r7f_uninitialize_resource_manager();
    }
    std::string path(const std::string &name) const
    {
        return dir + "/" + name;
    }
    // The name may carry a section after '#', as in "font.ini#Outline"; the directory is simply
    // put in front of the whole.
    R7F_FONT *load(const std::string &name, int size = SIZE, bool threaded = false)
    {
        return r7f_load_font(path(name).c_str(), 0, size, 0, threaded);
    }
    // Finds the smallest box around all pixels with any alpha. The start values are inside out, so
    // the first inked pixel sets all four sides: a lone pixel at (11, 10) gives {11, 10, 12, 11}.
    // Without ink the right side stays -1, which is why blank targets are tested with ink()[2] <
    // 0.
    Box ink()
    {
        Box box = {100000, 100000, -1, -1};
        for(int y = 0; y < al_get_bitmap_height(target); y++)
            for(int x = 0; x < al_get_bitmap_width(target); x++)
                if(qb_pixel(target, x, y)[3] > 0)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
        return box;
    }
    // Results are compared with EXPECT_TRUE on ==, so a failure does not print 40000 pixels.
    std::vector<QB_RGBA> pixels()
    {
        std::vector<QB_RGBA> all;
        for(int y = 0; y < al_get_bitmap_height(target); y++)
            for(int x = 0; x < al_get_bitmap_width(target); x++)
                all.push_back(qb_pixel(target, x, y));
        return all;
    }
    // Valid only for a font of the sheet engine; a library font keeps an ALLEGRO_FONT behind the
    // same pointer, and a font that failed to load keeps null.
    const R7F_SHEET_FONT *sheet(const R7F_FONT *font)
    {
        return static_cast<const R7F_SHEET_FONT *>(font->data);
    }
    std::string dir;
};

const ALLEGRO_COLOR WHITE = {1, 1, 1, 1};

} // namespace

/* ---- engines and missing fonts ---------------------------------------------- */

TEST_F(FontTest, MissingFontsMeasureZeroAndDrawNothing)
{
    // The names fail at different points: the file itself, the description, the font file the
    // description names, a path leading out of its directory, and a multiplier of zero. All must
    // end as a usable handle without data.
    for(const char *name : {"missing.ttf", "missing.png", "missing.ini#Size 1.0", "font.ini#Missing",
                            "font.ini#Escape", "font.ini#Zero"})
    {
        SCOPED_TRACE(name);
        R7F_FONT *font = load(name);
        ASSERT_NE(font, nullptr);
        // The engine follows from the name, so it is set even when nothing could be loaded.
        EXPECT_EQ(font->engine, strstr(name, ".ini") ? R7F_FONT_ENGINE_R7F : R7F_FONT_ENGINE_ALLEGRO);
        EXPECT_EQ(font->data, nullptr);
        EXPECT_EQ(r7f_get_text_width(font, "Hello"), 0.0f);
        EXPECT_EQ(r7f_get_font_line_height(font), 0.0f);
        r7f_draw_text(font, WHITE, 10, 10, 0, 0, "Hello");
        r7f_draw_glyph(font, WHITE, 10, 10, 0, 'H');
        EXPECT_LT(ink()[2], 0);
        r7f_destroy_font(font);
    }
    // A null handle behaves like a font without data, which spares callers a check of their own.
    EXPECT_EQ(r7f_get_text_width(nullptr, "Hello"), 0.0f);
    r7f_draw_text(nullptr, WHITE, 10, 10, 0, 0, "Hello");
    r7f_destroy_font(nullptr);
    EXPECT_LT(ink()[2], 0);
}

TEST_F(FontTest, TrueTypeFileUsesTheLibraryEngine)
{
    R7F_FONT *font = load("sans.ttf");
    // Loaded straight from the library at the same size, so that the measures can be compared
    // exactly.
    ALLEGRO_FONT *direct = al_load_ttf_font(DEJAVU, SIZE, 0);
    ASSERT_NE(font->data, nullptr);
    EXPECT_EQ(font->engine, R7F_FONT_ENGINE_ALLEGRO);
    EXPECT_EQ(font->ops, &font_engine[R7F_FONT_ENGINE_ALLEGRO]);
    // Only the font made through r7f_load_font is tracked; the direct one is unknown to the
    // manager.
    EXPECT_EQ(_r7f_resources, 1);
    EXPECT_EQ(r7f_get_text_width(font, "Quorblex"), al_get_text_width(direct, "Quorblex"));
    EXPECT_EQ(r7f_get_font_line_height(font), al_get_font_line_height(direct));
    EXPECT_EQ(r7f_get_glyph_advance(font, 'A', 'V'), al_get_glyph_advance(direct, 'A', 'V'));

    /* Right and centre alignment are translated to the library's own flags. */
    r7f_draw_text(font, WHITE, 200, 10, 0, R7F_FONT_ALIGN_RIGHT, "Hello");
    // The right edge is exclusive, so 201 allows the last column of ink to touch the pen position
    // itself.
    EXPECT_LE(ink()[2], 201);
    EXPECT_GT(ink()[0], 140);
    clear();
    r7f_draw_text(font, WHITE, 200, 10, 0, R7F_FONT_ALIGN_CENTER, "Hello");
    EXPECT_LT(ink()[0], 200);
    EXPECT_GT(ink()[2], 200);
    al_destroy_font(direct);
    r7f_destroy_font(font);
}

/* An image laid out for grabbing: yellow around 95 boxes of magenta, each with a
   grey column; box i is 3 + i % 3 pixels wide and 7 high. */
static void write_font_image(const std::string &file)
{
    // One border column comes first, then each box brings its width and one separating column. The
    // widths run 3, 4, 5, so boxes start at x = 1, 5 and 10, and the image is 475 pixels wide.
    int width = 1;
    for(int i = 0; i < 95; i++)
        width += 3 + i % 3 + 1;
    ALLEGRO_BITMAP *image = al_create_bitmap(width, 9);
    al_set_target_bitmap(image);
    al_clear_to_color(al_map_rgb(255, 255, 0));
    int x = 1;
    for(int i = 0; i < 95; i++)
    {
        int w = 3 + i % 3;
        // Rows 1 to 7 leave a yellow row above and below in an image 9 high, so each box is closed
        // on all sides.
        for(int py = 1; py < 8; py++)
            for(int px = x; px < x + w; px++)
                al_put_pixel(px, py, px == x + 1 ? al_map_rgb(200, 10, 10) : al_map_rgb(255, 0, 255));
        x += w + 1;
    }
    ASSERT_TRUE(al_save_bitmap(file.c_str(), image));
    al_destroy_bitmap(image);
}

TEST_F(FontTest, ImageFontHoldsTheCharacters32To126)
{
    write_font_image(path("image.png"));
    clear();
    R7F_FONT *font = load("image.png");
    ASSERT_NE(font->data, nullptr);
    EXPECT_EQ(font->engine, R7F_FONT_ENGINE_ALLEGRO);
    /* ' ' is box 0 (3 wide), '!' box 1 (4), '"' box 2 (5), '~' box 94 (4). */
    EXPECT_EQ(r7f_get_text_width(font, " !\""), 12.0f);
    EXPECT_EQ(r7f_get_text_width(font, "~"), 4.0f);
    // '!' is drawn from x = 10 and only its second column has ink, so the ink covers column 11 and
    // the seven rows 10 to 16.
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "!");
    /* Only the grey column shows, as white with the alpha of its red level. */
    EXPECT_EQ(ink(), (Box{11, 10, 12, 17}));
    r7f_destroy_font(font);
}

TEST_F(FontTest, GreyBecomesAlphaMagentaVanishesYellowStays)
{
    struct Case
    {
        // Magenta disappears whatever its alpha, and yellow stays because it marks the borders
        // between the boxes. Other pixels turn white with their red level as alpha, premultiplied:
        // red 128 gives 128 in all four channels. A pixel that is already transparent is left
        // alone.
        QB_RGBA in, out;
    } cases[] = {
        {{255, 0, 255, 255}, {0, 0, 0, 0}},
        {{255, 0, 255, 128}, {0, 0, 0, 0}},
        {{255, 255, 0, 255}, {255, 255, 0, 255}},
        {{128, 50, 50, 255}, {128, 128, 128, 128}},
        {{0, 0, 0, 255}, {0, 0, 0, 0}},
        {{90, 90, 90, 0}, {90, 90, 90, 0}},
    };
    ALLEGRO_BITMAP *image = al_create_bitmap(6, 1);
    al_set_target_bitmap(image);
    for(int i = 0; i < 6; i++)
        al_put_pixel(i, 0, al_map_rgba(cases[i].in[0], cases[i].in[1], cases[i].in[2], cases[i].in[3]));
    convert_grey_to_alpha(image);
    for(int i = 0; i < 6; i++)
        EXPECT_EQ(qb_pixel(image, i, 0), cases[i].out) << "case " << i;
    al_destroy_bitmap(image);
    // A null image is accepted and does nothing.
    convert_grey_to_alpha(nullptr);
}

/* ---- glyph sheets ---------------------------------------------------------- */

TEST_F(FontTest, GlyphSheetMeasuresLikeTheTrueTypeEngine)
{
    R7F_FONT *ttf = load("sans.ttf");
    ALLEGRO_FONT *doubled = al_load_ttf_font(DEJAVU, SIZE * 2, 0);
    // A case without a source is compared with the plain TrueType font at the same size. The
    // others measure against a font twice the size, halved for [Size 2.0] and in full for
    // [Scaled].
    struct Case
    {
        const char *name;
        float width_factor; /* of the source width at this multiplier */
        ALLEGRO_FONT *source;
    } cases[] = {
        {"font.ini#Size 1.0", 1.0f, nullptr},
        {"font.ini#Size 3.0", 1.0f, nullptr}, /* no such section: all keys from [Font] */
        {"font.ini", 1.0f, nullptr},
        {"font.ini#Size 2.0", 0.5f, doubled},
        {"font.ini#Scaled", 1.0f, doubled},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        R7F_FONT *font = load(c.name);
        ASSERT_NE(font->data, nullptr);
        EXPECT_EQ(font->engine, R7F_FONT_ENGINE_R7F);
        EXPECT_EQ(font->ops, &font_engine[R7F_FONT_ENGINE_R7F]);
        for(const char *text : {"Quorblex", "word game", "W"})
        {
            // The scaled width is cut to whole pixels: a source width of 91 at factor 0.5 is
            // expected as 45, not 45.5.
            float expected = c.source ? static_cast<int>(al_get_text_width(c.source, text) * c.width_factor)
                                      : r7f_get_text_width(ttf, text);
            EXPECT_EQ(r7f_get_text_width(font, text), expected);
        }
        /* Hinting differs between sizes: a doubled source comes within a few percent. */
        if(c.width_factor == 0.5f)
        {
            EXPECT_NEAR(r7f_get_text_width(font, "Quorblex"), r7f_get_text_width(ttf, "Quorblex"), 3.0f);
        }
        r7f_destroy_font(font);
    }
    al_destroy_font(doubled);
    r7f_destroy_font(ttf);
}

TEST_F(FontTest, CellsAreTheCharacterPlusTheirPadding)
{
    ALLEGRO_FONT *plain = al_load_ttf_font(DEJAVU, SIZE, 0);
    ALLEGRO_FONT *doubled = al_load_ttf_font(DEJAVU, SIZE * 2, 0);
    // Without an outline the padding is (0 + 2) x 2 = 4. For [Outline] the offset is 2 x 1.5 = 3,
    // which gives (3 + 2) x 2 = 10.
    struct Case
    {
        const char *name;
        ALLEGRO_FONT *source;
        int padding; /* (ceil(multiplier x outline) + 2) x 2 */
    } cases[] = {{"font.ini#Size 1.0", plain, 4}, {"font.ini#Outline", doubled, 10}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        R7F_FONT *font = load(c.name);
        ASSERT_NE(font->data, nullptr);
        const R7F_SHEET_FONT *s = sheet(font);
        int lh = al_get_font_line_height(c.source);
        // A wide letter, a narrower one, a digit and the space, which has no ink but still needs a
        // cell.
        for(int j : {'A', 'm', '1', ' '})
        {
            char text[2] = {static_cast<char>(j), 0};
            int bbx, bby, bbw, bbh;
            al_get_text_dimensions(c.source, text, &bbx, &bby, &bbw, &bbh);
            // A glyph that begins left of its pen position would be cut off, so its cell is wider
            // by that overhang: a left edge of -2 adds 2.
            int extra = bbx < 0 ? -bbx : 0;
            EXPECT_EQ(s->glyph[j].width, al_get_text_width(c.source, text) + c.padding - 1 + extra) << j;
            EXPECT_EQ(s->glyph[j].height, lh + c.padding - 1) << j;
            EXPECT_EQ(al_get_bitmap_width(s->glyph[j].bitmap), s->glyph[j].width);
            // The sum is an exclusive edge, so a cell may end exactly at the sheet's border.
            EXPECT_LE(s->glyph[j].x + s->glyph[j].width, al_get_bitmap_width(s->sheet));
            EXPECT_LE(s->glyph[j].y + s->glyph[j].height, al_get_bitmap_height(s->sheet));
        }
        r7f_destroy_font(font);
    }
    al_destroy_font(plain);
    al_destroy_font(doubled);
}

TEST_F(FontTest, OutlineIsDrawnInItsColourAroundTheWhiteGlyph)
{
    for(const char *name : {"font.ini#Size 1.0", "font.ini#Outline"})
    {
        SCOPED_TRACE(name);
        R7F_FONT *font = load(name);
        ASSERT_NE(font->data, nullptr);
        // The cell is read straight from the sheet, so neither drawing nor blending can change the
        // colours checked.
        ALLEGRO_BITMAP *cell = sheet(font)->glyph['H'].bitmap;
        int reddish = 0, white = 0;
        for(int y = 0; y < al_get_bitmap_height(cell); y++)
            for(int x = 0; x < al_get_bitmap_width(cell); x++)
            {
                QB_RGBA p = qb_pixel(cell, x, y);
                // White and grey pixels have equal channels, so a red well above green can come
                // only from the outline. The margin of 40 ignores faint blends, and the plain font
                // must have no such pixel at all.
                reddish += p[0] > p[1] + 40;
                white += p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
            }
        EXPECT_GT(white, 10);
        if(strstr(name, "Outline"))
            EXPECT_GT(reddish, 10);
        else
            EXPECT_EQ(reddish, 0);
        r7f_destroy_font(font);
    }
}

TEST_F(FontTest, LargeFontsGrowTheSheetUntilEveryCellFits)
{
    // Size 60 at multiplier 2 means glyphs rendered at 120, too large for 256 cells on a small
    // sheet.
    R7F_FONT *font = load("font.ini#Size 2.0", 60);
    ASSERT_NE(font->data, nullptr);
    const R7F_SHEET_FONT *s = sheet(font);
    int side = al_get_bitmap_width(s->sheet);
    EXPECT_GE(side, 1024);
    // A power of two shares no bit with the number below it: 1024 & 1023 is 0.
    EXPECT_EQ(side & (side - 1), 0) << "the sheet doubles from 256";
    for(int j = 0; j < R7F_SHEET_GLYPHS; j++)
    {
        // Every code has a cell, visible or not, so drawing can look up any index of the table
        // without a null check.
        ASSERT_NE(s->glyph[j].bitmap, nullptr) << j;
        EXPECT_LE(s->glyph[j].x + s->glyph[j].width, side);
        EXPECT_LE(s->glyph[j].y + s->glyph[j].height, side);
    }
    r7f_destroy_font(font);
}

TEST_F(FontTest, AlignedAndScaledTextStartsWhereThePenSays)
{
    R7F_FONT *font = load("font.ini#Outline");
    const R7F_SHEET_FONT *s = sheet(font);
    const char *text = "Hello";
    /* Source text width times the font scale, in units. */
    float width = al_get_text_width(s->font, text) * s->scale;
    // How far the outline reaches left of the pen, in units: 1.5 x 2 x 0.5 = 1.5. Moving the pen
    // by it keeps the ink from starting left of 40.
    float shift = s->outline * s->size_multiplier * s->scale;
    r7f_draw_scaled_text(font, WHITE, 40 + shift, 10, 0, 2.0f, 0, text);
    std::vector<QB_RGBA> left = pixels();
    EXPECT_GE(ink()[0], 40);
    clear();
    // The pen moves right by the full drawn width, 2 x width, and right alignment must take back
    // exactly that much. The centred case moves and takes back half of it, so all three pictures
    // must be identical.
    r7f_draw_scaled_text(font, WHITE, 40 + shift + 2 * width, 10, 0, 2.0f, R7F_FONT_ALIGN_RIGHT, text);
    EXPECT_TRUE(pixels() == left) << "right-aligned at scale 2 starts 2 x width further left";
    clear();
    r7f_draw_scaled_text(font, WHITE, 40 + shift + width, 10, 0, 2.0f, R7F_FONT_ALIGN_CENTER, text);
    EXPECT_TRUE(pixels() == left) << "centred at scale 2 starts 1 x width further left";
    r7f_destroy_font(font);
}

TEST_F(FontTest, NewlineNeitherDrawsNorMovesThePen)
{
    R7F_FONT *font = load("font.ini#Size 1.0");
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "H\nI");
    std::vector<QB_RGBA> with_newline = pixels();
    clear();
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "HI");
    EXPECT_TRUE(pixels() == with_newline);
    Box box = ink();
    EXPECT_LT(box[3] - box[1], r7f_get_font_line_height(font) + 4) << "one line only";
    r7f_destroy_font(font);
}

TEST_F(FontTest, DepthShrinksTextTowardTheVanishingPoint)
{
    R7F_FONT *font = load("font.ini#Size 1.0");
    r7f_draw_text(font, WHITE, 20, 10, 0, 0, "MMMM");
    Box near = ink();
    clear();
    /* At a depth of the view's virtual width, everything is half size. */
    r7f_draw_text(font, WHITE, 20, 10, 400, 0, "MMMM");
    Box far = ink();
    // Only the extent is compared, within two pixels, because shrinking resamples the glyph edges.
    EXPECT_NEAR(far[2] - far[0], (near[2] - near[0]) / 2.0, 2.0);
    clear();
    // A depth of -400 lies one virtual width in front of the screen plane, which is the eye
    // itself, where no finite size exists.
    r7f_draw_text(font, WHITE, 20, 10, -400, 0, "MMMM");
    EXPECT_LT(ink()[2], 0) << "nothing at or behind the eye";
    r7f_destroy_font(font);
}

TEST_F(FontTest, LatinOneCharactersHaveCellsAndOtherCodePointsOnlyAdvance)
{
    R7F_FONT *font = load("font.ini#Size 1.0");
    const R7F_SHEET_FONT *s = sheet(font);
    /* U+00E9 is two bytes of UTF-8 and draws from cell 0xE9. */
    EXPECT_GT(s->glyph[0xE9].width, s->glyph[0].width);
    EXPECT_GT(r7f_get_text_width(font, "\xC3\xA9"), 0.0f);
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "\xC3\xA9");
    EXPECT_GT(ink()[2], 0);
    clear();
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "\xE2\x82\xAC");
    EXPECT_LT(ink()[2], 0) << "U+20AC has no cell";
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "\xE2\x82\xAC" "I");
    EXPECT_GE(ink()[0], 10 + al_get_glyph_advance(s->font, 0x20AC, 'I') - 1);
    clear();
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "\x80\xFF");
    EXPECT_LT(ink()[2], 0) << "invalid UTF-8 draws nothing, as it measures";
    // Only codes 0 to 255 have cells. 300 and -5 lie beyond the two ends of the table and must be
    // turned away before it is indexed.
    EXPECT_EQ(r7f_get_glyph_advance(font, 300, 0), 0);
    r7f_draw_glyph(font, WHITE, 10, 10, 0, 300);
    r7f_draw_glyph(font, WHITE, 10, 10, 0, -5);
    EXPECT_LT(ink()[2], 0);
    r7f_destroy_font(font);
}

// Text from outside may hold bytes that are no character: both engines measure and
// draw it as the same text without them, and never stall on it.
TEST_F(FontTest, BytesThatAreNoCharacterAreLeftOutWhereverTextIsMeasuredOrDrawn)
{
    // F4 90 80 80 would be U+110000, past the last code point; C0 AF is an overlong slash; ED A0
    // 80 is a surrogate; E2 82 breaks off early. The literals are split because \x takes every hex
    // digit that follows, so "\x80A" would be a single escape.
    const std::pair<const char *, const char *> texts[] = {
        {"W\xf4\x90\x80\x80" "A", "WA"}, {"\x80" "WA", "WA"},         {"WA\xe2\x82", "WA"},
        {"\xc0\xaf" "WA", "WA"},          {"W\xed\xa0\x80" "A", "WA"}, {"\xf4\x90\x80\x80", ""}};
    for(const char *name : {"font.ini#Size 1.0", "sans.ttf"})
    {
        R7F_FONT *font = load(name);
        ASSERT_NE(font->data, nullptr) << name;
        for(const auto &[text, kept] : texts)
        {
            SCOPED_TRACE(std::string(name) + ": " + kept);
            EXPECT_EQ(r7f_get_text_width(font, text), r7f_get_text_width(font, kept));
            // Centred text starts at a place computed from its measured width, so measuring and
            // drawing that treated the bytes differently would show as a shift.
            for(int flags : {0, R7F_FONT_ALIGN_CENTER})
            {
                clear();
                r7f_draw_text(font, WHITE, 200, 10, 0, flags, kept);
                std::vector<QB_RGBA> expected = pixels();
                clear();
                r7f_draw_text(font, WHITE, 200, 10, 0, flags, text);
                EXPECT_TRUE(pixels() == expected) << "flags " << flags;
            }
        }
        r7f_destroy_font(font);
    }
}

TEST_F(FontTest, GlyphFunctionsUseTheCellSize)
{
    R7F_FONT *font = load("font.ini#Size 1.0");
    const R7F_SHEET_FONT *s = sheet(font);
    // A cell's width, padding included, is the whole advance; the following character makes no
    // difference, so this engine does not kern here.
    EXPECT_EQ(r7f_get_glyph_advance(font, 'A', 'V'), s->glyph['A'].width);
    int bbx = -1, bby = -1, bbw = -1, bbh = -1;
    // The box starts at 0, 0 and covers the whole cell rather than just the ink.
    EXPECT_TRUE(font->ops->get_glyph_dimensions(font->data, 'A', &bbx, &bby, &bbw, &bbh));
    EXPECT_EQ((Box{bbx, bby, bbw, bbh}), (Box{0, 0, s->glyph['A'].width, s->glyph['A'].height}));
    r7f_draw_glyph(font, WHITE, 10, 10, 0, 'A');
    Box box = ink();
    EXPECT_GE(box[0], 10);
    EXPECT_LE(box[2], 10 + s->glyph['A'].width);
    r7f_destroy_font(font);
}

TEST_F(FontTest, FormattedTextFormatsAndPlainTextIsNeverAFormat)
{
    R7F_FONT *font = load("font.ini#Size 1.0");
    r7f_draw_textf(font, WHITE, 10, 10, 0, 0, "%d%%", 50);
    std::vector<QB_RGBA> formatted = pixels();
    clear();
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "50%");
    EXPECT_TRUE(pixels() == formatted);
    clear();
    // If plain text reached a formatter, "%s%n" would read arguments that were never passed. The
    // reference below goes through "%s" and so draws the same characters literally.
    r7f_draw_text(font, WHITE, 10, 10, 0, 0, "%s%n");
    std::vector<QB_RGBA> literal = pixels();
    clear();
    r7f_draw_textf(font, WHITE, 10, 10, 0, 0, "%s", "%s%n");
    EXPECT_TRUE(pixels() == literal);
    EXPECT_GT(ink()[2], 0);
    r7f_destroy_font(font);
}

/* ---- lifetime ----------------------------------------------------------------- */

TEST_F(FontTest, ThreadedLoadHasNoDataUntilItsUpdate)
{
    R7F_FONT *direct = load("font.ini#Size 1.0");
    R7F_FONT *font = load("font.ini#Size 1.0", SIZE, true);
    ASSERT_NE(font, nullptr);
    // The loading handle points at the table of the empty engine, so calls made through it before
    // the update still find functions.
    EXPECT_EQ(font->ops, &font_engine[R7F_FONT_ENGINE_NONE]);
    // A finished worker is not enough. The data enters the handle only in r7f_update_font, on the
    // calling thread, and only there does the count rise from 1 to 2.
    qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(font->loader); }, 1);
    EXPECT_EQ(_r7f_resources, 1) << "the worker registers nothing";
    EXPECT_TRUE(r7f_update_font(font));
    EXPECT_EQ(_r7f_resources, 2);
    EXPECT_EQ(font->ops, &font_engine[R7F_FONT_ENGINE_R7F]);
    EXPECT_EQ(r7f_get_text_width(font, "Quorblex"), r7f_get_text_width(direct, "Quorblex"));
    EXPECT_TRUE(r7f_update_font(font)) << "nothing more to collect";
    r7f_destroy_font(font);
    r7f_destroy_font(direct);

    R7F_FONT *missing = load("missing.ini", SIZE, true);
    qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(missing->loader); }, 1);
    // The failed load is reported once by the update, and the handle stays valid, measures zero
    // and still has to be destroyed.
    EXPECT_FALSE(r7f_update_font(missing));
    EXPECT_EQ(r7f_get_text_width(missing, "x"), 0.0f);
    r7f_destroy_font(missing);
}

TEST_F(FontTest, WhenUsedFontsMakeTheirDataAtTheFirstUseOrUpdate)
{
    R7F_FONT *direct = load("font.ini#Size 1.0");
    // An expected width above zero doubles as the sign that the load should succeed; the resource
    // count and the update's result are derived from it.
    struct Case
    {
        const char *what;
        const char *name;
        bool update_first;
        float width;
    } cases[] = {
        {"measured first", "font.ini#Size 1.0", false, r7f_get_text_width(direct, "Quorblex")},
        {"updated first", "font.ini#Size 1.0", true, r7f_get_text_width(direct, "Quorblex")},
        {"missing", "missing.ini", false, 0.0f},
        {"missing, updated", "missing.ini", true, 0.0f},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        R7F_FONT *font = r7f_load_font_when_used(path(c.name).c_str(), SIZE);
        ASSERT_NE(font, nullptr);
        // The one entry belongs to the direct font made for comparison.
        EXPECT_EQ(_r7f_resources, 1) << "nothing is made before its use";
        if(c.update_first)
        {
            // The first update does the loading, so it reports failure for the missing file. The
            // later update finds nothing pending and returns true even then.
            EXPECT_EQ(r7f_update_font(font), c.width > 0.0f);
        }
        EXPECT_EQ(r7f_get_text_width(font, "Quorblex"), c.width);
        EXPECT_EQ(_r7f_resources, c.width > 0.0f ? 2 : 1) << "made like a direct load, tracked";
        EXPECT_TRUE(r7f_update_font(font)) << "nothing more to make";
        r7f_destroy_font(font);
    }
    // A handle that is never used must go without having made anything.
    r7f_destroy_font(r7f_load_font_when_used(path("font.ini#Size 1.0").c_str(), SIZE));
    r7f_destroy_font(direct);
}

TEST_F(FontTest, FontDestroyedBeforeItsUpdateLeavesNothingBehind)
{
    // Destroyed at once, while their workers may still be running.
    for(int i = 0; i < 3; i++)
        r7f_destroy_font(load("font.ini#Size 1.0", SIZE, true));
    R7F_FONT *font = load("sans.ttf", SIZE, true);
    // Here the load has finished but nobody collected the result, so destroying the handle has to
    // free that as well. The teardown's count covers both ways.
    qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(font->loader); }, 1);
    r7f_destroy_font(font);
}

TEST_F(FontTest, FontsComeBackAfterDisplayLossAndAFailedReloadDrawsNothing)
{
    R7F_FONT *sheet_font = load("font.ini#Size 1.0");
    R7F_FONT *ttf = load("sans.ttf");
    float width = r7f_get_text_width(sheet_font, "Quorblex");
    // The handles outlive their data: between unload and reload they measure zero and draw
    // nothing, and callers keep the same pointers.
    r7f_unload_resources();
    EXPECT_EQ(sheet_font->data, nullptr);
    EXPECT_EQ(r7f_get_text_width(sheet_font, "Quorblex"), 0.0f);
    r7f_draw_text(sheet_font, WHITE, 10, 10, 0, 0, "Quorblex");
    r7f_draw_text(ttf, WHITE, 10, 10, 0, 0, "Quorblex");
    EXPECT_LT(ink()[2], 0);
    r7f_reload_resources();
    EXPECT_EQ(r7f_get_text_width(sheet_font, "Quorblex"), width);
    EXPECT_GT(r7f_get_text_width(ttf, "Quorblex"), 0.0f);

    r7f_unload_resources();
    // The file is moved away just for the reload, so that this one fails, and is put back before
    // any later step needs it.
    std::rename(path("sans.ttf").c_str(), path("gone.ttf").c_str());
    r7f_reload_resources();
    std::rename(path("gone.ttf").c_str(), path("sans.ttf").c_str());
    EXPECT_EQ(sheet_font->data, nullptr);
    r7f_draw_text(sheet_font, WHITE, 10, 10, 0, 0, "Quorblex");
    EXPECT_LT(ink()[2], 0);
    r7f_destroy_font(sheet_font);
    r7f_destroy_font(ttf);
}

TEST_F(FontTest, LoadsOfOneDescriptionAtOneSizeShareTheSheetUntilTheLastGoes)
{
    R7F_FONT *first = load("font.ini#Outline"), *second = load("font.ini#Outline");
    R7F_FONT *other_size = load("font.ini#Outline", SIZE + 2), *other_section = load("font.ini#Size 2.0");
    ASSERT_TRUE(first->data && second->data && other_size->data && other_section->data);
    // Fonts share when path, section and size agree; a change in size or section alone gives a
    // sheet of its own.
    EXPECT_EQ(first->data, second->data);
    EXPECT_NE(first->data, other_size->data);
    EXPECT_NE(first->data, other_section->data);
    // Both handles lose the sheet together, and the reload must make one new sheet for the two
    // rather than one each.
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_NE(first->data, nullptr);
    EXPECT_EQ(first->data, second->data) << "a reload shares again";
    // Destroying a handle gives up one use of the shared sheet, so the other handle must go on
    // drawing from it.
    r7f_destroy_font(first);
    r7f_draw_text(second, WHITE, 10, 10, 0, 0, "Quorblex");
    EXPECT_GT(ink()[2], 0) << "the other user still draws";
    r7f_destroy_font(second);
    // The address is not compared with the old one, since an allocator may hand out the same
    // memory again.
    R7F_FONT *again = load("font.ini#Outline");
    ASSERT_NE(again->data, nullptr) << "made anew once the last user went";
    EXPECT_GT(r7f_get_text_width(again, "Quorblex"), 0.0f);
    for(R7F_FONT *font : {again, other_size, other_section})
        r7f_destroy_font(font);
}

TEST_F(FontTest, SavedSheetDescribesItsCellsWhateverTheLocale)
{
    R7F_FONT *font = load("font.ini#Size 2.0");
    // Copied, because the setlocale calls in the loop may overwrite the returned text.
    std::string saved_locale = setlocale(LC_ALL, nullptr);
    // Takes the first locale with a decimal comma that is installed; without one the test still
    // runs, in the locale it started with.
    for(const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if(setlocale(LC_ALL, name))
            break;
    EXPECT_TRUE(r7f_save_font(sheet(font), path("saved.png").c_str()));
    setlocale(LC_ALL, saved_locale.c_str());
    ALLEGRO_CONFIG *config = al_load_config_file(path("saved.ini").c_str());
    ASSERT_NE(config, nullptr);
    // A multiplier of 2 gives a scale of 1 / 2, and the file must show it with a point even under
    // a comma locale.
    EXPECT_STREQ(al_get_config_value(config, "Settings", "scale"), "0.500000");
    const R7F_SHEET_GLYPH &a = sheet(font)->glyph['A'];
    EXPECT_EQ(std::stoi(al_get_config_value(config, "glyph 65", "x")), a.x);
    EXPECT_EQ(std::stoi(al_get_config_value(config, "glyph 65", "height")), a.height);
    al_destroy_config(config);
    ALLEGRO_BITMAP *image = al_load_bitmap(path("saved.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(al_get_bitmap_width(image), al_get_bitmap_width(sheet(font)->sheet));
    // The sheet in memory ends below its last row of cells, while the saved image is filled up to
    // width x width. The cell positions are the same in both.
    EXPECT_LT(al_get_bitmap_height(sheet(font)->sheet), al_get_bitmap_width(sheet(font)->sheet));
    EXPECT_EQ(al_get_bitmap_height(image), al_get_bitmap_width(image)) << "saved on its square";
    // Counts the inked pixels of 'A' at the position from the description, which ties the saved
    // numbers to the saved picture.
    int inked = 0;
    for(int y = a.y; y < a.y + a.height; y++)
        for(int x = a.x; x < a.x + a.width; x++)
            inked += qb_pixel(image, x, y)[3] > 0;
    EXPECT_GT(inked, a.width * a.height / 8) << "the saved cell holds its glyph";
    al_destroy_bitmap(image);
    EXPECT_FALSE(r7f_save_font(sheet(font), path("no/such/dir/saved.png").c_str()));
    r7f_destroy_font(font);
}

TEST_F(FontTest, FontDataLoadersByEngine)
{
    // An engine of -1 lets the file name choose. What comes back is untyped, so it must later be
    // destroyed with the same engine that made it.
    void *ttf = r7f_load_font_data(path("sans.ttf").c_str(), -1, SIZE, 0);
    void *sheet_data = r7f_load_font_data(path("font.ini#Size 1.0").c_str(), -1, SIZE, 0);
    ASSERT_NE(ttf, nullptr);
    ASSERT_NE(sheet_data, nullptr);
    EXPECT_EQ(font_engine[R7F_FONT_ENGINE_R7F].get_text_width(sheet_data, "Quorblex"),
              font_engine[R7F_FONT_ENGINE_ALLEGRO].get_text_width(ttf, "Quorblex"));
    EXPECT_EQ(r7f_load_font_data(path("sans.ttf").c_str(), R7F_FONT_ENGINE_NONE, SIZE, 0), nullptr);
    // Loading from an open file gives nothing here even for a good font, and the file stays the
    // caller's to close.
    ALLEGRO_FILE *file = al_fopen(path("sans.ttf").c_str(), "rb");
    EXPECT_EQ(r7f_load_font_data_f(path("sans.ttf").c_str(), file, R7F_FONT_ENGINE_ALLEGRO, SIZE, 0), nullptr);
    al_fclose(file);
    /* A damaged TrueType file fails without leaking its open file. */
    qb_write_file(path("bad.ttf"), "not a font at all");
    EXPECT_EQ(r7f_load_font_data(path("bad.ttf").c_str(), R7F_FONT_ENGINE_ALLEGRO, SIZE, 0), nullptr);
    EXPECT_EQ(r7f_load_font_data(path("font.ini#Damaged").c_str(), R7F_FONT_ENGINE_R7F, SIZE, 0), nullptr);
    r7f_destroy_font_data(ttf, R7F_FONT_ENGINE_ALLEGRO);
    r7f_destroy_font_data(sheet_data, R7F_FONT_ENGINE_R7F);
    r7f_destroy_font_data(nullptr, R7F_FONT_ENGINE_R7F);
}

TEST_F(FontTest, ShippedFontDescriptionsLoad)
{
    // The fonts come from the build directory, so this fails when a description or the font it
    // names was not put there.
    std::string fonts = qb_build_dir() + "/data/fonts/";
    for(const char *name : {"teen.ini#Size 1.0", "teen.ini#Size 2.0", "teen_outline.ini#Size 1.0",
                            "teen_outline.ini#Size 4.0"})
    {
        SCOPED_TRACE(name);
        R7F_FONT *font = r7f_load_font((fonts + name).c_str(), 0, 24, 0, false);
        ASSERT_NE(font->data, nullptr);
        EXPECT_GT(r7f_get_text_width(font, "QUORBLEX"), 50.0f);
        EXPECT_GT(r7f_get_font_line_height(font), 20.0f);
        // The width of 2.5 comes from the outlined description; without the key the outline is
        // zero.
        EXPECT_FLOAT_EQ(sheet(font)->outline, strstr(name, "outline") ? 2.5f : 0.0f);
        r7f_destroy_font(font);
    }
}

/* ---- word wrap ------------------------------------------------------------ */

class WrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        builtin = al_create_builtin_font(); /* 8 pixels per character, 8 high */
        ASSERT_NE(builtin, nullptr);
        // A handle put together by hand around the built-in font: it has no loader and was never
        // registered, so only the library font needs destroying.
        font = {nullptr, R7F_FONT_ENGINE_ALLEGRO, &font_engine[R7F_FONT_ENGINE_ALLEGRO], builtin, nullptr};
    }
    void TearDown() override
    {
        al_destroy_font(builtin);
    }
    // Wraps the text and copies the lines out before the data is deleted. The struct carries fixed
    // buffers for all its lines and is kept off the stack. Each call also checks the limits that
    // hold for any text: no more than R7F_TEXT_MAX_LINES lines, each with room for its terminator.
    std::vector<std::string> wrap(const char *text, float max_width, float tab)
    {
        R7F_TEXT_LINE_DATA *data = new R7F_TEXT_LINE_DATA;
        r7f_create_text_line_data(data, &font, max_width, tab, text);
        std::vector<std::string> lines;
        EXPECT_LE(data->lines, R7F_TEXT_MAX_LINES);
        for(int i = 0; i < data->lines; i++)
        {
            EXPECT_LT(strlen(data->line[i]), static_cast<size_t>(R7F_TEXT_LINE_SIZE));
            lines.push_back(data->line[i]);
        }
        EXPECT_EQ(data->font, &font);
        EXPECT_EQ(data->tab, tab);
        delete data;
        return lines;
    }
    ALLEGRO_FONT *builtin = nullptr;
    R7F_FONT font;
};

TEST_F(WrapTest, Table)
{
    // At 8 pixels a character, a width of 40 holds exactly five. Later lines lose the tab, so with
    // a tab of 8 they hold four: "abcdefghij" gives "abcde", "fghi", "j". A space at a break is
    // dropped, while a newline stays at the end of its line. When the tab or a character is wider
    // than the room, one character is still placed, so wrapping always moves on.
    typedef std::vector<std::string> Lines;
    struct Case
    {
        const char *text;
        float max_width, tab;
        Lines lines;
    } cases[] = {
        {"", 40, 0, {}},
        {"short", 100, 0, {"short"}},
        {"aaa bbb ccc", 40, 8, {"aaa", "bbb", "ccc"}},
        {"abcde", 40, 0, {"abcde"}},
        {"abcde f", 40, 0, {"abcde", "f"}},
        {"ab cd ef", 40, 0, {"ab cd", "ef"}},
        {"ab\ncd", 100, 0, {"ab\n", "cd"}},
        {"ab\n", 100, 0, {"ab\n", ""}},
        {"abcdefghij", 40, 0, {"abcde", "fghij"}},
        {"abcdefghij", 40, 8, {"abcde", "fghi", "j"}},
        {"hi abcdefghijkl", 40, 0, {"hi", "abcde", "fghij", "kl"}},
        {"abc", 4, 0, {"a", "b", "c"}},
        {"ab", 40, 48, {"ab"}},
        {"abcdef", 40, 48, {"abcde", "f"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 16, 0, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        // bytes that are no character take no room and stay with their line
        {"ab\xf4\x90\x80\x80" "cd ef", 40, 0, {"ab\xf4\x90\x80\x80" "cd", "ef"}},
        {"\x80\x80\x80", 4, 0, {"\x80\x80\x80"}},
    };
    for(const Case &c : cases)
        EXPECT_EQ(wrap(c.text, c.max_width, c.tab), c.lines) << "\"" << c.text << "\" in " << c.max_width;
}

TEST_F(WrapTest, BuffersAreNeverOverrun)
{
    std::string many;
    // A width of 8 fits one letter to a line, so the text asks for 200 lines and the surplus has
    // to be dropped.
    for(int i = 0; i < 200; i++)
        many += "a ";
    std::vector<std::string> lines = wrap(many.c_str(), 8, 0);
    EXPECT_EQ(lines.size(), static_cast<size_t>(R7F_TEXT_MAX_LINES)) << "extra lines are dropped";

    std::string word(600, 'x');
    // The width sets no limit here, so the breaks come from the size of the line buffer alone, and
    // together the pieces must still hold all 600 characters.
    lines = wrap(word.c_str(), 1e9f, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size() + lines[1].size() + lines[2].size(), 600u);

    // Each of these characters takes two bytes, so a line with an odd byte count would mean that a
    // full buffer cut one in half.
    std::string accents;
    for(int i = 0; i < 200; i++)
        accents += "\xC3\xA9";
    for(const std::string &line : wrap(accents.c_str(), 1e9f, 0))
        EXPECT_EQ(line.size() % 2, 0u) << "no character is split";
}

TEST_F(WrapTest, LaterLinesAreIndentedByTheTab)
{
    ALLEGRO_BITMAP *target = al_create_bitmap(100, 40);
    ALLEGRO_STATE state;
    // The target is put back before the bitmap is destroyed, so that later drawing does not go to
    // a bitmap that is gone.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    r7f_draw_multiline_text(&font, WHITE, 2, 1, 0, 40, 10, 0, "aaa bbb");
    // Rows of text are 8 pixels high and begin at y = 1, so y < 9 is the first line. The second
    // must start at 2 + 10 = 12 or further right.
    int first_row_left = 100, second_row_left = 100;
    for(int y = 0; y < 40; y++)
        for(int x = 0; x < 100; x++)
            if(qb_pixel(target, x, y)[3])
                (y < 9 ? first_row_left : second_row_left) = std::min(y < 9 ? first_row_left : second_row_left, x);
    EXPECT_LT(first_row_left, 10);
    EXPECT_GE(second_row_left, 12);
    EXPECT_LT(second_row_left, 20);
    al_restore_state(&state);
    al_destroy_bitmap(target);
}

TEST_F(FontTest, WrappedTextIgnoresScaleAndAlignment)
{
    R7F_FONT *font = load("font.ini#Size 1.0");
    // Scale 2 and centring are passed on purpose; the picture must match lines drawn without
    // either.
    r7f_draw_scaled_multiline_text(font, WHITE, 10, 10, 0, 2.0f, 100, 5, R7F_FONT_ALIGN_CENTER,
                                   "several words wrapped here");
    std::vector<QB_RGBA> wrapped = pixels();
    clear();
    R7F_TEXT_LINE_DATA *lines = new R7F_TEXT_LINE_DATA;
    r7f_create_text_line_data(lines, font, 100, 5, "several words wrapped here");
    EXPECT_GE(lines->lines, 2);
    r7f_draw_text_lines(lines, WHITE, 10, 10, 0);
    EXPECT_TRUE(pixels() == wrapped);
    delete lines;
    r7f_destroy_font(font);
}

/* ---- on a display ------------------------------------------------------------- */

class FontDisplayTest : public QbSuiteDisplayTest<400, 100, FontTest>
{
protected:
    void SetUp() override
    {
        // The base setup asks for memory bitmaps, so the flags are cleared only after it; the
        // other way round these tests would never use the display.
        QbSuiteDisplayTest::SetUp();
        al_set_new_bitmap_flags(0);
    }
    std::vector<QB_RGBA> back_pixels(int w, int h)
    {
        std::vector<QB_RGBA> all;
        for(int y = 0; y < h; y++)
            for(int x = 0; x < w; x++)
                all.push_back(qb_pixel(al_get_backbuffer(display), x, y));
        return all;
    }
};

TEST_F(FontDisplayTest, AWhenUsedFontFirstDrawnInsideADrawingLeavesThatDrawingAsItWas)
{
    R7F_FONT *direct = load("font.ini#Outline");
    // Its sheet is made in the middle of the first draw below, when target, blender, transform and
    // hold are already set for the picture.
    R7F_FONT *later = r7f_load_font_when_used(path("font.ini#Outline").c_str(), SIZE);
    ALLEGRO_BITMAP *picture = al_create_bitmap(200, 80);
    ASSERT_NE(picture, nullptr);
    std::vector<QB_RGBA> drawn[2];
    int index = 0;
    for(R7F_FONT *font : {direct, later})
    {
        al_set_target_bitmap(picture);
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        // ONE and ZERO overwrite instead of blending. This differs from the usual setting, so code
        // that merely put the usual blender back would be noticed, as would a lost shift by 3, 2.
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
        ALLEGRO_TRANSFORM shifted;
        al_build_transform(&shifted, 3.0f, 2.0f, 1.0f, 1.0f, 0.0f);
        al_use_transform(&shifted);
        // Making a sheet needs targets of its own, which cannot be switched under a held drawing,
        // so the hold has to be let go and taken up again without the caller noticing.
        al_hold_bitmap_drawing(true);
        r7f_draw_text(font, WHITE, 10, 10, 0, 0, "Quorblex");
        EXPECT_TRUE(al_is_bitmap_drawing_held());
        EXPECT_EQ(al_get_target_bitmap(), picture);
        int op, source, destination;
        al_get_blender(&op, &source, &destination);
        EXPECT_EQ(source, ALLEGRO_ONE);
        EXPECT_EQ(destination, ALLEGRO_ZERO);
        EXPECT_EQ(al_get_current_transform()->m[3][0], 3.0f);
        // The second text is drawn with whatever state the first use left, so a state that only
        // looks right to the queries above would still spoil the picture.
        r7f_draw_text(font, WHITE, 10, 50, 0, 0, "Quorblex");
        al_hold_bitmap_drawing(false);
        al_identity_transform(&shifted);
        al_use_transform(&shifted);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
        for(int y = 0; y < 80; y++)
            for(int x = 0; x < 200; x++)
                drawn[index].push_back(qb_pixel(picture, x, y));
        index++;
    }
    EXPECT_TRUE(drawn[0] == drawn[1]) << "the first use draws as a font made before";
    // Two blank pictures would be equal as well, so some ink is required.
    EXPECT_GT(std::count_if(drawn[0].begin(), drawn[0].end(), [](const QB_RGBA &p) { return p[3] > 0; }), 100);
    al_destroy_bitmap(picture);
    r7f_destroy_font(later);
    r7f_destroy_font(direct);
}

TEST_F(FontDisplayTest, TextKeepsACallersDrawingHold)
{
    R7F_FONT *sheet_font = load("font.ini#Size 1.0");
    R7F_FONT *ttf = load("sans.ttf");
    for(R7F_FONT *font : {sheet_font, ttf})
    {
        al_set_target_backbuffer(display);
        // Both sides matter: without a caller's hold none may be left behind, and with one the
        // functions must not release it when they finish their own batch.
        r7f_draw_text(font, WHITE, 10, 10, 0, 0, "Hold");
        r7f_draw_multiline_text(font, WHITE, 10, 10, 0, 30, 0, 0, "Hold it");
        EXPECT_FALSE(al_is_bitmap_drawing_held());
        al_hold_bitmap_drawing(true);
        r7f_draw_text(font, WHITE, 10, 10, 0, 0, "Hold");
        r7f_draw_multiline_text(font, WHITE, 10, 10, 0, 30, 0, 0, "Hold it");
        EXPECT_TRUE(al_is_bitmap_drawing_held());
        al_hold_bitmap_drawing(false);
    }
    r7f_destroy_font(sheet_font);
    r7f_destroy_font(ttf);
}

TEST_F(FontDisplayTest, ThreadedSheetIsConvertedAndDrawsLikeADirectOne)
{
    R7F_FONT *direct = load("font.ini#Outline");
    R7F_FONT *threaded = load("font.ini#Outline", SIZE, true);
    qb_poll_until(qb_test_seconds(10), [&] { return r7f_object_ready(threaded->loader); }, 1);
    ASSERT_TRUE(r7f_update_font(threaded));
    // The worker has no display and can only make a memory bitmap; the update has to turn it into
    // a display bitmap, or each draw would take the slow software path.
    EXPECT_FALSE(al_get_bitmap_flags(sheet(threaded)->sheet) & ALLEGRO_MEMORY_BITMAP);
    /* The worker renders in memory, the main thread on the display: the same
       glyphs, though not bit for bit. */
    Box boxes[2];
    int index = 0;
    for(R7F_FONT *font : {direct, threaded})
    {
        al_set_target_backbuffer(display);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        r7f_draw_text(font, WHITE, 10, 10, 0, 0, "Quorblex");
        Box box = {100000, 100000, -1, -1};
        for(int y = 0; y < 60; y++)
            for(int x = 0; x < 200; x++)
                if(qb_pixel(al_get_backbuffer(display), x, y)[0] > 100)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
        boxes[index++] = box;
    }
    // Without this, two draws that left nothing would have equal boxes and pass.
    EXPECT_GT(boxes[0][2] - boxes[0][0], 50);
    for(int i = 0; i < 4; i++)
        EXPECT_NEAR(boxes[0][i], boxes[1][i], 2) << i;
    r7f_destroy_font(direct);
    r7f_destroy_font(threaded);
}

// Like every image the resource manager tracks, font images are made without
// preserved textures: the manager, not the driver, remakes them after a display loss.
TEST_F(FontDisplayTest, FontImagesAreLeftToTheResourceManager)
{
    struct Case
    {
        const char *name;
        bool threaded;
    };
    for(const Case &c : {Case{"font.ini#Size 1.0", false}, Case{"font.ini#Size 1.0", true}, Case{"sans.ttf", false},
                         Case{"sans.ttf", true}})
    {
        SCOPED_TRACE(std::string(c.name) + (c.threaded ? ", threaded" : ""));
        R7F_FONT *font = load(c.name, SIZE, c.threaded);
        ASSERT_NE(font, nullptr);
        // For a direct load the condition is true at once, so both kinds go through the same
        // steps.
        qb_poll_until(qb_test_seconds(10), [&] { return !c.threaded || r7f_object_ready(font->loader); }, 1);
        ASSERT_TRUE(r7f_update_font(font));
        al_set_target_backbuffer(display);
        r7f_draw_text(font, WHITE, 10, 10, 0, 0, "Q"); // the library font makes its glyph page now
        ALLEGRO_BITMAP *image = nullptr;
        ALLEGRO_GLYPH glyph = {};
        // A sheet font owns its image, but a library font keeps its own pages, which can be
        // reached only through the bitmap of a glyph it has already drawn.
        if(font->engine == R7F_FONT_ENGINE_R7F)
            image = sheet(font)->sheet;
        else if(al_get_glyph(static_cast<ALLEGRO_FONT *>(font->data), -1, 'Q', &glyph))
            image = glyph.bitmap;
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(al_get_bitmap_flags(image) & ALLEGRO_MEMORY_BITMAP);
        EXPECT_TRUE(al_get_bitmap_flags(image) & ALLEGRO_NO_PRESERVE_TEXTURE);
        r7f_destroy_font(font);
    }
}

/* The sheet's pixels as RGBA bytes, row by row. */
static std::vector<uint8_t> sheet_bytes(ALLEGRO_BITMAP *sheet)
{
    int side = al_get_bitmap_width(sheet), height = al_get_bitmap_height(sheet);
    std::vector<uint8_t> bytes(static_cast<size_t>(side) * height * 4);
    // On a little-endian machine this format lies in memory as R, G, B, A, so offset 3 of each
    // pixel is its alpha.
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(sheet, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    // An empty result stands for a failed lock.
    if(!region)
        return {};
    // Rows are copied one by one because the pitch may exceed the row's own bytes and may even be
    // negative.
    for(int y = 0; y < height; y++)
        memcpy(&bytes[static_cast<size_t>(y) * side * 4], static_cast<uint8_t *>(region->data) + y * region->pitch,
               static_cast<size_t>(side) * 4);
    al_unlock_bitmap(sheet);
    return bytes;
}

/* A glyph edge: a pixel of the reference whose neighbourhood holds both
   uncovered and covered pixels. */
static bool at_glyph_edge(const std::vector<uint8_t> &bytes, int side, int x, int y)
{
    // Partly covered pixels count as neither, so an edge needs a fully clear and a fully opaque
    // pixel within the same 3 x 3 square. Neighbours outside the sheet are skipped.
    bool empty = false, covered = false;
    for(int dy = -1; dy <= 1; dy++)
        for(int dx = -1; dx <= 1; dx++)
        {
            int nx = x + dx, ny = y + dy;
            if(nx < 0 || ny < 0 || nx >= side || ny >= side)
                continue;
            uint8_t alpha = bytes[(static_cast<size_t>(ny) * side + nx) * 4 + 3];
            empty = empty || alpha == 0;
            covered = covered || alpha == 255;
        }
    return empty && covered;
}

TEST_F(FontDisplayTest, BatchedSheetsMatchTheCellByCellOnes)
{
    /* The game's font at its sizes, plain and outlined (a whole and a fractional
       outline width), at resource scales 1 and 2, with the game's filtering. */
    struct Case
    {
        int size;
        float multiplier, outline;
    };
    const Case cases[] = {{24, 1, 0}, {24, 2, 0}, {24, 1, 1.5f}, {24, 2, 1.5f}, {14, 1, 1.3f}};
    std::string source = qb_build_dir() + "/data/fonts/Quicksand-Bold.ttf";
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " x" << c.multiplier << " outline " << c.outline);
        ALLEGRO_COLOR outline_color = al_map_rgb(0, 0, 0);
        // The reference draws each cell by itself with the same inputs; the batched generator has
        // to arrive at the same layout and nearly the same pixels.
        R7F_SHEET_FONT *reference =
            _r7f_generate_font_per_cell(source.c_str(), c.size, c.multiplier, c.outline, outline_color);
        R7F_SHEET_FONT *batched = generate_font(source.c_str(), c.size, c.multiplier, c.outline, outline_color);
        ASSERT_TRUE(reference && batched);
        int side = al_get_bitmap_width(reference->sheet);
        ASSERT_EQ(al_get_bitmap_width(batched->sheet), side);
        int height = al_get_bitmap_height(batched->sheet);
        ASSERT_LE(height, side);
        for(int j = 0; j < R7F_SHEET_GLYPHS; j++)
        {
            const R7F_SHEET_GLYPH &a = reference->glyph[j], &b = batched->glyph[j];
            // The pixels are compared at equal coordinates, which means something only when every
            // cell lies in the same place.
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height) << j;
            ASSERT_NE(b.bitmap, nullptr);
        }
        std::vector<uint8_t> want = sheet_bytes(reference->sheet), got = sheet_bytes(batched->sheet);
        ASSERT_EQ(got.size(), static_cast<size_t>(side) * height * 4);
        // The batched sheet may be shorter than the square reference. Rows below its end have
        // nothing to compare with and only need to be free of ink in the reference.
        int differing = 0, off_edge = 0, inked = 0, inked_below = 0;
        for(int y = 0; y < side; y++)
            for(int x = 0; x < side; x++)
            {
                size_t at = (static_cast<size_t>(y) * side + x) * 4;
                inked += want[at + 3] > 0;
                if(y >= height)
                {
                    inked_below += want[at + 3] > 0;
                    continue;
                }
                bool differs = false;
                // A difference of one level per channel is taken as rounding; anything larger
                // counts, and is allowed only at glyph edges.
                for(int k = 0; k < 4; k++)
                    differs = differs || std::abs(want[at + k] - got[at + k]) > 1;
                differing += differs;
                off_edge += differs && !at_glyph_edge(want, side, x, y);
            }
        EXPECT_GT(inked, side * side / 50) << "the sheet holds glyphs";
        EXPECT_EQ(off_edge, 0);
        EXPECT_EQ(inked_below, 0) << "the batched sheet ends above ink of the reference";
        // Even edge differences must stay rare: on a sheet of 1024 x 1024 fewer than 1048 pixels.
        EXPECT_LT(differing, side * side / 1000);
        if(c.outline > 0)
        {
            /* the outline is there: black covered pixels around the white glyphs */
            int black = 0;
            for(size_t at = 0; at < got.size(); at += 4)
                black += got[at + 3] == 255 && got[at] < 16;
            EXPECT_GT(black, inked / 10);
        }
        font_engine[R7F_FONT_ENGINE_R7F].destroy_font(reference);
        font_engine[R7F_FONT_ENGINE_R7F].destroy_font(batched);
    }
}

/* The sheet font again on a square sheet of the same side holding the same
   pixels, its cells sub-bitmaps of that square: the sheet as laid out. */
static R7F_SHEET_FONT *square_twin(const R7F_SHEET_FONT *font)
{
    int side = al_get_bitmap_width(font->sheet), height = al_get_bitmap_height(font->sheet);
    // The copy takes over all pointers, and the sheet and the cells are then replaced by the
    // twin's own. Whatever else it points to still belongs to the original, so the twin must be
    // destroyed before the original.
    R7F_SHEET_FONT *twin = new R7F_SHEET_FONT(*font);
    twin->sheet = al_create_bitmap(side, side);
    al_set_target_bitmap(twin->sheet);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // Copies the premultiplied pixels as they are; the usual blender is set again right after the
    // draw.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_draw_bitmap(font->sheet, 0, 0, 0);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    for(R7F_SHEET_GLYPH &cell : twin->glyph)
        cell.bitmap = al_create_sub_bitmap(twin->sheet, cell.x, cell.y, cell.width, cell.height);
    std::vector<uint8_t> copied = sheet_bytes(twin->sheet);
    // Only the rows that the original has are compared; the square's remaining rows were cleared
    // above.
    copied.resize(static_cast<size_t>(side) * height * 4);
    EXPECT_TRUE(copied == sheet_bytes(font->sheet)) << "the square holds the same pixels";
    return twin;
}

static void destroy_twin(R7F_SHEET_FONT *twin)
{
    // The cells are sub-bitmaps of the sheet, so they go before it. Nothing shared with the
    // original is freed here.
    for(R7F_SHEET_GLYPH &cell : twin->glyph)
        al_destroy_bitmap(cell.bitmap);
    al_destroy_bitmap(twin->sheet);
    delete twin;
}

TEST_F(FontDisplayTest, SheetEndingBelowItsLastRowDrawsTextLikeTheSquareSheet)
{
    /* Text at its own size, enlarged, shrunk and at fractional positions, so that
       filtering reads the cells' edges and the clear rows below the last row. */
    struct Case
    {
        int size;
        float multiplier, outline;
    };
    const Case cases[] = {{24, 1, 0}, {24, 2, 1.5f}, {40, 2, 0}};
    std::string source = qb_build_dir() + "/data/fonts/Quicksand-Bold.ttf";
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    std::string text;
    // Starts at 1 because a zero byte would end the C string early.
    for(int c = 1; c < R7F_SHEET_GLYPHS; c++)
        text += static_cast<char>(c);
    ALLEGRO_BITMAP *canvas = al_create_bitmap(400, 100);
    ASSERT_NE(canvas, nullptr);
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " x" << c.multiplier << " outline " << c.outline);
        R7F_SHEET_FONT *font = generate_font(source.c_str(), c.size, c.multiplier, c.outline, r7f_color_black);
        ASSERT_NE(font, nullptr);
        EXPECT_LT(al_get_bitmap_height(font->sheet), al_get_bitmap_width(font->sheet)) << "the sheet is trimmed";
        R7F_SHEET_FONT *twin = square_twin(font);
        std::vector<uint8_t> drawn[2];
        for(int k = 0; k < 2; k++)
        {
            al_set_target_bitmap(canvas);
            ALLEGRO_TRANSFORM identity;
            al_identity_transform(&identity);
            al_use_transform(&identity);
            al_clear_to_color(al_map_rgba(0, 0, 0, 0));
            const R7F_SHEET_FONT *which = k == 0 ? font : twin;
            for(int row = 0; row * 8 < static_cast<int>(text.size()); row++)
            {
                std::string part = text.substr(static_cast<size_t>(row) * 8, 8);
                float scale = row % 3 == 0 ? 1.0f : row % 3 == 1 ? 1.7f : 0.45f;
                font_engine[R7F_FONT_ENGINE_R7F].draw_text(which, WHITE, 3.3f + (row % 4) * 97.0f,
                                                           0.6f + (row / 4) * 12.0f, 0, scale, 0, part.c_str());
            }
            drawn[k] = sheet_bytes(canvas);
        }
        size_t inked = 0;
        for(size_t at = 3; at < drawn[1].size(); at += 4)
            inked += drawn[1][at] > 0;
        // The divisor counts bytes: 160000 / 40 asks for 4000 inked pixels, a tenth of the canvas.
        EXPECT_GT(inked, drawn[1].size() / 40) << "text was drawn";
        EXPECT_TRUE(drawn[0] == drawn[1]);
        destroy_twin(twin);
        font_engine[R7F_FONT_ENGINE_R7F].destroy_font(font);
    }
    al_destroy_bitmap(canvas);
}

/* Two cells of premultiplied noise, ink up to their edges, on a sheet of the
   game's filtering: one sheet font holding them. */
static R7F_SHEET_FONT *noise_cells(unsigned seed)
{
    // Zeroed memory leaves the other cells with zero width. It comes from calloc, so the test
    // releases it with free rather than through the engine.
    R7F_SHEET_FONT *font = static_cast<R7F_SHEET_FONT *>(calloc(1, sizeof(R7F_SHEET_FONT)));
    font->sheet = al_create_bitmap(32, 14);
    // The cells cover columns 1 to 13 and 16 to 29, which leaves two clear columns between them
    // and a clear border around both for an outline to grow into.
    font->glyph[0] = {nullptr, 1, 1, 13, 11};
    font->glyph[1] = {nullptr, 16, 2, 14, 10};
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(font->sheet, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_WRITEONLY);
    for(int y = 0; y < 14; y++)
        for(int x = 0; x < 32; x++)
        {
            uint8_t *at = static_cast<uint8_t *>(region->data) + y * region->pitch + x * 4;
            bool inside = false;
            for(int j = 0; j < 2; j++)
            {
                const R7F_SHEET_GLYPH &c = font->glyph[j];
                inside = inside || (x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height);
            }
            // A fixed recurrence makes the noise repeatable, so the same seed gives the two
            // identical sheets that the comparison starts from.
            seed = seed * 1103515245u + 12345u;
            // The top four bits let 10 values out of 16 through, so roughly five pixels in eight
            // get a random alpha and the rest are clear. Ink and gaps thus meet everywhere, also
            // along the cell borders.
            int alpha = inside && (seed >> 28) > 5 ? static_cast<int>(seed >> 8) % 256 : 0;
            // Taking the remainder by alpha + 1 keeps each colour at or below its alpha, as
            // premultiplied pixels require.
            for(int k = 0; k < 3; k++)
                at[k] = static_cast<uint8_t>(alpha ? (seed >> (k * 5)) % (alpha + 1) : 0);
            at[3] = static_cast<uint8_t>(alpha);
        }
    al_unlock_bitmap(font->sheet);
    return font;
}

TEST_F(FontDisplayTest, ComputedOutlinePassesMatchTheDrawnOnes)
{
    /* Whole passes copy texels; fractional ones sample between texels, also at
       the cells' edges and across the tie of a half-pixel shift. */
    struct Case
    {
        int passes;
        float fraction;
    };
    // A width is split into whole passes and a remainder: 1.5 is one pass and 0.5. The list has
    // whole passes alone, fractions alone and both together.
    const Case cases[] = {{1, 0}, {3, 0}, {0, 0.5f}, {1, 0.5f}, {1, 0.3f}, {0, 0.75f}};
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    for(const Case &c : cases)
        for(unsigned seed : {1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message() << c.passes << " passes + " << c.fraction << ", seed " << seed);
            R7F_SHEET_FONT *fonts[2] = {noise_cells(seed), noise_cells(seed)};
            // The last argument chooses the way: false grows the outline by drawing, true computes
            // it. Both work in place on equal sheets.
            ASSERT_TRUE(_r7f_grow_sheet_outline(fonts[0], c.passes, c.fraction, false));
            ASSERT_TRUE(_r7f_grow_sheet_outline(fonts[1], c.passes, c.fraction, true));
            std::vector<uint8_t> drawn = sheet_bytes(fonts[0]->sheet), computed = sheet_bytes(fonts[1]->sheet);
            ASSERT_EQ(drawn.size(), computed.size());
            int worst = 0, off = 0;
            for(size_t at = 0; at < drawn.size(); at++)
            {
                int diff = std::abs(drawn[at] - computed[at]);
                worst = std::max(worst, diff);
                off += diff > 0;
            }
            // Sampling between texels may round differently, so each byte may be off by one level
            // but no more.
            EXPECT_LE(worst, 1) << off << " bytes differ";
            for(R7F_SHEET_FONT *font : fonts)
            {
                al_destroy_bitmap(font->sheet);
                free(font);
            }
        }
}

TEST_F(FontTest, SheetsMeasureTextAsTheirSourceDoes)
{
    /* the game's font kerns no pair, so its sheets measure from their advances;
       a kerning font leaves measuring to the library */
    struct Case
    {
        std::string source;
        bool advances_known;
    };
    const Case cases[] = {{qb_build_dir() + "/data/fonts/Quicksand-Bold.ttf", true}, {path("sans.ttf"), false}};
    std::string latin1;
    // Every printable Latin-1 code is encoded as UTF-8. The buffer is zeroed anew each time, so
    // the one or two bytes written are always terminated.
    for(int c = 32; c < 256; c++)
    {
        char text[5] = {};
        al_utf8_encode(text, c);
        latin1 += text;
    }
    /* each text and what the library is given of it: bytes that are no character
       are left out, where the library's own walk would stop at them or never end */
    const std::pair<std::string, std::string> texts[] = {
        {"", ""}, {"Hello World", "Hello World"}, {"QUORBLEX 1234", "QUORBLEX 1234"},
        {"AVATAR Wa To", "AVATAR Wa To"}, {"a\nb\tc", "a\nb\tc"}, {latin1, latin1},
        {"ab\xff" "cd", "abcd"}, {"x\xe2\x82\xacy", "x\xe2\x82\xacy"}, {"\xc3", ""},
        {"W\xf4\x90\x80\x80" "A", "WA"}, {"W\xed\xa0\x80\xe2\x82\xac", "W\xe2\x82\xac"}};
    for(const Case &c : cases)
    {
        /* the second, outlined sheet of a batch renders from the first one's source */
        r7f_begin_font_batch();
        R7F_SHEET_FONT *fonts[] = {generate_font(c.source.c_str(), 24, 1, 0, r7f_color_black),
                                   generate_font(c.source.c_str(), 24, 1, 1.5f, r7f_color_black)};
        r7f_end_font_batch();
        // With a multiplier of 1 the sheets render from size 24 as well, so the two widths must
        // agree exactly, with no scale in between.
        ALLEGRO_FONT *library = al_load_ttf_font(c.source.c_str(), 24, 0);
        ASSERT_TRUE(fonts[0] && fonts[1] && library) << c.source;
        for(R7F_SHEET_FONT *font : fonts)
        {
            EXPECT_TRUE(font->bordered_glyphs) << c.source;
            EXPECT_EQ(font->advances_known, c.advances_known) << c.source;
            // The sheet is given the raw text and the library the cleaned one; for text without
            // invalid bytes the two are the same.
            for(const auto &[text, measured] : texts)
                EXPECT_EQ(_r7f_source_text_width(font, text.c_str()), al_get_text_width(library, measured.c_str()))
                    << c.source << ": \"" << text << "\"";
            font_engine[R7F_FONT_ENGINE_R7F].destroy_font(font);
        }
        al_destroy_font(library);
    }
}

TEST_F(FontTest, SheetsOfOneSourceInABatchReadOneCopyOfItsFile)
{
    std::string source = qb_build_dir() + "/data/fonts/Quicksand-Bold.ttf";
    ALLEGRO_FONT *library = al_load_ttf_font(source.c_str(), 14, 0);
    ASSERT_NE(library, nullptr);
    // Made outside the batch, so it has to read its own copy of the file; this is what the shared
    // pointers below are set against.
    R7F_SHEET_FONT *alone = generate_font(source.c_str(), 24, 1, 0, r7f_color_black);
    r7f_begin_font_batch();
    R7F_SHEET_FONT *fonts[] = {generate_font(source.c_str(), 24, 1, 0, r7f_color_black),
                               generate_font(source.c_str(), 24, 1, 1.5f, r7f_color_black),
                               generate_font(source.c_str(), 14, 1, 0, r7f_color_black)};
    r7f_end_font_batch();
    ASSERT_TRUE(alone && fonts[0] && fonts[1] && fonts[2]);
    EXPECT_NE(alone->source_bytes, fonts[0]->source_bytes);
    // Sharing depends on the file and not on the size, so the font at size 14 uses the same bytes
    // as the two at 24.
    EXPECT_EQ(fonts[1]->source_bytes, fonts[0]->source_bytes);
    EXPECT_EQ(fonts[2]->source_bytes, fonts[0]->source_bytes);
    // The batch is over and two of its three fonts are gone, yet the last one still reads from the
    // shared bytes. They must live until their last user is destroyed.
    font_engine[R7F_FONT_ENGINE_R7F].destroy_font(fonts[0]);
    font_engine[R7F_FONT_ENGINE_R7F].destroy_font(fonts[1]);
    /* a character without a cell is measured by the library, from the file's bytes */
    const char *text = "x\xe2\x82\xacy";
    EXPECT_EQ(_r7f_source_text_width(fonts[2], text), al_get_text_width(library, text));
    font_engine[R7F_FONT_ENGINE_R7F].destroy_font(fonts[2]);
    font_engine[R7F_FONT_ENGINE_R7F].destroy_font(alone);
    al_destroy_font(library);
}

TEST(FontKerningTest, KerningTablesAreFoundInTheTableDirectory)
{
    /* a table directory: version, table count, three words, then 16-byte records */
    auto directory = [](std::vector<std::string> tags) {
        // The number of tables sits in the low byte at offset 5 of a 12-byte header. Each record
        // is a four-letter tag and 12 bytes left at zero, since only the tags matter here.
        std::vector<uint8_t> bytes = {0, 1, 0, 0, 0, static_cast<uint8_t>(tags.size()), 0, 0, 0, 0, 0, 0};
        for(const std::string &tag : tags)
        {
            bytes.insert(bytes.end(), tag.begin(), tag.end());
            bytes.insert(bytes.end(), 12, 0);
        }
        return bytes;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool kerns;
    };
    std::vector<uint8_t> cut = directory({"cmap", "kern"});
    // Two tables make 12 + 32 = 44 bytes; one less leaves the last record incomplete.
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> collection = directory({"cmap"});
    // This tag marks a collection of fonts, whose header is not a table directory, so the records
    // after it prove nothing.
    memcpy(collection.data(), "ttcf", 4);
    // Only a complete directory without a "kern" entry gives false, even when it lists no tables.
    // Short, cut or foreign data counts as kerning, because then measuring is left to the library,
    // which is right either way.
    const Case cases[] = {{directory({"cmap", "glyf", "head"}), false}, {directory({"cmap", "kern", "glyf"}), true},
                          {directory({}), false},                       {cut, true},
                          {collection, true},                           {{0, 1, 0}, true}};
    for(const Case &c : cases)
        EXPECT_EQ(_r7f_truetype_kerns(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), c.kerns)
            << c.bytes.size() << " bytes";
    EXPECT_TRUE(_r7f_truetype_kerns(nullptr, 0));
}

/* Sheets made in a batch, one after another from the same source, are the sheets
   made alone, pixel for pixel: where the size matches the last one's (the outlined
   twin of a plain sheet, at a whole and a fractional outline offset) and where it
   does not. After the batch nothing of it is left to reuse. */
TEST_F(FontDisplayTest, SheetsInABatchAreTheSheetsMadeAlone)
{
    struct Step
    {
        int size;
        float multiplier, outline;
    };
    // The second step can reuse the first one's source at 24, the third cannot because its size is
    // 14, and the next three share a source at 48. The plain sheet at the end shows that outlining
    // did not alter the source it was given.
    const Step steps[] = {{24, 1, 0}, {24, 1, 1.5f}, {14, 1, 1.5f}, {24, 2, 0}, {24, 2, 1.5f}, {24, 2, 0}};
    std::string source = qb_build_dir() + "/data/fonts/Quicksand-Bold.ttf";
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    ALLEGRO_COLOR outline_color = al_map_rgb(0, 0, 0);
    std::vector<std::vector<uint8_t>> alone;
    std::vector<float> alone_width;
    // The baselines are made outside any batch, so nothing carries over from one to the next.
    for(const Step &step : steps)
    {
        R7F_SHEET_FONT *font = generate_font(source.c_str(), step.size, step.multiplier, step.outline, outline_color);
        ASSERT_NE(font, nullptr);
        alone.push_back(sheet_bytes(font->sheet));
        alone_width.push_back(old_get_text_width(font, "Quorblex"));
        font_engine[R7F_FONT_ENGINE_R7F].destroy_font(font);
    }
    r7f_begin_font_batch();
    for(size_t i = 0; i < std::size(steps); i++)
    {
        const Step &step = steps[i];
        SCOPED_TRACE(testing::Message() << "size " << step.size << " x" << step.multiplier << " outline "
                                        << step.outline);
        R7F_SHEET_FONT *font = generate_font(source.c_str(), step.size, step.multiplier, step.outline, outline_color);
        ASSERT_NE(font, nullptr);
        // Exact equality is asked for here, without the one-level tolerance used between different
        // ways of drawing: reuse must change nothing.
        EXPECT_TRUE(sheet_bytes(font->sheet) == alone[i]);
        EXPECT_EQ(old_get_text_width(font, "Quorblex"), alone_width[i]);
        font_engine[R7F_FONT_ENGINE_R7F].destroy_font(font);
    }
    r7f_end_font_batch();
    // The same settings as step 4, made once the batch has let go of its source, so it has to load
    // everything again and still match.
    R7F_SHEET_FONT *after = generate_font(source.c_str(), 24, 2, 1.5f, outline_color);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(sheet_bytes(after->sheet) == alone[4]);
    font_engine[R7F_FONT_ENGINE_R7F].destroy_font(after);
}
