// Checked path building: a path that fits its buffer exactly is kept, one character
// more is refused with one line that names it and leaves the buffer empty; the XDG
// base directory lookup ignores empty and relative values.
#include "r7f/log.h"
#include "r7f/path.h"

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Shared by the PathTest cases: keep_line appends here, SetUp empties it before each test, and a
// test that logs in a loop has to empty it between cases.
std::vector<std::string> lines;

// Copies the text into a string, so a line can still be examined after the logging call has
// returned.
void keep_line(int, const char *text, void *)
{
    lines.push_back(text);
}

class PathTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        lines.clear();
        r7f_set_log_callback(keep_line, nullptr);
    }
    void TearDown() override
    {
        r7f_set_log_callback(nullptr, nullptr);
    }
};

} // namespace

TEST_F(PathTest, FormatKeepsAPathThatExactlyFitsAndRefusesOneOver)
{
    struct Case
    {
        size_t length;
        bool fits;
    };
    // The buffer holds 16 bytes, one of them for the terminator, so 15 is the longest path that
    // fits and 16 the shortest refused.
    const Case cases[] = {{15, true}, {16, false}, {17, false}, {0, true}};
    for(const Case &c : cases)
    {
        lines.clear();
        char buffer[16];
        // The slash counts as one character: 15 gives it and fourteen n. Length 0 is kept from
        // wrapping round in the unsigned subtraction and still yields "/", which the next step
        // clears.
        std::string name = "/" + std::string(c.length ? c.length - 1 : 0, 'n');
        if(!c.length)
            name.clear();
        EXPECT_EQ(r7f_format_path(buffer, sizeof(buffer), "the test file", "%s", name.c_str()), c.fits) << c.length;
        if(c.fits)
        {
            EXPECT_EQ(std::string(buffer), name);
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_STREQ(buffer, "") << "a cut path was left in the buffer";
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("the test file"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
        // The limit in the message leaves out the terminator: for length 16 it reads "16
        // characters, at most 15".
        EXPECT_NE(lines[0].find(std::to_string(c.length) + " characters, at most 15"), std::string::npos) << lines[0];
    }
}

TEST_F(PathTest, JoinKeepsAPathThatExactlyFitsAndRefusesOneOver)
{
    ALLEGRO_PATH *directory = al_create_path_for_directory("/d/sub");
    ASSERT_NE(directory, nullptr);
    char buffer[16];
    /* "/d/sub/" is seven characters: eight more fill fifteen */
    EXPECT_TRUE(r7f_join_path(directory, "settings", buffer, sizeof(buffer), "the settings file"));
    EXPECT_STREQ(buffer, "/d/sub/settings");
    EXPECT_TRUE(lines.empty());
    // The added dot makes nine characters after the seven of the directory, 16 in all, one more
    // than fits.
    EXPECT_FALSE(r7f_join_path(directory, "settings.", buffer, sizeof(buffer), "the settings file"));
    EXPECT_STREQ(buffer, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("the settings file"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("/d/sub/settings."), std::string::npos) << lines[0];
    al_destroy_path(directory);
}

TEST_F(PathTest, ARefusedPathIsReportedOnOneLineWithItsBeginningAndEnd)
{
    // 8023 characters against a 4096-byte buffer. The line break sits just before the end, so
    // finding "?end/settings.ini" below proves both that it was replaced and that the tail
    // survived the shortening.
    std::string name = "/start" + std::string(8000, 'x') + "\nend/settings.ini";
    std::vector<char> buffer(4096);
    EXPECT_FALSE(r7f_format_path(buffer.data(), buffer.size(), "the settings file", "%s", name.c_str()));
    ASSERT_EQ(lines.size(), 1u);
    const std::string &line = lines[0];
    EXPECT_LT(line.size(), static_cast<size_t>(R7F_LOG_LINE_SIZE)) << "the report line itself was cut";
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("/start"), std::string::npos) << line;
    EXPECT_NE(line.find("?end/settings.ini"), std::string::npos) << line;
}

TEST(XdgBaseDirectory, EmptyAndRelativeValuesAreIgnored)
{
    struct Case
    {
        const char *value, *home, *expected;
    };
    // Trailing slashes are dropped from a value and a home, a home of "/" does not give
    // "//.config", and with no absolute path in either the result is empty.
    const Case cases[] = {
        {"/x/config", "/h", "/x/config"}, {"/x/config//", "/h", "/x/config"}, {nullptr, "/h", "/h/.config"},
        {"", "/h", "/h/.config"},         {"relcfg", "/h/", "/h/.config"},     {"./cfg", "/h", "/h/.config"},
        {"", "relhome", ""},              {nullptr, nullptr, ""},              {nullptr, "/", "/.config"},
    };
    for(const Case &c : cases)
        EXPECT_EQ(r7f_xdg_base_directory(c.value, c.home, ".config"), c.expected)
            << (c.value ? c.value : "(unset)") << " with home " << (c.home ? c.home : "(unset)");
}

TEST(XdgBaseDirectory, TheEnvironmentIsReadWithTheSameRules)
{
    const char *home = getenv("HOME");
    // With a relative or unset HOME the fallback would be empty and the comparison below would
    // show little.
    ASSERT_TRUE(home && home[0] == '/');
    setenv("QB_TEST_XDG_BASE", "relative/dir", 1);
    EXPECT_EQ(r7f_xdg_base_directory_of("QB_TEST_XDG_BASE", ".local/share"),
              r7f_xdg_base_directory(nullptr, home, ".local/share"));
    setenv("QB_TEST_XDG_BASE", "/abs/dir", 1);
    EXPECT_EQ(r7f_xdg_base_directory_of("QB_TEST_XDG_BASE", ".local/share"), "/abs/dir");
    unsetenv("QB_TEST_XDG_BASE");
}
