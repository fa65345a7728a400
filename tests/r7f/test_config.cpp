// The configuration reader: which files it parses, which it refuses, and that a
// refused file never reaches Allegro's parser (some of them would hang it).
#include "r7f/config.h"
#include "r7f/config_internal.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The smallest file that Allegro 5.2.8's parser never returns on: a section name
// holding U+110000 written as the four bytes F4 90 80 80.
const std::string beyond_unicode("[\xF4\x90\x80\x80]\na=1\n", 11);

class ConfigReader : public ::testing::Test
{
protected:
    std::string dir;
    void SetUp() override
    {
        ASSERT_TRUE(al_init());
        dir = qb_scratch_dir() + "/config_reader";
        // An existing directory is kept with its contents, so files from an earlier test can still
        // be there and names have to be cleared before they are reused.
        mkdir(dir.c_str(), 0700);
    }
    std::string file(const std::string &name, const std::string &bytes)
    {
        std::string path = dir + "/" + name;
        // Removing the name first means a link or pipe left under it is replaced by a fresh
        // regular file instead of being written through.
        unlink(path.c_str());
        qb_write_file(path, bytes);
        return path;
    }
};

TEST_F(ConfigReader, ParsesValidTextAndRefusesWhatTheParserCannotTake)
{
    // The encoding cases sit on the borders of UTF-8. F4 8F BF BF is U+10FFFF, the last code
    // point, and loads; F4 90 80 80 is one beyond it. C0 AF is a two-byte spelling of a one-byte
    // character, ED A0 80 is the surrogate U+D800, E2 82 lacks its third byte, and E9 is a lead
    // byte with a newline where a continuation belongs.
    struct Case
    {
        const char *name;
        // The size limit is inclusive: 4 bytes of header plus R7F_MAX_CONFIG_SIZE - 4 filler bytes
        // make exactly the maximum and load, while one byte more is refused.
        std::string bytes;
        R7F_LOAD_RESULT result;
    } cases[] = {
        {"plain", "[Level Data]\nname = Dawn\n", R7F_LOAD_LOADED},
        {"utf8", "[A]\nname = caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\n", R7F_LOAD_LOADED},
        {"empty", "", R7F_LOAD_LOADED},
        {"beyond", beyond_unicode, R7F_LOAD_REFUSED},
        {"beyond_in_value", "[A]\nb=\xF4\x90\x80\x80\n", R7F_LOAD_REFUSED},
        {"lead_f5", "[A]\nb=\xF5\x80\x80\x80\n", R7F_LOAD_REFUSED},
        {"overlong", "[A]\nb=\xC0\xAF\n", R7F_LOAD_REFUSED},
        {"surrogate", "[A]\nb=\xED\xA0\x80\n", R7F_LOAD_REFUSED},
        {"cut_short", "[A]\nb=\xE2\x82", R7F_LOAD_REFUSED},
        {"lone_continuation", "[A]\nb=\x80\n", R7F_LOAD_REFUSED},
        {"latin1", "[A]\nb=caf\xE9\n", R7F_LOAD_REFUSED},
        {"too_large", std::string(R7F_MAX_CONFIG_SIZE + 1, 'a'), R7F_LOAD_REFUSED},
        {"largest", "[A]\n" + std::string(R7F_MAX_CONFIG_SIZE - 4, '#'), R7F_LOAD_LOADED},
    };
    for(const Case &c : cases)
    {
        auto start = std::chrono::steady_clock::now();
        // Starting from a non-null dummy proves that a refusal stores null itself; a pointer left
        // untouched would fail the check below.
        ALLEGRO_CONFIG *config = reinterpret_cast<ALLEGRO_CONFIG *>(1);
        EXPECT_EQ(r7f_read_config_file(file(c.name, c.bytes).c_str(), &config), c.result) << c.name;
        EXPECT_EQ(config != nullptr, c.result == R7F_LOAD_LOADED) << c.name;
        if(config)
            al_destroy_config(config);
        // The span includes writing the file and freeing the result. It catches reads that finish
        // too slowly; one that never returns does not get this far.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), qb_test_seconds(1.0))
            << c.name << ": a second of an idle machine (scaled), far beyond a linear read";
    }
}

TEST_F(ConfigReader, ReadsTheValuesOfAValidFile)
{
    ALLEGRO_CONFIG *config = r7f_load_config_file(file("values", "top=1\n[Level Data]\nname = Dawn\n").c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_STREQ(al_get_config_value(config, "Level Data", "name"), "Dawn");
    // The key top stands before any section header, and Allegro keeps such keys in its unnamed
    // global section.
    EXPECT_STREQ(al_get_config_value(config, "", "top"), "1");
    al_destroy_config(config);
}

// A file that says it is empty and still holds text (as the kernel's /proc files
// do, or a file written to after it was opened) is read to its real end.
TEST_F(ConfigReader, ReadsPastTheSizeTheFileReported)
{
    struct stat info;
    // The test means something only while the system reports size 0 here: a reader that trusted
    // the size would then stop before the first byte.
    ASSERT_EQ(stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    ALLEGRO_CONFIG *config = nullptr;
    ASSERT_EQ(r7f_read_config_file("/proc/self/status", &config), R7F_LOAD_LOADED);
    ALLEGRO_CONFIG_ENTRY *entry = nullptr;
    int entries = 0;
    // The text has no section headers, so its lines all count as entries of the global section.
    // Only their number is checked, as the values differ from run to run.
    for(const char *key = al_get_first_config_entry(config, "", &entry); key; key = al_get_next_config_entry(&entry))
        entries++;
    // the status file names dozens of fields, the last ones well past the first kilobyte
    EXPECT_GT(entries, 20);
    al_destroy_config(config);
}

TEST_F(ConfigReader, OnlyRegularFilesAreOpened)
{
    std::string fifo = dir + "/pipe.ini";
    // Names left by an earlier run are removed because mkfifo and symlink both fail when the name
    // already exists.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string subdirectory = dir + "/folder.ini";
    mkdir(subdirectory.c_str(), 0700);
    std::string link = dir + "/link.ini";
    unlink(link.c_str());
    ASSERT_EQ(symlink(file("target", "a=1\n").c_str(), link.c_str()), 0);

    ALLEGRO_CONFIG *config;
    // a plain open of the pipe would wait for a writer for ever; what is not a
    // regular file is not read, and is not taken for a damaged one
    EXPECT_EQ(r7f_read_config_file(fifo.c_str(), &config), R7F_LOAD_UNREADABLE);
    EXPECT_EQ(r7f_read_config_file(subdirectory.c_str(), &config), R7F_LOAD_UNREADABLE);
    // Reading this device would give zero bytes, just like an empty file, which loads. It is the
    // file type that turns it away.
    EXPECT_EQ(r7f_read_config_file("/dev/null", &config), R7F_LOAD_UNREADABLE);
    EXPECT_EQ(r7f_read_config_file((dir + "/none.ini").c_str(), &config), R7F_LOAD_MISSING);
    EXPECT_EQ(r7f_read_config_file(nullptr, &config), R7F_LOAD_MISSING);
    // Links are followed, so the type of the target decides. This is the one call here that yields
    // a config, hence the single destroy after it.
    EXPECT_EQ(r7f_read_config_file(link.c_str(), &config), R7F_LOAD_LOADED);
    al_destroy_config(config);
    EXPECT_FALSE(r7f_is_regular_file(fifo.c_str()));
    EXPECT_FALSE(r7f_is_regular_file(subdirectory.c_str()));
    EXPECT_TRUE(r7f_is_regular_file(link.c_str()));
}

TEST_F(ConfigReader, TextChecksMatchTheFileChecks)
{
    EXPECT_TRUE(r7f_config_text_valid("Config", 6));
    EXPECT_TRUE(r7f_config_text_valid("\xC3\xA9", 2));
    EXPECT_FALSE(r7f_config_text_valid(beyond_unicode.data(), beyond_unicode.size()));
    EXPECT_FALSE(r7f_config_text_valid("\xF4\x90\x80\x80", 4));
    // A null pointer is invalid even with length 0, unlike an empty file, which loads.
    EXPECT_FALSE(r7f_config_text_valid(nullptr, 0));
    // The parser wrapper has to apply the same check itself: handing these bytes on to Allegro
    // would hang the test rather than fail it.
    EXPECT_EQ(r7f_parse_config(beyond_unicode.data(), beyond_unicode.size()), nullptr);
}

TEST_F(ConfigReader, ARefusedFileIsKeptAsideWithoutOverwritingEarlierCopies)
{
    std::string path = file("settings.ini", beyond_unicode);
    // Both names must be free at the start, otherwise the copies would land under later numbers.
    unlink((path + ".bad").c_str());
    unlink((path + ".bad.1").c_str());
    ASSERT_TRUE(r7f_keep_refused_file(path.c_str()));
    EXPECT_EQ(qb_read_file(path + ".bad"), beyond_unicode);
    // The first call moved the file away, so this creates a new one under the old name. Its copy
    // must go to .bad.1 and leave .bad with the first contents.
    file("settings.ini", "second");
    ASSERT_TRUE(r7f_keep_refused_file(path.c_str()));
    EXPECT_EQ(qb_read_file(path + ".bad"), beyond_unicode);
    EXPECT_EQ(qb_read_file(path + ".bad.1"), "second");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(ConfigReader, AFileEveryKeptNameOfWhichIsTakenStaysWhereItIs)
{
    std::string path = file("user_data.ini", beyond_unicode);
    // Takes all 100 possible names: .bad for i = 0, then .bad.1 to .bad.99. Each holds its own
    // number, so an overwritten copy would show.
    for(int i = 0; i < 100; i++)
        file("user_data.ini.bad" + (i ? "." + std::to_string(i) : std::string()), "copy " + std::to_string(i));
    // The preset text shows that a failed call leaves the caller's buffer alone, and clearing
    // errno ties the EEXIST below to this call.
    char kept[64] = "unchanged";
    errno = 0;
    EXPECT_FALSE(r7f_keep_refused_file(path.c_str(), kept, sizeof(kept)));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_STREQ(kept, "unchanged");
    EXPECT_EQ(qb_read_file(path), beyond_unicode);
    EXPECT_EQ(qb_read_file(path + ".bad"), "copy 0");
    EXPECT_EQ(qb_read_file(path + ".bad.99"), "copy 99");

    // A gap in the middle is found and used, so the search takes a free name wherever it lies
    // instead of counting on from the highest.
    unlink((path + ".bad.57").c_str());
    ASSERT_TRUE(r7f_keep_refused_file(path.c_str(), kept, sizeof(kept)));
    EXPECT_EQ(std::string(kept), path + ".bad.57");
    EXPECT_EQ(qb_read_file(path + ".bad.57"), beyond_unicode);
    for(int i = 0; i < 100; i++)
        unlink((path + ".bad" + (i ? "." + std::to_string(i) : std::string())).c_str());
}

int failing_errno = 0;

int open_failing(const char *, int)
{
    errno = failing_errno;
    return -1;
}

ssize_t read_failing(int, void *, size_t)
{
    errno = failing_errno;
    return -1;
}

// A file that is there and cannot be read must never pass for a missing one (that
// is saved over) nor for a damaged one (that is moved aside): the reader says why.
TEST_F(ConfigReader, AFileThatCannotBeReadIsToldFromAMissingOrDamagedOne)
{
    std::string good = file("good.ini", "[A]\nb=1\n");
    std::string fifo = dir + "/pipe2.ini";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string subdirectory = dir + "/folder2.ini";
    mkdir(subdirectory.c_str(), 0700);
    struct Case
    {
        const char *name;
        std::string path;
        // Null keeps the reader's own open function, so the case runs against the real file.
        int (*open_proc)(const char *, int);
        ssize_t (*read_proc)(int, void *, size_t);
        int error;
        R7F_LOAD_RESULT result;
        const char *text;
    } cases[] = {
        {"no permission", good, open_failing, read, EACCES, R7F_LOAD_UNREADABLE, "Permission denied"},
        {"error on open", good, open_failing, read, EIO, R7F_LOAD_UNREADABLE, "Input/output error"},
        {"error on read", good, nullptr, read_failing, EIO, R7F_LOAD_UNREADABLE, "Input/output error"},
        {"directory", subdirectory, nullptr, read, EISDIR, R7F_LOAD_UNREADABLE, "Is a directory"},
        {"pipe", fifo, nullptr, read, R7F_ERROR_NOT_REGULAR_FILE, R7F_LOAD_UNREADABLE, "not a regular file"},
        {"missing", dir + "/none.ini", nullptr, read, ENOENT, R7F_LOAD_MISSING, "No such file or directory"},
    };
    // The hooks are global and shared with the other tests, so the original is saved here and put
    // back after the loop. The loop uses EXPECT checks only, so a failed case cannot return early
    // and skip that.
    int (*real_open)(const char *, int) = _r7f_open_proc;
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        failing_errno = c.error;
        _r7f_open_proc = c.open_proc ? c.open_proc : real_open;
        _r7f_read_proc = c.read_proc;
        ALLEGRO_CONFIG *config = reinterpret_cast<ALLEGRO_CONFIG *>(1);
        int error = 0;
        EXPECT_EQ(r7f_read_config_file(c.path.c_str(), &config, &error), c.result);
        EXPECT_EQ(config, nullptr);
        EXPECT_EQ(error, c.error);
        // R7F_ERROR_NOT_REGULAR_FILE has a text of its own; the other cases expect the system's
        // wording for their errno.
        EXPECT_STREQ(r7f_file_error_text(error), c.text);
    }
    _r7f_open_proc = real_open;
    _r7f_read_proc = read;
    // The failed reads must have left the file in place with its contents unchanged.
    EXPECT_EQ(qb_read_file(good), "[A]\nb=1\n");
}

} // namespace
