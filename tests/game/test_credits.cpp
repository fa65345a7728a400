// The credits: how long they run with and without select, a tap, which lines are
// drawn at the screen's edges, the list's layout and that the third-party entries
// name what the build really uses, that every line fits the screen in the real
// credits font; the privacy screen's exits.
#include "game/credits_internal.h"
#include "game/instance.h"
#include "game/menu.h"
#include "r7f/font.h"
#include "r7f/resource_internal.h"
#include "support/test_env.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Drives the credits and privacy logic directly, with made-up input and no display. The credits
// tests fill a QB_CREDITS, then step it through credits_tick with input from select_at or written
// out by hand, watching scroll, fast and done. The layout and font tests only read the list that
// initialization builds, while the third-party test compares the section table with files in the
// source tree. The privacy tests run one step on an instance and look at the state it leaves
// behind.
enum Select { NONE, HELD_FROM_START, TAP_FIRST_TICK };

// Held input sets the first flag on tick 0 alone and the third on each tick. A tap sets the first
// two together on tick 0 and never the third, so press and release fall within one tick.
QB_USER_INPUT_ACTION select_at(Select input, int tick)
{
    QB_USER_INPUT_ACTION action = {false, false, false};
    if(input == HELD_FROM_START)
        action = {tick == 0, false, true};
    if(input == TAP_FIRST_TICK && tick == 0)
        action = {true, true, false};
    return action;
}

// one tick as the credits state runs it
void credits_tick(QB_CREDITS *credits, const QB_USER_INPUT_ACTION &select)
{
    // Scrolling comes before the speed step, which sees the select input; keep this order, since
    // the expected tick counts and positions rest on the pair.
    qb_credits_logic(credits);
    qb_credits_speed_logic(credits, select);
}

// The input pattern for a whole run and the number of ticks until done is set.
struct RunCase
{
    Select input;
    int ticks;
};

class CreditsRun : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(CreditsRun, EndsAfterTheExpectedTicks)
{
    auto credits = std::make_unique<QB_CREDITS>();
    qb_credits_initialize(credits.get(), 0, nullptr);
    int ticks = 0;
    // The limit stops the loop if done is never set, and the count then fails the check below. The
    // tick passed to select_at is the value before the increment, so the first one is 0.
    while(!credits->done && ticks < 10000)
        credits_tick(credits.get(), select_at(GetParam().input, ticks++));
    EXPECT_EQ(ticks, GetParam().ticks);
    // Fast may be left on at the end only when select was held throughout.
    EXPECT_FALSE(credits->fast && GetParam().input != HELD_FROM_START);
}

// At one pixel a tick the run takes 4537 ticks. Held select moves 16 pixels a tick, and 4537 / 16
// = 283.6 rounds up to 284. A tap must not shorten the run, so it shares the first number.
INSTANTIATE_TEST_SUITE_P(Select, CreditsRun,
                         ::testing::Values(RunCase{NONE, 4537}, RunCase{HELD_FROM_START, 284},
                                           RunCase{TAP_FIRST_TICK, 4537}));

// The scroll starts at 480. The tick with the tap and the one after it each take off one pixel,
// giving 479 and 478.
TEST(Credits, ATapMovesOnePixelAndLeavesFastOff)
{
    auto credits = std::make_unique<QB_CREDITS>();
    qb_credits_initialize(credits.get(), 0, nullptr);
    credits_tick(credits.get(), {true, true, false});
    EXPECT_FLOAT_EQ(credits->scroll, 479.0f);
    EXPECT_FALSE(credits->fast);
    credits_tick(credits.get(), {false, false, false});
    EXPECT_FLOAT_EQ(credits->scroll, 478.0f);
}

// Two held ticks move 16 pixels each, 32 together. The tick of the release already moves a single
// pixel, as does the next, which makes 34.
TEST(Credits, ReleasingSelectReturnsToOnePixelATick)
{
    auto credits = std::make_unique<QB_CREDITS>();
    qb_credits_initialize(credits.get(), 0, nullptr);
    credits_tick(credits.get(), {true, false, true});
    credits_tick(credits.get(), {false, false, true});
    EXPECT_FLOAT_EQ(credits->scroll, 480.0f - 32.0f);
    credits_tick(credits.get(), {false, true, false});
    credits_tick(credits.get(), {false, false, false});
    EXPECT_FLOAT_EQ(credits->scroll, 480.0f - 34.0f);
}

// The y of a line's top edge and whether the line should be drawn there.
struct EdgeCase
{
    float y;
    bool visible;
};

class CreditLineEdge : public ::testing::TestWithParam<EdgeCase>
{
};

// a 40-pixel line between top 0 and bottom 480
TEST_P(CreditLineEdge, IsDrawnOnlyInsideTheView)
{
    EXPECT_EQ(qb_credit_line_visible(GetParam().y, 40.0f, 0.0f, 480.0f), GetParam().visible);
}

// The top edge has 4 pixels of slack: at -44 the 40-pixel line ends at -4 and still counts, at
// -44.5 it does not. The bottom has none, so a line starting exactly at 480 is out.
INSTANTIATE_TEST_SUITE_P(Edges, CreditLineEdge,
                         ::testing::Values(EdgeCase{-44.0f, true}, EdgeCase{-44.5f, false}, EdgeCase{0.0f, true},
                                           EdgeCase{479.5f, true}, EdgeCase{480.0f, false}));

TEST(Credits, ListFollowsTheLayout)
{
    auto credits = std::make_unique<QB_CREDITS>();
    qb_credits_initialize(credits.get(), 1, nullptr);
    // 14 headings, 51 entries and the 2 closing lines make 67. Adding or removing a credit changes
    // this number and the y of each later section.
    ASSERT_EQ(credits->count, 67);
    const struct
    {
        const char *heading;
        int entries;
        // Entries are 36 apart, and the next heading comes 128 below the last entry. Game Design
        // at 164 with two entries gives 164 + 72 + 128 = 364 for Programming.
        float y;
    } expected[] = {
        {"Producer", 1, 0},          {"Game Design", 2, 164},        {"Programming", 1, 364},
        {"Level Art", 1, 528},       {"Story", 1, 692},              {"Cinema Art", 1, 856},
        {"Cinema Storyboard", 1, 1020}, {"Cinema Programming", 1, 1184}, {"Additional Graphics", 1, 1348},
        {"Sound", 2, 1512},          {"Music", 3, 1712},             {"Testing", 12, 1948},
        {"Third Party Code", 12, 2508}, {"Third Party Tools", 12, 3068},
    };
    // Runs on through headings and entries alike, so a wrong entry count in one section shifts the
    // checks of those after it. After the loop it points at the first closing line.
    int i = 0;
    for(const auto &section : expected)
    {
        const QB_CREDIT_LINE &heading = credits->line[i++];
        EXPECT_STREQ(heading.text, section.heading);
        EXPECT_FLOAT_EQ(heading.y, section.y);
        EXPECT_FLOAT_EQ(heading.color.g, 1.0f);
        EXPECT_FLOAT_EQ(heading.color.r, 0.2f);
        for(int e = 0; e < section.entries; e++)
        {
            const QB_CREDIT_LINE &entry = credits->line[i++];
            EXPECT_FLOAT_EQ(entry.y, section.y + 36.0f * (e + 1)) << entry.text;
            EXPECT_FLOAT_EQ(entry.color.r, 1.0f) << entry.text;
            EXPECT_GT(std::strlen(entry.text), 0u);
            EXPECT_LE(std::strlen(entry.text), 63u);
            // Printable ASCII only. Bytes above 127 fail whether char is signed or not: they are
            // either negative or not below 127.
            for(const char *c = entry.text; *c; c++)
                EXPECT_TRUE(*c >= 32 && *c < 127) << entry.text;
        }
    }
    EXPECT_FLOAT_EQ(credits->line[i - 1].y, 3500.0f);
    EXPECT_STREQ(credits->line[i].text, "You Are Truly");
    // The last entry is at 3500, and the closing lines start 480 further down, a full screen
    // height.
    EXPECT_FLOAT_EQ(credits->line[i].y, 3980.0f);
    EXPECT_STREQ(credits->line[i + 1].text, "Enlightened!");
    EXPECT_FLOAT_EQ(credits->line[i + 1].y, 4016.0f);
    EXPECT_FALSE(credits->done);
    EXPECT_FALSE(credits->fast);
    EXPECT_FLOAT_EQ(credits->scroll, 480.0f);
}

// The credits font (the shipped outlined 40-pixel font) at every resource scale: each
// line, outline included, leaves a margin on both sides of the narrowest screen the
// view shows, a 4:3 display's 640 of the 854 units.
TEST(Credits, EveryLineFitsTheScreenWithAMargin)
{
    // 480 * 4 / 3 is 640, and a margin of 32 on both sides leaves 576 for a line. The same limit
    // holds at each scale.
    const float narrowest = 480.0f * 4.0f / 3.0f, margin = 32.0f;
    // The && chain also fixes the order: the font addon has to be initialized before the TTF
    // addon.
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon() && al_init_font_addon() &&
                al_init_ttf_addon());
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
    auto credits = std::make_unique<QB_CREDITS>();
    qb_credits_initialize(credits.get(), 0, nullptr);
    for(int scale = 1; scale <= 4; scale++)
    {
        // The part after # selects the size section for this scale, such as "Size 2.0".
        std::string name = qb_build_dir() + "/data/fonts/teen_outline.ini#Size " + std::to_string(scale) + ".0";
        R7F_FONT *font = r7f_load_font(name.c_str(), 0, 40, 0, false);
        ASSERT_TRUE(font && font->data) << name;
        // The cast is valid only while this description loads as a sheet font. Another font type
        // would need its own way to find the outline.
        float outline = static_cast<const R7F_SHEET_FONT *>(font->data)->outline;
        for(int i = 0; i < credits->count; i++)
        {
            // The outline is added twice, once for each end of the line.
            float width = r7f_get_text_width(font, credits->line[i].text) + 2.0f * outline;
            EXPECT_LE(width, narrowest - 2.0f * margin) << credits->line[i].text << " at scale " << scale;
        }
        r7f_destroy_font(font);
    }
    _r7f_uninitialize_resource_manager();
}

// Reads a file below QB_SOURCE_DIR, or below the working directory if that is unset. A file that
// cannot be opened gives an empty string, so the search for evidence fails and names the entry.
std::string source_file(const char *name)
{
    const char *root = std::getenv("QB_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each third-party entry with the evidence that the build uses it: a Debian package
// the build installs, or something the build files or the content tools name.
TEST(Credits, ThirdPartyEntriesNameWhatTheBuildUses)
{
    // The entry text must equal the credit exactly. Some libraries are shown by the Allegro
    // package that brings them in, so FreeType rests on liballegro-ttf5-dev, and two entries share
    // the acodec package.
    const struct
    {
        const char *entry;
        const char *file;
        const char *evidence;
    } used[] = {
        {"Allegro 5", "tools/debian-packages.txt", "liballegro5-dev"},
        {"curl", "online/runner.cpp", "curl"},
        {"FreeType", "tools/debian-packages.txt", "liballegro-ttf5-dev"},
        {"libpng", "tools/debian-packages.txt", "liballegro-image5-dev"},
        {"libogg and libvorbis", "tools/debian-packages.txt", "liballegro-acodec5-dev"},
        {"zlib", "tools/debian-packages.txt", "zlib1g-dev"},
        {"DUMB", "tools/debian-packages.txt", "liballegro-acodec5-dev"},
        {"SCOWL word lists", "tools/debian-packages.txt", "scowl"},
        {"naughty-words list", "content/naughty-words/ATTRIBUTION.txt", "naughty-words 1.2.0"},
        {"Quicksand font", "tools/debian-packages.txt", "fonts-quicksand"},
        {"GoogleTest", "tools/debian-packages.txt", "libgtest-dev"},
        {"Google Benchmark", "tools/debian-packages.txt", "libbenchmark-dev"},
        {"CMake", "tools/debian-packages.txt", "cmake"},
        {"GCC", "tools/debian-packages.txt", "build-essential"},
        {"Clang", "tools/debian-packages.txt", "clang"},
        {"Python", "tools/debian-packages.txt", "python3"},
        {"Pillow", "tools/debian-packages.txt", "python3-pil"},
        {"NumPy", "tools/debian-packages.txt", "python3-numpy"},
        {"vorbis-tools", "tools/debian-packages.txt", "vorbis-tools"},
        {"Xvfb", "tools/debian-packages.txt", "xvfb"},
        {"Git", "tools/debian-packages.txt", "git"},
        {"pkg-config", "tools/debian-packages.txt", "pkg-config"},
        {"PulseAudio", "tools/debian-packages.txt", "pulseaudio"},
        {"X11 utilities", "tools/debian-packages.txt", "x11-utils"},
    };
    std::vector<std::string> credited;
    for(int s = 0; s < qb_credits_sections; s++)
        if(std::strncmp(qb_credits_section[s].heading, "Third Party", 11) == 0)
            for(int e = 0; e < qb_credits_section[s].count; e++)
                credited.push_back(qb_credits_section[s].entry[e]);
    // Two sections of 12. Without this check, a renamed heading would leave the list empty and the
    // loop below would pass with nothing tested.
    ASSERT_EQ(credited.size(), 24u);
    for(const std::string &entry : credited)
    {
        bool found = false;
        for(const auto &u : used)
            if(entry == u.entry)
            {
                found = true;
                EXPECT_NE(source_file(u.file).find(u.evidence), std::string::npos) << entry;
            }
        EXPECT_TRUE(found) << entry << " has no evidence of use";
    }
}

// The two inputs and the state expected after one step.
struct PrivacyCase
{
    bool select, back;
    int state;
};

class PrivacyExit : public ::testing::TestWithParam<PrivacyCase>
{
};

TEST_P(PrivacyExit, SelectOrBackReturnsToTheTitle)
{
    auto instance = std::make_unique<QB_INSTANCE>();
    instance->state = QB_STATE_PRIVACY;
    // Set beforehand so the test can see that leaving the screen does not change the menu.
    instance->current_menu = QB_MENU_MAIN;
    instance->user_input.select.pressed = GetParam().select;
    instance->user_input.back.pressed = GetParam().back;
    qb_privacy_logic(instance.get());
    EXPECT_EQ(instance->state, GetParam().state);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
}

// With no input the screen stays. Select and back are then tried one at a time, so each has to
// work without the other.
INSTANTIATE_TEST_SUITE_P(Input, PrivacyExit,
                         ::testing::Values(PrivacyCase{false, false, QB_STATE_PRIVACY},
                                           PrivacyCase{true, false, QB_STATE_TITLE},
                                           PrivacyCase{false, true, QB_STATE_TITLE}));

TEST(Privacy, TextIsTheNotice)
{
    // rfind with position 0 can match only at the very start, so this tests a prefix without
    // searching the rest of the text.
    EXPECT_EQ(std::string(qb_privacy_text).rfind("Information We Collect:\n\nWe collect only", 0), 0u);
    EXPECT_NE(std::string(qb_privacy_text).find("(includes your profile name, score, and top word information)."),
              std::string::npos);
}

} // namespace
