/*
 * Checks the file helpers down to single bytes and against the real file system. The encoding
 * tests write through an Allegro memory file, compare the captured bytes with literal ones and
 * then read those same bytes back, so an error shared by writer and reader cannot hide. The
 * checksum, copy, scan and removal tests work in fresh temporary directories, which are often
 * taken down by the very removal function under test. Allegro is initialised by a static
 * initialiser before the first test runs. One test switches the locale of the whole process and
 * has to set it back.
 */
#include "r7f/file.h"

#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

static const bool allegro_ready = al_init();

typedef std::vector<unsigned char> Bytes;

static Bytes bytes_of(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

/* Runs a writer on a memory file and returns the bytes it wrote. */
template <typename WRITER> static Bytes write_bytes(WRITER writer, size_t capacity = 65536)
{
    // A memory file cannot grow, so a writer fails once the capacity is used up. The default
    // leaves room for the longest string tested, 2 + 32767 bytes.
    Bytes buffer(capacity);
    ALLEGRO_FILE *fp = al_open_memfile(buffer.data(), buffer.size(), "w");
    writer(fp);
    // The position must be read before the close. Cutting the buffer to it lets a plain comparison
    // check the length as well as the content.
    buffer.resize(al_ftell(fp));
    al_fclose(fp);
    return buffer;
}

/* Opens a memory file over the given bytes. Memory files cannot be empty, so an
   empty one is a single byte already read. */
static ALLEGRO_FILE *open_bytes(Bytes &holder)
{
    // The memory file reads from the holder's own storage, so the caller must keep the holder
    // alive and unchanged until it closes the file.
    if(!holder.empty())
        return al_open_memfile(holder.data(), holder.size(), "r");
    // Static, because the file outlives this function and keeps using the byte.
    static unsigned char one;
    ALLEGRO_FILE *fp = al_open_memfile(&one, 1, "r");
    al_fgetc(fp);
    return fp;
}

static std::string scratch_directory(void)
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/r7f_file_XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable, terminated
    // buffer rather than the string's constant text.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    EXPECT_NE(mkdtemp(name.data()), nullptr);
    return name.data();
}

static void write_file(const std::string &path, const Bytes &content)
{
    FILE *fp = fopen(path.c_str(), "wb");
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(fp, nullptr);
    if(!content.empty())
        fwrite(content.data(), 1, content.size(), fp);
    fclose(fp);
}

// A missing file and an empty one both give no bytes, so tests that care about the difference also
// ask exists().
static Bytes read_file(const std::string &path)
{
    Bytes content;
    FILE *fp = fopen(path.c_str(), "rb");
    if(!fp)
        return content;
    // An int keeps EOF apart from the byte 0xFF, which a char could confuse.
    int c;
    while((c = fgetc(fp)) != EOF)
        content.push_back(static_cast<unsigned char>(c));
    fclose(fp);
    return content;
}

static bool exists(const std::string &path)
{
    struct stat info;
    // lstat looks at the link itself, so a symbolic link counts as existing even when its target
    // is gone.
    return lstat(path.c_str(), &info) == 0;
}

struct FloatCase
{
    float value;
    const char *text;
};

// The texts have six decimals and no exponent, whatever the size of the number. FLT_MAX therefore
// takes 39 digits, the point and six decimals, 46 characters, which still fits the single length
// byte.
static const FloatCase float_cases[] = {
    {1.5f, "1.500000"},
    {0.1f, "0.100000"},
    {-0.0f, "-0.000000"},
    {-2.25f, "-2.250000"},
    {1e30f, "1000000015047466219876688855040.000000"},
    {FLT_MAX, "340282346638528859811704183484516925440.000000"},
};

static void expect_float_encodings(void)
{
    for(const FloatCase &c : float_cases)
    {
        SCOPED_TRACE(c.text);
        // The length byte counts the text without any terminator: 1.5 becomes the byte 8 followed
        // by "1.500000", nine bytes in all.
        Bytes expected = {static_cast<unsigned char>(strlen(c.text))};
        Bytes text = bytes_of(c.text);
        expected.insert(expected.end(), text.begin(), text.end());
        Bytes written = write_bytes([&](ALLEGRO_FILE *fp) { EXPECT_TRUE(r7f_fwrite_float(fp, c.value)); });
        EXPECT_EQ(written, expected);
        ALLEGRO_FILE *fp = open_bytes(written);
        float back = r7f_fread_float(fp);
        EXPECT_EQ(back, c.value);
        // -0.0 equals 0.0, so the comparison above would miss a lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        al_fclose(fp);
    }
}

TEST(FileFloat, EncodesAsLengthByteAndFixedText)
{
    expect_float_encodings();
}

/* Files must not depend on the user's locale: a comma decimal mark changes nothing. */
TEST(FileFloat, RoundTripUnderCommaDecimalLocale)
{
    // Copied into a string because later setlocale calls may overwrite the text that was returned.
    std::string saved = setlocale(LC_ALL, nullptr);
    const char *comma = nullptr;
    // Systems spell locale names differently, so the first one that is accepted is used.
    for(const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
    {
        if(setlocale(LC_ALL, name))
        {
            comma = name;
            break;
        }
    }
    if(!comma)
        GTEST_SKIP() << "no comma-decimal locale is installed (Debian package locales-all)";
    char probe[32];
    snprintf(probe, sizeof(probe), "%.1f", 1.5);
    // Proves that the chosen locale really prints a comma; without that the encodings below would
    // pass without testing anything.
    EXPECT_STREQ(probe, "1,5") << comma;
    expect_float_encodings();
    // The locale is shared by the process, and later tests would otherwise run under the comma.
    setlocale(LC_ALL, saved.c_str());
}

TEST(FileFloat, EndOfFileReadsZero)
{
    Bytes empty;
    ALLEGRO_FILE *fp = open_bytes(empty);
    EXPECT_EQ(r7f_fread_float(fp), 0.0f);
    al_fclose(fp);
}

TEST(FileFloat, ReadsTwoInSequence)
{
    Bytes bytes = write_bytes([](ALLEGRO_FILE *fp) {
        r7f_fwrite_float(fp, 3.0f);
        r7f_fwrite_float(fp, -0.5f);
    });
    ALLEGRO_FILE *fp = open_bytes(bytes);
    // Each read must take exactly its own length byte and text, here 9 bytes for 3.0 and then 10
    // for -0.5, or the second value would start in the wrong place.
    EXPECT_EQ(r7f_fread_float(fp), 3.0f);
    EXPECT_EQ(r7f_fread_float(fp), -0.5f);
    al_fclose(fp);
}

/* A write that cannot happen is reported, not claimed as done. */
TEST(FileFloat, FailedWriteIsReported)
{
    // The encoding of 1.5 needs nine bytes, so four cannot hold it.
    unsigned char small[4];
    ALLEGRO_FILE *fp = al_open_memfile(small, sizeof(small), "w");
    EXPECT_FALSE(r7f_fwrite_float(fp, 1.5f));
    al_fclose(fp);
}

/* None is stored as an empty string and reads back empty. */
TEST(FileString, EncodesAsLittleEndianLengthAndBytes)
{
    struct
    {
        const char *text;
        Bytes bytes;
        const char *read_back;
    } cases[] = {
        {"abc", {0x03, 0x00, 'a', 'b', 'c'}, "abc"},
        {nullptr, {0x00, 0x00}, ""},
        {"", {0x00, 0x00}, ""},
    };
    for(auto &c : cases)
    {
        SCOPED_TRACE(c.read_back);
        Bytes written = write_bytes([&](ALLEGRO_FILE *fp) { EXPECT_TRUE(r7f_save_string_f(fp, c.text)); });
        EXPECT_EQ(written, c.bytes);
        ALLEGRO_FILE *fp = open_bytes(written);
        char *text = r7f_load_string_f(fp);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.read_back);
        // The loaded string belongs to the caller and is released with free.
        free(text);
        al_fclose(fp);
    }
}

TEST(FileString, DamagedInputReadsAsNone)
{
    // The length is a signed 16-bit number, low byte first: FF FF is -1, and 05 00 promises five
    // bytes where two follow. Damage must give null, never the part that could be read.
    const std::pair<const char *, Bytes> cases[] = {
        {"negative length", {0xFF, 0xFF, 'a', 'b'}},
        {"bytes cut short", {0x05, 0x00, 'a', 'b'}},
        {"nothing after the length", {0x03, 0x00}},
        {"half a length", {0x03}},
        {"empty file", {}},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.first);
        Bytes bytes = c.second;
        ALLEGRO_FILE *fp = open_bytes(bytes);
        EXPECT_EQ(r7f_load_string_f(fp), nullptr);
        al_fclose(fp);
    }
}

TEST(FileString, LongestStringRoundTripsAndLongerIsRefused)
{
    // 32767 is 0x7FFF, the largest positive signed 16-bit length, stored as FF 7F. One character
    // more would turn the length negative.
    std::string longest(R7F_MAX_STRING_SIZE, 'x');
    Bytes written = write_bytes([&](ALLEGRO_FILE *fp) { EXPECT_TRUE(r7f_save_string_f(fp, longest.c_str())); });
    ASSERT_EQ(written.size(), 2u + R7F_MAX_STRING_SIZE);
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0x7F);
    ALLEGRO_FILE *fp = open_bytes(written);
    char *text = r7f_load_string_f(fp);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), longest);
    free(text);
    al_fclose(fp);

    std::string too_long(R7F_MAX_STRING_SIZE + 1, 'x');
    Bytes refused = write_bytes([&](ALLEGRO_FILE *fp) { EXPECT_FALSE(r7f_save_string_f(fp, too_long.c_str())); });
    // The refusal comes before the first byte, so no length is left in the file without its text.
    EXPECT_TRUE(refused.empty());
}

TEST(FileString, FailedWriteIsReported)
{
    // One byte fails already at the two-byte length. The four-byte buffer further down takes the
    // length and two of the three characters, so that write fails in the body.
    unsigned char small[1];
    ALLEGRO_FILE *fp = al_open_memfile(small, sizeof(small), "w");
    EXPECT_FALSE(r7f_save_string_f(fp, "abc"));
    al_fclose(fp);
    unsigned char short_body[4];
    fp = al_open_memfile(short_body, sizeof(short_body), "w");
    EXPECT_FALSE(r7f_save_string_f(fp, "abc"));
    al_fclose(fp);
}

TEST(FilePath, ExtensionAndFilename)
{
    // The cut is at the last dot, even when a slash follows it, and a name without a dot comes
    // back whole.
    const std::pair<const char *, const char *> extensions[] = {
        {"music.ogg", ".ogg"}, {"README", "README"}, {"a.b/c", ".b/c"}, {"x.tar.gz", ".gz"}};
    for(const auto &c : extensions)
        EXPECT_STREQ(r7f_get_path_extension(c.first), c.second) << c.first;
    // Both slash and backslash separate; when nothing follows the last separator, the result is
    // null rather than an empty string.
    const std::pair<const char *, const char *> filenames[] = {
        {"data/levels/", nullptr}, {"level.ini", "level.ini"}, {"data\\x.ini", "x.ini"},
        {"data/levels/a.ini", "a.ini"}, {"", nullptr}, {"dir\\", nullptr}};
    for(const auto &c : filenames)
    {
        const char *result = r7f_get_path_filename(c.first);
        if(c.second)
            EXPECT_STREQ(result, c.second) << c.first;
        else
            EXPECT_EQ(result, nullptr) << c.first;
    }
    const char *path = "a/b.ini";
    // The result points into the given path instead of at a copy, so it lives only as long as that
    // path.
    EXPECT_EQ(r7f_get_path_filename(path), path + 2);
}

TEST(FilePath, GetFilenameJoinsAndRefusesWhatDoesNotFit)
{
    ALLEGRO_PATH *directory = al_create_path_for_directory("/abc");
    char buffer[16];
    strcpy(buffer, "unchanged");
    // "/abc/x.ini" is ten characters and needs eleven bytes with its terminator. A size of 10 is
    // therefore refused with the buffer untouched, and 11 just fits.
    EXPECT_EQ(r7f_get_filename(directory, "x.ini", buffer, 10), nullptr);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(r7f_get_filename(directory, "x.ini", buffer, 11), buffer);
    EXPECT_STREQ(buffer, "/abc/x.ini");
    al_destroy_path(directory);
}

TEST(FileChecksum, SumsUnsignedBytes)
{
    std::string directory = scratch_directory();
    std::string abc = directory + "/abc.txt";
    write_file(abc, bytes_of("abc"));
    // 97 + 98 + 99 = 294.
    EXPECT_EQ(r7f_checksum_file(abc.c_str()), 294u);
    EXPECT_EQ(r7f_checksum_file((directory + "/missing").c_str()), 0u);
    std::string crlf = directory + "/crlf.txt";
    write_file(crlf, bytes_of("a\r\nb\r\n"));
    // The carriage returns are part of the sum, so the file has to be read without newline
    // translation.
    EXPECT_EQ(r7f_checksum_file(crlf.c_str()), 97u + 13 + 10 + 98 + 13 + 10);
    r7f_remove_directory(directory.c_str());
}

/* The sum is unsigned 32-bit: it passes INT32_MAX and wraps at 2^32. */
TEST(FileChecksum, LargeSumsAreUnsignedAndWrap)
{
    std::string directory = scratch_directory();
    // 16777217 bytes of 255 sum to 4278190335, beyond INT32_MAX. 16843009 of them reach exactly
    // 2^32 - 1, and one more byte wraps the sum to 254.
    const std::pair<size_t, uint32_t> cases[] = {
        {(1u << 24) + 1, 4278190335u}, {16843009, 4294967295u}, {16843010, 254u}};
    for(const auto &c : cases)
    {
        std::string name = directory + "/ff.bin";
        write_file(name, Bytes(c.first, 0xFF));
        EXPECT_EQ(r7f_checksum_file(name.c_str()), c.second) << c.first;
    }
    r7f_remove_directory(directory.c_str());
}

TEST(FileCopy, CopiesExactBytes)
{
    std::string directory = scratch_directory();
    std::string empty = directory + "/empty";
    write_file(empty, {});
    EXPECT_TRUE(r7f_copy_file(empty.c_str(), (directory + "/empty_copy").c_str()));
    // read_file alone could not tell an empty copy from a missing one.
    EXPECT_TRUE(exists(directory + "/empty_copy"));
    EXPECT_TRUE(read_file(directory + "/empty_copy").empty());

    Bytes content;
    // Since 7 is odd, i * 7 runs through all 256 byte values, zero and newline included.
    for(int i = 0; i < 10000; i++)
        content.push_back(static_cast<unsigned char>(i * 7));
    write_file(directory + "/data", content);
    EXPECT_TRUE(r7f_copy_file((directory + "/data").c_str(), (directory + "/data_copy").c_str()));
    EXPECT_EQ(read_file(directory + "/data_copy"), content);

    EXPECT_FALSE(r7f_copy_file((directory + "/missing").c_str(), (directory + "/x").c_str()));
    // A copy that fails for want of a source must not leave an empty destination behind.
    EXPECT_FALSE(exists(directory + "/x"));
    EXPECT_FALSE(r7f_copy_file((directory + "/data").c_str(), (directory + "/no/such/dir").c_str()));
    r7f_remove_directory(directory.c_str());
}

/* A destination that cannot take the bytes is a failed copy. */
TEST(FileCopy, FailedWritesAreReported)
{
    // On Linux this device opens normally but fails writes as if the disk were full, which reaches
    // the write errors without filling a disk.
    if(!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    std::string directory = scratch_directory();
    write_file(directory + "/data", Bytes(10000, 'x'));
    EXPECT_FALSE(r7f_copy_file((directory + "/data").c_str(), "/dev/full"));
    r7f_remove_directory(directory.c_str());
}

TEST(FileInfo, SizeTimeAndOpen)
{
    std::string directory = scratch_directory();
    ALLEGRO_PATH *path = al_create_path_for_directory(directory.c_str());
    ALLEGRO_FILE *fp = r7f_open_file(path, "made.bin", "wb");
    ASSERT_NE(fp, nullptr);
    al_fwrite(fp, "12345", 5);
    al_fclose(fp);
    std::string made = directory + "/made.bin";
    EXPECT_EQ(r7f_file_size(made.c_str()), 5);
    EXPECT_GT(r7f_get_file_mtime(made.c_str()), 0);
    EXPECT_EQ(r7f_file_size((directory + "/missing").c_str()), 0);
    EXPECT_EQ(r7f_get_file_mtime((directory + "/missing").c_str()), 0);
    EXPECT_EQ(r7f_open_file(path, "missing", "rb"), nullptr);
    al_destroy_path(path);
    r7f_remove_directory(directory.c_str());
}

typedef std::vector<std::pair<std::string, bool>> ScanLog;

static int log_entry(const char *filename, bool is_directory, void *data)
{
    static_cast<ScanLog *>(data)->push_back({filename, is_directory});
    // Zero lets the walk go on through the whole tree.
    return 0;
}

/* Builds a small tree whose creation order differs from the name order. */
static std::string make_tree(void)
{
    std::string top = scratch_directory();
    // mkdir makes one level at a time, so "/alpha" has to come before "/alpha/inner".
    for(const char *dir : {"/zeta", "/alpha", "/alpha/inner", "/mid"})
        mkdir((top + dir).c_str(), 0700);
    for(const char *file : {"/z.ini", "/b.ini", "/alpha/y.ini", "/alpha/inner/deep.ini", "/alpha/a.ini", "/a.ini"})
        write_file(top + file, bytes_of("x"));
    return top;
}

TEST(FileScan, WalksDepthFirstInNameOrder)
{
    std::string top = make_tree();
    // A directory is reported before its contents, and files and directories are sorted together:
    // "alpha" with all it holds comes between "a.ini" and "b.ini". A trailing slash on the start
    // path must not show up in the entries.
    ScanLog expected = {
        {top + "/a.ini", false},       {top + "/alpha", true},
        {top + "/alpha/a.ini", false}, {top + "/alpha/inner", true},
        {top + "/alpha/inner/deep.ini", false}, {top + "/alpha/y.ini", false},
        {top + "/b.ini", false},       {top + "/mid", true},
        {top + "/z.ini", false},       {top + "/zeta", true},
    };
    ScanLog log;
    EXPECT_TRUE(r7f_scan_files(top.c_str(), log_entry, false, &log));
    EXPECT_EQ(log, expected);
    ScanLog slash;
    EXPECT_TRUE(r7f_scan_files((top + "/").c_str(), log_entry, false, &slash));
    EXPECT_EQ(slash, expected);
    r7f_remove_directory(top.c_str());
}

TEST(FileScan, RefusesMissingDirectoriesAndOverlongPaths)
{
    ScanLog log;
    std::string top = scratch_directory();
    EXPECT_FALSE(r7f_scan_files((top + "/missing").c_str(), log_entry, false, &log));
    std::string overlong = top + "/" + std::string(R7F_SCAN_PATH_SIZE, 'a');
    EXPECT_FALSE(r7f_scan_files(overlong.c_str(), log_entry, false, &log));
    EXPECT_FALSE(r7f_scan_files((top + "/./").c_str(), log_entry, true, &log));
    // The three refused calls share one log, so this shows that none of them reached the callback.
    EXPECT_TRUE(log.empty());
    rmdir(top.c_str());
}

TEST(FileRemove, RemovesTreesAndReportsSubdirectories)
{
    std::string tree = make_tree();
    // The result says whether subdirectories were met, not whether the removal worked: the flat
    // directory below gives false and is gone all the same, and a missing one gives false too.
    EXPECT_TRUE(r7f_remove_directory(tree.c_str()));
    EXPECT_FALSE(exists(tree));

    std::string flat = scratch_directory();
    write_file(flat + "/one", bytes_of("1"));
    EXPECT_FALSE(r7f_remove_directory(flat.c_str()));
    EXPECT_FALSE(exists(flat));

    EXPECT_FALSE(r7f_remove_directory((flat + "/missing").c_str()));
}

/* Links inside the tree are removed as links; what they point to stays. */
TEST(FileRemove, NeverFollowsSymbolicLinks)
{
    std::string outside = scratch_directory();
    mkdir((outside + "/keep").c_str(), 0700);
    write_file(outside + "/keep/precious", bytes_of("p"));
    write_file(outside + "/file", bytes_of("f"));
    std::string tree = scratch_directory();
    mkdir((tree + "/sub").c_str(), 0700);
    // The directory link lies one level down, so the recursive step has to recognise it, while the
    // file link is met at the top.
    ASSERT_EQ(symlink((outside + "/keep").c_str(), (tree + "/sub/dir_link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/file").c_str(), (tree + "/file_link").c_str()), 0);

    EXPECT_TRUE(r7f_remove_directory(tree.c_str()));
    EXPECT_FALSE(exists(tree));
    EXPECT_TRUE(exists(outside + "/keep/precious"));
    EXPECT_TRUE(exists(outside + "/file"));
    r7f_remove_directory(outside.c_str());
}
