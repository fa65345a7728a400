// Name entry fed through the framework's typed-character buffer, word wrapping with
// a fixed-advance measure, shadowed text and the text box drawn with a recording
// font engine, and the text box's frame on a memory bitmap.
#include "game/instance.h"
#include "game/text.h"
#include "game/title.h"
#include "modules/nine_patch.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/keyboard.h"
#include "r7f/keyboard_internal.h"
#include "support/test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Runs during static initialisation, before the first test starts, and the tests that need Allegro
// assert on the result. The null second argument means that no automatic uninstall is registered
// for process exit.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr);

// Held as a std::string so the tests can append it to the expected text and cut it off again by
// its byte length.
const std::string cursor = QB_TEXT_ENTRY_CURSOR;

/* ---- name entry ------------------------------------------------------------- */

class TextEntryTest : public ::testing::Test
{
protected:
    QB_INSTANCE *instance = nullptr;
    QB_TEXT_ENTRY *entry = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        // The typed-character buffer is state shared by the whole process, so each test sets it up
        // afresh here and gives it up in TearDown. A character left behind by one test would
        // otherwise be read by the next.
        ASSERT_TRUE(_r7f_initialize_keyboard_state());
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->profile = qb_create_profile();
        ASSERT_NE(instance->profile, nullptr);
        // A known name to start from: a test that ends an entry can tell a replaced name from one
        // that was kept.
        strcpy(instance->profile->name, "OLD");
        entry = qb_create_text_entry_data();
        ASSERT_NE(entry, nullptr);
        instance->text_entry = entry;
    }

    void TearDown() override
    {
        // The fixture destroys the entry itself, although the instance also points to it through
        // text_entry.
        qb_destroy_text_entry_data(entry);
        qb_title_exit(instance); // the profile menu that confirming a name builds
        // The profile is reached through the instance, so it has to go while the instance still
        // exists.
        qb_destroy_profile(instance->profile);
        qb_destroy_instance(instance);
        _r7f_uninitialize_keyboard();
    }

    /* one tick per typed character, as the title logic feeds it */
    void type(const std::vector<int> &keys)
    {
        // An active entry takes one character per call, so pairing each put with one qb_enter_text
        // leaves the buffer empty afterwards. With an idle entry the characters would stay in the
        // buffer.
        for(int key : keys)
        {
            r7f_put_char(key);
            qb_enter_text(entry, instance);
        }
    }
};

// Upper-case letters from A on, starting again at A after 26. letters(19) ends in S, the one
// letter that an entry of 18 characters has to refuse.
std::vector<int> letters(int n)
{
    std::vector<int> keys;
    for(int i = 0; i < n; i++)
        keys.push_back('A' + i % 26);
    return keys;
}

// Even an empty, idle entry shows the cursor in its edit string, while length counts none of it.
// The last call checks that destroying a null entry is harmless.
TEST_F(TextEntryTest, CreatedEntryIsIdleWithTheCursorAlone)
{
    EXPECT_EQ(std::string(al_cstr(entry->edit_string)), cursor);
    EXPECT_EQ(entry->length, 0);
    EXPECT_EQ(entry->active, 0);
    qb_destroy_text_entry_data(nullptr);
}

// The expected text is written without the cursor, which the loop adds where it belongs. The
// length is in characters, so it can be smaller than the byte size of typed.
struct TypingCase
{
    const char *name;
    const char *initial;
    std::vector<int> keys;
    std::string typed;
    int length;
};

TEST_F(TextEntryTest, KeySequences)
{
    // The three samples take 3, 2 and 4 bytes in UTF-8, which covers each multi-byte length. They
    // are the encoded forms of the key codes 0x20AC, 0xE9 and 0x1F600 used below.
    const std::string euro = "\xE2\x82\xAC", e_acute = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";
    // Eighteen of these are 54 bytes but 18 characters, so a limit that counted bytes would cut
    // the text too early.
    std::string eighteen_euros;
    for(int i = 0; i < 18; i++)
        eighteen_euros += euro;
    // The 17-letter initial text has room for one more, so x is taken while y and z are dropped.
    // In the last case the four bytes do not form a valid character and count as four: backspace
    // takes one and B brings the count back to 4. Its literal is split before the B because B is a
    // hex digit and would otherwise be read as part of the \x80 escape.
    const TypingCase cases[] = {
        {"initial text alone", "ABCDE", {}, "ABCDE", 5},
        {"typing appends", "AB", {'c', 'D'}, "ABcD", 4},
        {"nineteenth letter is ignored", "", letters(19), "ABCDEFGHIJKLMNOPQR", 18},
        {"past the capacity from an initial text", "ABCDEFGHIJKLMNOPQ", {'x', 'y', 'z'}, "ABCDEFGHIJKLMNOPQx", 18},
        {"backspace removes the last letter", "ABC", {8, 'D'}, "ABD", 3},
        {"delete does the same", "ABC", {127, 127}, "A", 1},
        {"backspace at the start does nothing", "", {8, 8, 'A'}, "A", 1},
        {"multi-byte initial then backspace", "Zo\xC3\xAB", {8}, "Zo", 2},
        {"whole characters are inserted", "", {0xE9, 0x20AC, 0x1F600}, e_acute + euro + smile, 3},
        {"the capacity counts characters", "", std::vector<int>(19, 0x20AC), eighteen_euros, 18},
        {"backspace removes a whole character", "A", {0x1F600, 8, 'B'}, "AB", 2},
        {"control characters are ignored", "A", {1, 9, 10, 27, 0x85, 0x9F, 'B'}, "AB", 2},
        {"surrogates are ignored", "A", {0xD800, 0xDFFF, 'B'}, "AB", 2},
        {"spaces and backslashes are text", "", {' ', '\\', 'x'}, " \\x", 3},
        // a stored name may hold bytes that are no character: each counts as one
        {"stray bytes in the initial text", "A\x80\x80", {8}, "A\x80", 2},
        {"a code point above U+10FFFF in the initial text", "\xF4\x90\x80\x80", {8, 'B'}, "\xF4\x90\x80" "B", 4},
    };
    for(const TypingCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Begin does nothing on an entry that is still active, so ending first makes sure each
        // case really starts from its own initial text.
        qb_end_text_entry(entry);
        qb_begin_text_entry(entry, c.initial);
        type(c.keys);
        // While the entry is active both text and edit_string end in the cursor. Ending it must
        // strip the cursor from text, or it would become part of the stored name.
        EXPECT_EQ(entry->active, 1);
        EXPECT_EQ(entry->length, c.length);
        EXPECT_EQ(std::string(entry->text), c.typed + cursor);
        EXPECT_EQ(std::string(al_cstr(entry->edit_string)), c.typed + cursor);
        qb_end_text_entry(entry);
        EXPECT_EQ(entry->active, 0);
        EXPECT_EQ(std::string(entry->text), c.typed);
    }
}

// Three characters wait in the buffer, and each call takes the oldest one. After the first call
// the text is A plus the cursor, and two more calls bring in B and C.
TEST_F(TextEntryTest, CharactersTypedInOneTickArriveInTypingOrder)
{
    qb_begin_text_entry(entry, "");
    r7f_put_char('A');
    r7f_put_char('B');
    r7f_put_char('C');
    qb_enter_text(entry, instance);
    EXPECT_EQ(std::string(entry->text), "A" + cursor);
    qb_enter_text(entry, instance);
    qb_enter_text(entry, instance);
    EXPECT_EQ(std::string(entry->text), "ABC" + cursor);
}

// The X is typed before the entry begins and must not leak into the name, so the following tick
// finds nothing to add. The second begin, with ZZ, must leave the running entry's ABC and its
// length of 3 alone.
TEST_F(TextEntryTest, BeginClearsTypedCharactersAndIgnoresASecondBegin)
{
    r7f_put_char('X');
    qb_begin_text_entry(entry, "AB");
    qb_enter_text(entry, instance);
    EXPECT_EQ(std::string(entry->text), "AB" + cursor);
    type({'C'});
    qb_begin_text_entry(entry, "ZZ");
    EXPECT_EQ(std::string(entry->text), "ABC" + cursor);
    EXPECT_EQ(entry->length, 3);
}

// An idle entry must leave the character in the buffer as well as ignore it, so another reader can
// still get it. The last check proves that it was not consumed.
TEST_F(TextEntryTest, IdleEntryTakesNothing)
{
    r7f_put_char('A');
    qb_enter_text(entry, instance);
    EXPECT_EQ(entry->length, 0);
    EXPECT_TRUE(r7f_char_in_buffer());
}

TEST_F(TextEntryTest, LongInitialNameIsCutAtACharacterBoundary)
{
    // 150 two-byte characters make 300 bytes. The checks below work from the size that was
    // actually kept, so they do not depend on the exact value of QB_TEXT_ENTRY_SIZE.
    std::string name;
    for(int i = 0; i < 150; i++)
        name += "\xC3\xA9";
    qb_begin_text_entry(entry, name.c_str());
    std::string text = entry->text;
    // Strictly less, because the terminating zero needs a byte of the buffer too. The next
    // assertion guards the subtraction in substr, which would wrap around for a text shorter than
    // the cursor.
    ASSERT_LT(text.size(), static_cast<size_t>(QB_TEXT_ENTRY_SIZE));
    ASSERT_GE(text.size(), cursor.size());
    EXPECT_EQ(text.substr(text.size() - cursor.size()), cursor);
    std::string typed = text.substr(0, text.size() - cursor.size());
    // An even size means that no character was cut in half, since each one is two bytes long. The
    // comparison with the start of the name then shows that nothing was altered on the way.
    EXPECT_EQ(typed.size() % 2, 0u);
    EXPECT_EQ(typed, name.substr(0, typed.size()));
    EXPECT_EQ(entry->length, static_cast<int>(typed.size() / 2));
    /* too long to grow, but it still shrinks by whole characters */
    type({'x', 8});
    // The x is refused, so the backspace removes the last two-byte character of the name and not
    // the x. That is why exactly two bytes are missing.
    EXPECT_EQ(std::string(entry->text), name.substr(0, typed.size() - 2) + cursor);
}

// Carriage return ends the entry, strips the cursor and copies the name into the profile within
// one call. The X queued behind it must survive that call, which shows that processing stops at
// the Enter.
TEST_F(TextEntryTest, EnterEndsTheEntryAndHandsTheNameOver)
{
    qb_begin_text_entry(entry, "");
    type({'N', 'E', 'W'});
    r7f_put_char('\r');
    r7f_put_char('X');
    qb_enter_text(entry, instance);
    EXPECT_EQ(entry->active, 0);
    EXPECT_EQ(std::string(entry->text), "NEW");
    EXPECT_STREQ(instance->profile->name, "NEW");
    /* nothing else happened in that tick */
    EXPECT_EQ(r7f_get_char(0), 'X');
}

TEST_F(TextEntryTest, EmptyOrBlankNameKeepsTheOldOne)
{
    // Five ways to end up without a visible character: nothing typed, one space, several spaces, a
    // letter that is deleted again, and control characters that are ignored. None of them changes
    // the profile, so OLD stays valid as the expectation for each round.
    const std::vector<int> sequences[] = {{}, {' '}, {' ', ' ', ' '}, {'A', 8}, {9, 27}};
    for(const std::vector<int> &keys : sequences)
    {
        qb_begin_text_entry(entry, "");
        type(keys);
        EXPECT_TRUE(qb_is_string_empty(entry));
        type({'\r'});
        EXPECT_EQ(entry->active, 0);
        EXPECT_STREQ(instance->profile->name, "OLD");
    }
    qb_begin_text_entry(entry, "");
    // One visible character is enough for the name to be taken. It is stored with its outer
    // spaces, untrimmed.
    type({' ', 'A', ' '});
    EXPECT_FALSE(qb_is_string_empty(entry));
    type({'\r'});
    EXPECT_STREQ(instance->profile->name, " A ");
}

// The array has room for three bytes and the terminator. The first character needs two of them and
// the second needs three, so copying stops after the first instead of splitting the second. A
// blank entry returns false and leaves the destination as it was.
TEST_F(TextEntryTest, TakenNameIsBoundedByWholeCharacters)
{
    qb_begin_text_entry(entry, "\xC3\xA9\xE2\x82\xAC");
    char name[4] = "old";
    EXPECT_TRUE(qb_take_text_entry_name(entry, name, sizeof(name)));
    EXPECT_STREQ(name, "\xC3\xA9");
    qb_end_text_entry(entry);
    qb_begin_text_entry(entry, "  ");
    EXPECT_FALSE(qb_take_text_entry_name(entry, name, sizeof(name)));
    EXPECT_STREQ(name, "\xC3\xA9");
}

/* ---- wrapping --------------------------------------------------------------- */

/* Ten units per character. */
float fixed_advance(const char *text, void *)
{
    float width = 0.0f;
    // UTF-8 continuation bytes have the top bits 10 and add no width, so a character is counted
    // once, at its first byte. The two bytes C3 A9 therefore measure 10 units, not 20.
    for(const char *c = text; *c; c++)
        if((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
            width += 10.0f;
    return width;
}

// With this measure a line never becomes too wide, which leaves the size of the line buffer as the
// one thing that can force a break.
float no_width(const char *, void *)
{
    return 0.0f;
}

// The expected lines are compared byte for byte, so a newline that stays at the end of its line
// has to be written out.
struct WrapCase
{
    const char *name;
    std::string text;
    float width;
    std::vector<std::string> lines;
};

// The lines are copied into strings because the structure that holds them is local to this
// function. The measure is a parameter so that the buffer tests can swap in no_width.
std::vector<std::string> wrap(const std::string &text, float width, QB_TEXT_MEASURE_PROC measure = fixed_advance)
{
    QB_TEXT_LINES lines;
    qb_wrap_text_lines(&lines, text.c_str(), measure, nullptr, width);
    std::vector<std::string> result;
    for(int i = 0; i < lines.count; i++)
        result.push_back(lines.line[i]);
    return result;
}

// In "hello world" the first word fills the 50 units exactly, so the space after it overflows and
// appears on neither line. In "ab cdefghij" the long word first moves to a fresh line and is then
// broken after five letters. The last case offers 5 units to characters of 10: each line must
// still take one character, or wrapping would never end.
TEST(TextWrapTest, Cases)
{
    /* width 58: a limit of 50 units, five characters */
    const WrapCase cases[] = {
        {"empty text is one empty line", "", 58, {""}},
        {"short text", "abc", 58, {"abc"}},
        {"newline keeps its byte", "ab\ncd", 58, {"ab\n", "cd"}},
        {"trailing newline gives an empty last line", "ab\n", 58, {"ab\n", ""}},
        {"space that overflows is dropped", "hello world", 58, {"hello", "world"}},
        {"word that does not fit starts the next line", "one two three", 58, {"one", "two", "three"}},
        {"one word wider than the line is broken", "abcdefghijkl", 58, {"abcde", "fghij", "kl"}},
        {"long word after a short one", "ab cdefghij", 58, {"ab", "cdefg", "hij"}},
        {"whole characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 58,
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
        {"a line narrower than one character still makes progress", "abc", 5, {"a", "b", "c"}},
    };
    for(const WrapCase &c : cases)
        EXPECT_EQ(wrap(c.text, c.width), c.lines) << c.name;
}

// Each word takes 40 of the 50 units, so no second word fits beside it and thirty words would need
// thirty lines. The result must stop at exactly QB_TEXT_MAX_LINES, with the kept lines complete.
TEST(TextWrapTest, LinesPastTheCapacityAreDropped)
{
    std::string text;
    for(int i = 0; i < 30; i++)
        text += "word ";
    std::vector<std::string> lines = wrap(text, 58);
    ASSERT_EQ(lines.size(), static_cast<size_t>(QB_TEXT_MAX_LINES));
    for(const std::string &line : lines)
        EXPECT_EQ(line, "word");
}

TEST(TextWrapTest, LineBuffersAreNeverOverrun)
{
    /* a font that measures nothing: only the line size breaks */
    std::string text(300, 'x');
    // One byte of each line buffer belongs to the terminator, so the first line holds
    // QB_TEXT_LINE_SIZE - 1 letters and the second holds the rest of the 300.
    std::vector<std::string> lines = wrap(text, 100, no_width);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(QB_TEXT_LINE_SIZE - 1));
    EXPECT_EQ(lines[1].size(), 300u - (QB_TEXT_LINE_SIZE - 1));

    // 200 characters of three bytes are 600 bytes, split as 255 + 255 + 90. As 255 is 85 whole
    // characters, the break falls between characters and not at whatever byte happens to fill the
    // buffer.
    std::string wide;
    for(int i = 0; i < 200; i++)
        wide += "\xE2\x82\xAC";
    lines = wrap(wide, 100, no_width);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 255u);
    EXPECT_EQ(lines[1].size(), 255u);
    EXPECT_EQ(lines[2].size(), 90u);
}

// Without a font there is nothing to measure with, so the width of 20 is ignored and the text
// stays whole.
TEST(TextWrapTest, NoFontPutsEverythingOnOneLine)
{
    QB_TEXT_LINES lines;
    qb_get_text_lines(&lines, "a few words that would wrap", nullptr, 20);
    ASSERT_EQ(lines.count, 1);
    EXPECT_STREQ(lines.line[0], "a few words that would wrap");
}

/* ---- text box ----------------------------------------------------------------- */

struct Bounds
{
    // The box starts inside out, so the first pixel found sets all four sides through min and max.
    // A bitmap with nothing drawn keeps right and bottom at -1.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Goes by alpha, so pixels of any colour count as long as they are not fully transparent. Right
// and bottom are the last drawn pixels themselves, so a width is right - left + 1.
Bounds drawn_bounds(ALLEGRO_BITMAP *bitmap)
{
    Bounds b;
    for(int y = 0; y < al_get_bitmap_height(bitmap); y++)
        for(int x = 0; x < al_get_bitmap_width(bitmap); x++)
            if(qb_pixel(bitmap, x, y)[3] != 0)
            {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

/* A white frame with one stretch pixel on each axis. */
NINE_PATCH_BITMAP *make_frame()
{
    ALLEGRO_BITMAP *image = al_create_bitmap(5, 5);
    ALLEGRO_STATE state;
    // Saves the caller's target bitmap, because painting the image below has to redirect drawing
    // to it.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // The picture is the 3 x 3 block in the middle. Row 0 and column 0 carry the nine-patch marks:
    // the black pixel at (2, 0) lets the middle column stretch and the one at (0, 2) the middle
    // row, which leaves one fixed pixel on each side.
    for(int i = 1; i < 4; i++)
        for(int j = 1; j < 4; j++)
            al_put_pixel(i, j, al_map_rgba(255, 255, 255, 255));
    al_put_pixel(2, 0, al_map_rgba(0, 0, 0, 255));
    al_put_pixel(0, 2, al_map_rgba(0, 0, 0, 255));
    al_restore_state(&state);
    return create_nine_patch_bitmap(image, true);
}

struct BoxCase
{
    const char *name;
    float x, y, width;
    int flags;
    Bounds expected;
};

// The frame starts one pixel left of and above the box, and is one pixel larger each way: x 10
// with width 40 covers 9 to 49. Centring takes off half the size first, so 50 - 20 = 30 gives a
// left edge of 29. With the odd width 41, 50 - 20.5 = 29.5 is rounded down to 29, the left edge is
// 28 and the 42 drawn pixels end at 69.
TEST(TextBoxTest, FrameSitsAroundTheTextArea)
{
    ASSERT_TRUE(allegro_ready);
    // The frame is expected in plain white, so the framework's global white is given its value
    // before anything is drawn.
    r7f_color_white = al_map_rgba(255, 255, 255, 255);
    NINE_PATCH_BITMAP *frame = make_frame();
    ASSERT_NE(frame, nullptr);
    /* no font: line height 0, so the box is 8 high and drawn 9 high */
    const BoxCase cases[] = {
        {"top-left", 10, 20, 40, 0, {9, 19, 49, 27}},
        {"centred on x", 50, 20, 40, QB_TEXT_BOX_CENTRE_X, {29, 19, 69, 27}},
        {"centred on y", 10, 40, 40, QB_TEXT_BOX_CENTRE_Y, {9, 35, 49, 43}},
        {"centred on both", 50, 40, 41, QB_TEXT_BOX_CENTRE_X | QB_TEXT_BOX_CENTRE_Y, {28, 35, 69, 43}},
    };
    for(const BoxCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        ALLEGRO_BITMAP *target = al_create_bitmap(100, 80);
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        al_set_target_bitmap(target);
        // Starts from full transparency, since drawn_bounds takes any pixel with alpha as part of
        // the box.
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        qb_draw_text_box(frame, nullptr, al_map_rgba(255, 0, 0, 255), al_map_rgba(0, 0, 0, 255), c.x, c.y, c.width,
                         c.flags, 0, "a\nb\nc");
        al_restore_state(&state);
        Bounds b = drawn_bounds(target);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.right, c.expected.right);
        EXPECT_EQ(b.bottom, c.expected.bottom);
        /* the box is drawn untinted whatever the first colour says */
        EXPECT_EQ(qb_pixel(target, b.left + 2, b.top + 2), (QB_RGBA{255, 255, 255, 255}));
        al_destroy_bitmap(target);
    }
    destroy_nine_patch_bitmap(frame);
}

/* ---- drawing through a recording font ------------------------------------------- */

struct DrawCall
{
    // The text is copied, so a record stays valid after the string passed to the engine is gone.
    std::string text;
    float x, y, z;
    int flags;
    QB_RGBA color;
};

// Global because the engine is a table of plain function pointers: its lambdas cannot capture
// anything, so they have no other place to store a call. Tests that draw more than once clear it
// in between.
std::vector<DrawCall> draw_calls;

// Turns the float components of an Allegro colour into bytes, so colours can be compared exactly.
QB_RGBA rgba(ALLEGRO_COLOR color)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(color, &r, &g, &b, &a);
    return {r, g, b, a};
}

/* Ten units per character and lines 30 units high. */
const R7F_FONT_ENGINE recording_engine = {
    [](const char *, ALLEGRO_FILE *, int, int) -> void * { return nullptr; },
    nullptr,
    [](void *) {},
    [](const void *, const char *text) { return static_cast<int>(fixed_advance(text, nullptr)); },
    [](const void *) { return 30; },
    [](const void *, ALLEGRO_COLOR, float, float, float, int) {},
    [](const void *, int) { return 10; },
    [](const void *, int, int *, int *, int *, int *) { return false; },
    [](const void *, int, int) { return 10; },
    [](const void *, ALLEGRO_COLOR color, float x, float y, float z, float, int flags, const char *text) {
        // Of the two callbacks that receive a colour, this one takes a whole string and records
        // it, while the other does nothing. One entry in draw_calls therefore stands for one
        // string drawn.
        draw_calls.push_back({text, x, y, z, flags, rgba(color)});
    },
    nullptr,
};

class RecordingFontTest : public ::testing::Test
{
protected:
    // Gives the font a data pointer that is not null. The engine's callbacks never read it.
    int dummy = 0;
    R7F_FONT font = {};
    const ALLEGRO_COLOR red = al_map_rgba(255, 0, 0, 255), green = al_map_rgba(0, 255, 0, 255),
                        blue = al_map_rgba(0, 0, 255, 255);

    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        font.ops = &recording_engine;
        font.data = &dummy;
        // The list outlives each test, so calls recorded by an earlier one must be dropped before
        // the counts are checked.
        draw_calls.clear();
        r7f_color_white = al_map_rgba(255, 255, 255, 255);
    }
};

// A height of 8 becomes z = -8, while the shadow stays at z = 0 with the same x and y. The shadow
// has to be the first call so that the text is painted over it. The centre flag must reach the
// engine as its own alignment flag in both calls.
TEST_F(RecordingFontTest, TextIsRaisedAndItsShadowLiesOnTheScreenPlane)
{
    qb_draw_text(&font, red, green, blue, 100, 50, 8, 3, 0, "PLAY");
    ASSERT_EQ(draw_calls.size(), 1u);
    EXPECT_EQ(draw_calls[0].text, "PLAY");
    EXPECT_FLOAT_EQ(draw_calls[0].z, -8.0f);
    EXPECT_EQ(draw_calls[0].flags, 0);
    EXPECT_EQ(draw_calls[0].color, rgba(red));

    draw_calls.clear();
    qb_draw_text(&font, red, green, blue, 100, 50, 8, 3, QB_TEXT_FLAG_SHADOW | QB_TEXT_FLAG_CENTRE, "PLAY");
    ASSERT_EQ(draw_calls.size(), 2u);
    EXPECT_EQ(draw_calls[0].color, rgba(blue));
    EXPECT_FLOAT_EQ(draw_calls[0].z, 0.0f);
    EXPECT_EQ(draw_calls[1].color, rgba(red));
    EXPECT_FLOAT_EQ(draw_calls[1].z, -8.0f);
    for(const DrawCall &call : draw_calls)
    {
        EXPECT_EQ(call.flags, R7F_FONT_ALIGN_CENTER);
        EXPECT_FLOAT_EQ(call.x, 100.0f);
        EXPECT_FLOAT_EQ(call.y, 50.0f);
    }
}

// Text such as a player's name may contain percent signs. If it were used as a printf format, %s
// would read an argument that was never passed and %n would write through one, so the string must
// arrive unchanged. At 200 wide the second text fits on one line, so the first call holds all of
// it.
TEST_F(RecordingFontTest, OutsideTextIsDrawnVerbatim)
{
    qb_draw_text(&font, red, green, blue, 0, 0, 8, 0, 0, "%s%n%d");
    ASSERT_EQ(draw_calls.size(), 1u);
    EXPECT_EQ(draw_calls[0].text, "%s%n%d");
    draw_calls.clear();
    qb_draw_text_box(nullptr, &font, red, green, 0, 0, 200, 0, 0, "%s %n");
    ASSERT_FALSE(draw_calls.empty());
    EXPECT_EQ(draw_calls[0].text, "%s %n");
}

// The font's own width callback is fixed_advance, so the result must match the same words in the
// wrapping cases above.
TEST_F(RecordingFontTest, WrappingMeasuresWithTheFont)
{
    QB_TEXT_LINES lines;
    qb_get_text_lines(&lines, "one two three", &font, 58);
    ASSERT_EQ(lines.count, 3);
    EXPECT_STREQ(lines.line[0], "one");
    EXPECT_STREQ(lines.line[1], "two");
    EXPECT_STREQ(lines.line[2], "three");
}

TEST_F(RecordingFontTest, BoxLinesAndBlinkingPrompt)
{
    NINE_PATCH_BITMAP *frame = make_frame();
    ASSERT_NE(frame, nullptr);
    ALLEGRO_BITMAP *target = al_create_bitmap(100, 300);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    /* three lines at y 240, centred: h = 3 * 30 + 8 = 98, top = 240 - 49 */
    qb_draw_text_box(frame, &font, red, green, 10, 240, 58, QB_TEXT_BOX_CENTRE_Y, 0, "one two three");
    al_restore_state(&state);
    Bounds b = drawn_bounds(target);
    // The box is 58 x 98 with its corner at (10, 191). As the frame begins one pixel earlier and
    // is one larger each way, it covers x 9 to 67 and y 190 to 288.
    EXPECT_EQ(b.left, 9);
    EXPECT_EQ(b.top, 190);
    EXPECT_EQ(b.right, 9 + 59 - 1);
    EXPECT_EQ(b.bottom, 190 + 99 - 1);
    al_destroy_bitmap(target);
    destroy_nine_patch_bitmap(frame);

    // Three lines of text and then the prompt. The frame is a bitmap and does not pass through the
    // font, so it adds no call.
    ASSERT_EQ(draw_calls.size(), 4u);
    const char *expected[] = {"one", "two", "three"};
    for(int i = 0; i < 3; i++)
    {
        EXPECT_EQ(draw_calls[i].text, expected[i]);
        // The text is inset by 4 from the box corner: 10 + 4 = 14 across and 191 + 4 = 195 down,
        // with 30 more for each following line.
        EXPECT_FLOAT_EQ(draw_calls[i].x, 14.0f);
        EXPECT_FLOAT_EQ(draw_calls[i].y, 195.0f + 30.0f * i);
        EXPECT_FLOAT_EQ(draw_calls[i].z, 0.0f);
        EXPECT_EQ(draw_calls[i].color, rgba(green));
    }
    EXPECT_EQ(draw_calls[3].text, "_");
    // The prompt ends at the right inset of the last line: the box ends at 68, less 4 for the
    // inset and 10 for the width of the prompt, which gives 54.
    EXPECT_FLOAT_EQ(draw_calls[3].x, 10.0f + 58.0f - 4.0f - 10.0f);
    EXPECT_FLOAT_EQ(draw_calls[3].y, 195.0f + 60.0f);

    // The prompt follows a cycle of 30 ticks and shows during the first 15. The pairs sit on both
    // sides of each change, and tick 45 is tick 15 of the second cycle.
    const std::pair<int, bool> ticks[] = {{0, true}, {14, true}, {15, false}, {29, false}, {30, true}, {45, false}};
    for(const auto &tick : ticks)
    {
        draw_calls.clear();
        qb_draw_text_box(nullptr, &font, red, green, 10, 240, 58, 0, tick.first, "one two three");
        bool prompt = !draw_calls.empty() && draw_calls.back().text == "_";
        EXPECT_EQ(prompt, tick.second) << "tick " << tick.first;
    }
}

// Tick 15 falls in the hidden half of the blink, so no prompt gets mixed into the joined text. The
// 28 letters have to be broken at five per line, and joining the pieces again proves that none was
// lost or repeated.
TEST_F(RecordingFontTest, WordWiderThanTheBoxStaysInsideItsLines)
{
    qb_draw_text_box(nullptr, &font, red, green, 0, 0, 58, 0, 15, "antidisestablishmentarianism");
    ASSERT_GT(draw_calls.size(), 1u);
    std::string joined;
    for(const DrawCall &call : draw_calls)
    {
        EXPECT_LE(fixed_advance(call.text.c_str(), nullptr), 50.0f) << call.text;
        joined += call.text;
    }
    EXPECT_EQ(joined, "antidisestablishmentarianism");
}

} // namespace
