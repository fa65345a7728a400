// Player profile: the byte layout of "profile.dat", the old slot numbering, damaged
// and hostile files, atomic saves, the word history and the legacy import.
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "modules/profile_internal.h"
#include "r7f/config.h"
#include "r7f/config_internal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

typedef std::vector<uint8_t> Bytes;

// Stores v with the lowest byte first, so 0x12345678 becomes 78 56 34 12 whatever the host's byte
// order. The at() call throws on an offset past the end, so a wrong fixture offset fails the test
// instead of corrupting memory.
void put32(Bytes &b, size_t offset, uint32_t v)
{
    for(int i = 0; i < 4; i++)
        b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const Bytes &b, size_t offset)
{
    // The fourth byte is widened to uint32_t before its shift because a promoted int would have a
    // byte of 0x80 or more pushed into its sign bit.
    return b.at(offset) | (b.at(offset + 1) << 8) | (b.at(offset + 2) << 16) | (static_cast<uint32_t>(b.at(offset + 3)) << 24);
}

void put_name(Bytes &b, size_t offset, const char *name)
{
    // No terminator is copied. The name counts as terminated because the builders zero the buffer
    // first, so it must be shorter than its 256-byte field.
    memcpy(&b.at(offset), name, strlen(name));
}

// "profile.dat" built by hand from the layout: header, name, history, counters,
// progress, games, then 9-byte (value, extra, pending) records per slot.
Bytes profile_file(uint8_t version, const char *name, const std::vector<uint32_t> &history)
{
    size_t n4 = history.size() * 4;
    // The fixed part is 1516 bytes: 16 header, 256 name, 4 count, 16 counters, 64 progress, 4
    // games, two tables of 64 * 9 = 576, and 4 flag bytes at the end. Each history entry adds 4
    // and shifts everything behind it, which is why later offsets carry a 4 * n term.
    Bytes b(1516 + n4, 0);
    memcpy(&b[0], "QBRP", 4);
    b[15] = version;
    put_name(b, 16, name);
    // The count is stored at 272, right after the name field (16 + 256), and the entries follow
    // from 276.
    put32(b, 272, static_cast<uint32_t>(history.size()));
    for(size_t i = 0; i < history.size(); i++)
        put32(b, 276 + 4 * i, history[i]);
    return b;
}

// Start of a slot's 9-byte record: value at +0, extra at +4, pending byte at +8. With three
// history entries, slot 1 of the scores lies at 360 + 12 + 9 = 381. The word table begins 576
// bytes later, after 64 score records.
size_t score_record(size_t n, int slot) { return 360 + 4 * n + 9 * slot; }
size_t word_record(size_t n, int slot) { return 936 + 4 * n + 9 * slot; }

// A filled profile and its file as the layout says it must be written.
void fill_profile(QB_PROFILE *p)
{
    strcpy(p->name, "ZOE");
    // Room for five entries while three are used, so the tests can tell capacity from count: the
    // two spare entries must not reach the file. A failed ASSERT here returns from this helper,
    // not from the calling test.
    ASSERT_TRUE(qb_expand_profile(p, 5));
    // The history holds a repeated word and a value with the top bit set, so dropping duplicates
    // or reading entries as signed would show up.
    p->history[0] = 7;
    p->history[1] = 0xDEADBEEF;
    p->history[2] = 7;
    p->history_count = 3;
    p->play_ticks = 216000;
    p->moves = 11;
    p->undos = 12;
    p->invalid_words = 13;
    for(int k = 0; k < 16; k++)
        p->story_progress[k] = 150 * k + 1;
    p->games_played = 42;
    p->high_score[1] = 5000;
    p->high_score_extra[1] = 9;
    p->high_score_pending[1] = 1;
    // A negative score checks that the sign survives the trip through the unsigned 32-bit file
    // field.
    p->high_score[24] = -3;
    p->best_word[0] = 123;
    p->best_word_extra[0] = 77;
    p->best_word_pending[0] = 1;
    // 65536 does not fit in 16 bits, so a best word index narrowed on the way would come back as
    // 0.
    p->best_word[63] = 65536;
    p->flags = QB_PROFILE_FLAG_UNLOCKED | QB_PROFILE_FLAG_TUTORIAL_GURU;
}

// Spells out by hand the bytes that saving fill_profile()'s result must give. The two functions
// have to be changed together, and this one must not use the saving code, or the comparison would
// prove nothing.
Bytes filled_fixture()
{
    Bytes b = profile_file(1, "ZOE", {7, 0xDEADBEEF, 7});
    const size_t n = 3;
    b[16 + 4] = 'T';   // the whole name field is written as held: "ZOE" over "GUEST"
    put32(b, 276 + 4 * n, 216000);
    put32(b, 280 + 4 * n, 11);
    put32(b, 284 + 4 * n, 12);
    put32(b, 288 + 4 * n, 13);
    for(int k = 0; k < 16; k++)
        put32(b, 292 + 4 * n + 4 * k, 150 * k + 1);
    put32(b, 356 + 4 * n, 42);
    put32(b, score_record(n, 1), 5000);
    put32(b, score_record(n, 1) + 4, 9);
    b[score_record(n, 1) + 8] = 1;
    put32(b, score_record(n, 24), static_cast<uint32_t>(-3));
    // Slots without a best word hold -1, which is FF FF FF FF in the file. This pass covers the
    // whole table, so it has to come before slots 0 and 63 get their real values.
    for(int slot = 0; slot < 64; slot++)
        put32(b, word_record(n, slot), 0xFFFFFFFF);
    put32(b, word_record(n, 0), 123);
    put32(b, word_record(n, 0) + 4, 77);
    b[word_record(n, 0) + 8] = 1;
    put32(b, word_record(n, 63), 65536);
    // The flags are the last four bytes. For n = 3 they start at 1524, which makes the file 1528
    // bytes long.
    put32(b, 1512 + 4 * n, 0x30);
    return b;
}

// Legacy multi-profile file: "QBP", version at 15, count at 16, 804 + 4n per record.
struct LegacyRecord
{
    std::string name;
    std::vector<uint32_t> history;
    int32_t high[64];
    int32_t best[64];
};

// The count written to the header is independent of records.size(), so a test can build a file
// that announces more or fewer records than it contains.
Bytes legacy_file(uint8_t version, int32_t count, const std::vector<LegacyRecord> &records)
{
    Bytes b(20, 0);
    memcpy(&b[0], "QBP", 3);
    b[15] = version;
    put32(b, 16, static_cast<uint32_t>(count));
    for(const LegacyRecord &r : records)
    {
        // The start of the record is taken before the buffer grows. Records have no fixed stride:
        // each is 4 bytes longer per history entry, so the next one can be found only by reading
        // this one's count.
        size_t at = b.size();
        size_t n = r.history.size();
        b.resize(at + 804 + 4 * n, 0);
        put_name(b, at, r.name.c_str());
        put32(b, at + 256, static_cast<uint32_t>(n));
        for(size_t i = 0; i < n; i++)
            put32(b, at + 260 + 4 * i, r.history[i]);
        // From here, behind the history, come 544 fixed bytes: four counters, two single values,
        // 64 scores at +24, 64 best words at +280 and two closing values at +536 and +540. With
        // the 260 bytes before the history that gives 804.
        size_t c = at + 260 + 4 * n;
        for(int i = 0; i < 4; i++)
            put32(b, c + 4 * i, 100 + i);
        // Old records hold a single progress value here, where QB_PROFILE has sixteen.
        put32(b, c + 16, 450);
        put32(b, c + 20, 8);
        for(int i = 0; i < 64; i++)
        {
            put32(b, c + 24 + 4 * i, static_cast<uint32_t>(r.high[i]));
            put32(b, c + 280 + 4 * i, static_cast<uint32_t>(r.best[i]));
        }
        put32(b, c + 536, 0x12345678);
        put32(b, c + 540, 0x21);
    }
    return b;
}

// Every score is 1000 + old slot and every best word 2000 + old slot, so a value found after
// loading tells which old slot it came from: 1003 in a new slot means old slot 3.
LegacyRecord numbered_record(const std::string &name, std::vector<uint32_t> history = {})
{
    LegacyRecord r{name, history, {}, {}};
    for(int i = 0; i < 64; i++)
    {
        r.high[i] = 1000 + i;
        r.best[i] = 2000 + i;
    }
    return r;
}

// Gives each test an empty directory of its own, named after the test, and a profile pointer that
// is released at the end. A test that stores its profile there must not destroy it itself.
class Profile : public ::testing::Test
{
protected:
    fs::path dir;
    std::string path;
    QB_PROFILE *profile = nullptr;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("profile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left, since several tests count the files in
        // this directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "profile.dat").string();
    }

    void TearDown() override
    {
        // Puts the real writer back even when a test stops at a failed ASSERT while write_half is
        // installed; otherwise the saves of later tests in the same process would fail too.
        _qb_profile_fwrite = al_fwrite;
        qb_destroy_profile(profile);
        fs::remove_all(dir);
    }

    void write(const std::string &file, const Bytes &bytes)
    {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and can be loaded straight away.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    }

    // Returns the whole file. One that cannot be opened gives an empty vector, the same as a file
    // of zero bytes, so tests check existence separately where it matters.
    Bytes read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    size_t files_in_dir()
    {
        // Counts direct entries only, directories and pipes included. A temporary file left behind
        // by a save raises the number.
        return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    }

    // Checks the state of a profile nothing was loaded into. Unused best words are -1 because 0 is
    // a valid word index, while unused scores are plain 0, and no history buffer is allocated
    // until one is needed.
    void expect_fresh(const QB_PROFILE *p)
    {
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->name, "GUEST");
        EXPECT_EQ(p->history, nullptr);
        EXPECT_EQ(p->history_capacity, 0u);
        EXPECT_EQ(p->history_count, 0u);
        EXPECT_EQ(p->play_ticks + p->moves + p->undos + p->invalid_words + p->flags, 0u);
        EXPECT_EQ(p->games_played, 0);
        for(int i = 0; i < 64; i++)
        {
            EXPECT_EQ(p->best_word[i], -1);
            EXPECT_EQ(p->high_score[i], 0);
        }
    }
};

TEST_F(Profile, FreshProfileSavesAs1516BytesAndLoadsBack)
{
    profile = qb_create_profile();
    expect_fresh(profile);
    ASSERT_TRUE(qb_save_profile(profile, path.c_str()));
    Bytes expected = profile_file(1, "GUEST", {});
    // Even a fresh profile is not all zeros on disk, as its 64 empty best words are stored as -1.
    for(int slot = 0; slot < 64; slot++)
        put32(expected, word_record(0, slot), 0xFFFFFFFF);
    EXPECT_EQ(read(path), expected);
    QB_PROFILE *loaded = qb_load_profile(path.c_str());
    expect_fresh(loaded);
    qb_destroy_profile(loaded);
    EXPECT_FALSE(fs::exists(path + ".bad"));
}

TEST_F(Profile, FilledProfileIsWrittenByteForByteAsTheLayoutAndReadBack)
{
    profile = qb_create_profile();
    fill_profile(profile);
    ASSERT_TRUE(qb_save_profile(profile, path.c_str()));
    Bytes saved = read(path);
    // 1516 + 3 * 4: the size follows the history count of 3, not the capacity of 5.
    ASSERT_EQ(saved.size(), 1528u);
    EXPECT_EQ(saved, filled_fixture());
    EXPECT_EQ(get32(saved, 272), 3u);
    EXPECT_EQ(get32(saved, 288), 216000u);

    std::string fixture = (dir / "fixture.dat").string();
    write(fixture, filled_fixture());
    QB_PROFILE *loaded = qb_load_profile(fixture.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->history_capacity, 3u);
    EXPECT_EQ(loaded->history_count, 3u);
    EXPECT_EQ(loaded->history[1], 0xDEADBEEFu);
    // The memcmp covers the whole struct, including the bytes behind the name's terminator.
    // History pointer and capacity differ for good reason (3 loaded, 5 in the original), so they
    // are levelled first. The copy borrows profile's buffer and must not be destroyed; the loaded
    // profile is.
    QB_PROFILE same = *loaded;
    same.history = profile->history;
    same.history_capacity = profile->history_capacity;
    EXPECT_EQ(memcmp(&same, profile, sizeof(QB_PROFILE)), 0);
    qb_destroy_profile(loaded);
}

TEST_F(Profile, VersionZeroFilesUseTheOldSlotNumbering)
{
    Bytes b = profile_file(0, "OLD", {});
    // Each value carries its old slot number, so the checks below can read the mapping directly.
    for(int i = 0; i < 64; i++)
    {
        put32(b, score_record(0, i), 500 + i);
        put32(b, score_record(0, i) + 4, 900 + i);
        // Pending is set for old slots 3 and 63 alone, to show that the flag moves along with its
        // score.
        b[score_record(0, i) + 8] = static_cast<uint8_t>(i == 3 || i == 63);
        put32(b, word_record(0, i), 10 + i);
    }
    write(path, b);
    profile = qb_load_profile(path.c_str());
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->name, "OLD");
    // Old slot 0 goes to 24, old 1 to 0, old 3 to 2, and 63 stays. New slots 3 and 30 receive
    // nothing and keep the defaults, 0 for scores and -1 for words, although the file has values
    // at those positions.
    EXPECT_EQ(profile->high_score[24], 500);
    EXPECT_EQ(profile->high_score[0], 501);
    EXPECT_EQ(profile->high_score[2], 503);
    EXPECT_EQ(profile->high_score_extra[2], 903);
    EXPECT_EQ(profile->high_score_pending[2], 1);
    EXPECT_EQ(profile->high_score[63], 563);
    EXPECT_EQ(profile->high_score_pending[63], 1);
    EXPECT_EQ(profile->high_score[3], 0);
    EXPECT_EQ(profile->high_score[30], 0);
    EXPECT_EQ(profile->best_word[24], 10);
    EXPECT_EQ(profile->best_word[63], 73);
    EXPECT_EQ(profile->best_word[3], -1);
}

// Files the reader must refuse: each leaves a fresh profile, and the refused file is
// kept beside it so that the next save cannot overwrite it.
TEST_F(Profile, RefusedFilesGiveAFreshProfileAndAreKeptAsBad)
{
    Bytes good = filled_fixture();
    Bytes huge = good;
    // With 32-bit arithmetic, 4 * 0xFFFFFFFF wraps to -4 and the expected size would be 1512, less
    // than the 1528 bytes present. The count therefore has to be checked without overflow before
    // anything is allocated or read.
    put32(huge, 272, 0xFFFFFFFF);
    Bytes one_too_many = good;
    // Four entries would need 1532 bytes and the file has 1528. This is the smallest excess
    // possible.
    put32(one_too_many, 272, 4);
    Bytes unterminated = good;
    // Fills all 256 bytes of the name field, so a string function run on it would go on into the
    // history count.
    memset(&unterminated[16], 'A', 256);
    Bytes wrong_magic = good;
    wrong_magic[0] = 'X';
    Bytes version7 = good;
    version7[15] = 7;
    struct { const char *what; Bytes bytes; } cases[] = {
        {"empty", Bytes()},
        {"short header", Bytes(good.begin(), good.begin() + 10)},
        {"cut at 1000", Bytes(good.begin(), good.begin() + 1000)},
        {"last byte missing", Bytes(good.begin(), good.end() - 1)},
        {"huge history count", huge},
        {"history count beyond the file", one_too_many},
        {"name without terminator", unterminated},
        {"wrong magic", wrong_magic},
        {"unknown version", version7},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this the copy of the previous case would still hold the name, and the next
        // refused file would be kept under a numbered one.
        fs::remove(path + ".bad");
        write(path, c.bytes);
        QB_PROFILE *loaded = qb_load_profile(path.c_str());
        expect_fresh(loaded);
        qb_destroy_profile(loaded);
        // The refused file is renamed, not copied: its old name is free afterwards and the bytes
        // under ".bad" are unchanged.
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(read(path + ".bad"), c.bytes);
    }
}

TEST_F(Profile, EarlierBadCopiesAreNeverOverwritten)
{
    // Neither file begins with the magic, so both are refused. They differ in length and content
    // so that the two kept copies cannot be confused.
    Bytes first(20, 1), second(30, 2);
    write(path, first);
    qb_destroy_profile(qb_load_profile(path.c_str()));
    write(path, second);
    profile = qb_load_profile(path.c_str());
    // Saving after the refusals writes a new 1516-byte file and must leave both kept copies alone.
    ASSERT_TRUE(qb_save_profile(profile, path.c_str()));
    EXPECT_EQ(read(path + ".bad"), first);
    EXPECT_EQ(read(path + ".bad.1"), second);
    EXPECT_EQ(read(path).size(), 1516u);
}

TEST_F(Profile, MissingFileGivesNone)
{
    EXPECT_EQ(qb_load_profile(path.c_str()), nullptr);
    EXPECT_EQ(qb_load_profile(nullptr), nullptr);
    // A failed lookup has no side effects: no empty profile is created and nothing is set aside.
    EXPECT_EQ(files_in_dir(), 0u);
}

// Indexes that lie outside the dictionary are kept in the file but name no word.
TEST_F(Profile, StoredWordIndexesOutsideTheDictionaryNameNoWord)
{
    write(path, filled_fixture());
    profile = qb_load_profile(path.c_str());
    ASSERT_NE(profile, nullptr);
    std::string words = (dir / "words.txt").string();
    std::ofstream(words, std::ios::binary) << "ab 1\nbc 2\n";
    QB_DICTIONARY *dictionary = qb_load_dictionary(words.c_str());
    ASSERT_NE(dictionary, nullptr);
    // The dictionary has two words. The three lookups try an index beyond its end (123), the "no
    // word" value -1, and 0xDEADBEEF, which is negative if taken as a signed 32-bit number.
    EXPECT_EQ(qb_get_dictionary_word(dictionary, profile->best_word[0]), nullptr);
    EXPECT_EQ(qb_get_dictionary_word(dictionary, profile->best_word[2]), nullptr);
    EXPECT_EQ(qb_get_dictionary_word(dictionary, profile->history[1]), nullptr);
    qb_destroy_dictionary(dictionary);
}

// Stands in for al_fwrite through the _qb_profile_fwrite hook. Half of the data really is written
// and the short count is returned, as on a full disk, so the saver has to compare the result with
// the size it asked for.
size_t write_half(ALLEGRO_FILE *file, const void *data, size_t size)
{
    return al_fwrite(file, data, size / 2);
}

TEST_F(Profile, AnInterruptedSaveLeavesTheOldFileIntact)
{
    profile = qb_create_profile();
    fill_profile(profile);
    ASSERT_TRUE(qb_save_profile(profile, path.c_str()));
    Bytes before = read(path);
    strcpy(profile->name, "CHANGED");
    // Uses the two spare entries from fill_profile(), so the changed profile has another size than
    // the saved one: 1516 + 5 * 4 = 1536.
    profile->history_count = 5;
    _qb_profile_fwrite = write_half;
    EXPECT_FALSE(qb_save_profile(profile, path.c_str()));
    EXPECT_EQ(read(path), before);
    // One file means the half-written output was removed as well, and that it had not been written
    // over the real file.
    EXPECT_EQ(files_in_dir(), 1u);
    _qb_profile_fwrite = al_fwrite;
    ASSERT_TRUE(qb_save_profile(profile, path.c_str()));
    EXPECT_EQ(read(path).size(), 1536u);
    EXPECT_FALSE(qb_save_profile(profile, (dir / "missing" / "profile.dat").c_str()));
}

// The errno open_denied() reports. It is a global because the open hook is a plain function
// pointer that cannot carry data.
int denied_errno = 0;

int open_denied(const char *, int)
{
    errno = denied_errno;
    return -1;
}

// What loading says of each kind of file, and that a file it could not read, or could
// not set aside, is left exactly as it was.
TEST_F(Profile, LoadingSaysWhatBecameOfTheFileAndLeavesWhatItCannotUse)
{
    Bytes good = filled_fixture();
    Bytes damaged(good.begin(), good.begin() + 1000);
    std::string every_name_taken = "every .bad name taken";
    // One row per outcome. Kind decides what is put at the path, and open_error makes the open
    // itself fail, which also works when the tests run as root, where file permissions would not
    // stop it.
    struct Case
    {
        const char *what;
        const char *kind; // "file", "damaged", "taken", "directory", "pipe", "none"
        int open_error;   // the open fails with this errno; 0: it opens
        R7F_LOAD_RESULT result;
        int error;
    } cases[] = {
        {"valid", "file", 0, R7F_LOAD_LOADED, 0},
        {"missing", "none", 0, R7F_LOAD_MISSING, ENOENT},
        {"no permission", "file", EACCES, R7F_LOAD_UNREADABLE, EACCES},
        {"input/output error", "file", EIO, R7F_LOAD_UNREADABLE, EIO},
        {"directory", "directory", 0, R7F_LOAD_UNREADABLE, EISDIR},
        {"named pipe", "pipe", 0, R7F_LOAD_UNREADABLE, R7F_ERROR_NOT_REGULAR_FILE},
        {"damaged", "damaged", 0, R7F_LOAD_REFUSED, 0},
        {"damaged, every .bad name taken", "taken", 0, R7F_LOAD_REFUSED_HELD, EEXIST},
    };
    int (*real_open)(const char *, int) = _r7f_open_proc;
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty directory, otherwise a kept copy or a pipe from the
        // previous one would change the outcome and the file count.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string kind = c.kind;
        if(kind == "file")
            write(path, good);
        else if(kind == "damaged" || kind == "taken")
            write(path, damaged);
        else if(kind == "directory")
        {
            fs::create_directory(path);
            write(path + "/inside", Bytes(3, 7));
        }
        else if(kind == "pipe")
        {
            // Opening a pipe for reading in blocking mode waits for a writer, and there is none
            // here, so a reader that did so would hang this test instead of failing it.
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        // Takes all hundred names, ".bad" for i = 0 and then ".bad.1" to ".bad.99". Each file
        // holds its own number as its one byte, so an overwritten one can be recognised.
        for(int i = 0; kind == "taken" && i < 100; i++)
            write(path + ".bad" + (i ? "." + std::to_string(i) : std::string()), Bytes(1, static_cast<uint8_t>(i)));
        size_t files_before = files_in_dir();
        denied_errno = c.open_error;
        _r7f_open_proc = c.open_error ? open_denied : real_open;
        R7F_LOAD load;
        QB_PROFILE *loaded = qb_read_profile(path.c_str(), &load);
        // Restored right after the call and before any check, because TearDown() does not reset
        // this hook.
        _r7f_open_proc = real_open;
        EXPECT_EQ(load.result, c.result);
        EXPECT_EQ(load.error, c.error);
        if(c.result == R7F_LOAD_MISSING || c.result == R7F_LOAD_UNREADABLE)
        {
            EXPECT_EQ(loaded, nullptr);
        }
        else if(c.result == R7F_LOAD_LOADED)
        {
            EXPECT_STREQ(loaded->name, "ZOE");
        }
        else
            expect_fresh(loaded);
        qb_destroy_profile(loaded);
        if(c.result == R7F_LOAD_REFUSED)
        {
            EXPECT_EQ(std::string(load.kept), path + ".bad");
            EXPECT_EQ(read(path + ".bad"), damaged);
            EXPECT_FALSE(fs::exists(path));
            // A refused file has been moved, so the checks below for an untouched directory do not
            // apply to it.
            continue;
        }
        // nothing was moved, made or changed
        EXPECT_EQ(files_in_dir(), files_before);
        if(kind == "file")
        {
            EXPECT_EQ(read(path), good);
        }
        if(kind == "taken")
        {
            EXPECT_EQ(read(path), damaged);
            EXPECT_EQ(read(path + ".bad.99"), Bytes(1, 99));
        }
        if(kind == "directory")
        {
            EXPECT_EQ(read(path + "/inside"), Bytes(3, 7));
        }
    }
}

TEST_F(Profile, AFailedSaveGivesItsReason)
{
    profile = qb_create_profile();
    // Cleared so that an errno left over from an earlier call cannot pass for the reason of this
    // failure.
    errno = 0;
    EXPECT_FALSE(qb_save_profile(profile, (dir / "missing" / "profile.dat").c_str()));
    EXPECT_EQ(errno, ENOENT);
    _qb_profile_fwrite = write_half;
    errno = 0;
    EXPECT_FALSE(qb_save_profile(profile, path.c_str()));
    // The half write returns a short count without necessarily setting errno, so the save has to
    // see to it that a reason is there. Which one is left open.
    EXPECT_NE(errno, 0);
    EXPECT_EQ(files_in_dir(), 0u);
}

TEST_F(Profile, HistoryGrowsByTheAskedAmountAndOnAppendWhenFull)
{
    profile = qb_create_profile();
    // Growing by nothing succeeds and allocates nothing.
    EXPECT_TRUE(qb_expand_profile(profile, 0));
    EXPECT_EQ(profile->history, nullptr);
    ASSERT_TRUE(qb_expand_profile(profile, 1000));
    EXPECT_EQ(profile->history_capacity, 1000u);
    // The first 1000 words fill the buffer exactly. Word 1001 finds it full and makes it grow by
    // another 1000, and the entries on both sides of that border are checked to show that the old
    // contents were carried over.
    for(uint32_t i = 0; i < 1001; i++)
        ASSERT_TRUE(qb_add_profile_word(profile, i));
    EXPECT_EQ(profile->history_count, 1001u);
    EXPECT_EQ(profile->history_capacity, 2000u);
    EXPECT_EQ(profile->history[999], 999u);
    EXPECT_EQ(profile->history[1000], 1000u);

    QB_PROFILE *empty = qb_create_profile();
    // Appending to a profile without a buffer allocates the first 1000 entries by itself.
    ASSERT_TRUE(qb_add_profile_word(empty, 4));
    EXPECT_EQ(empty->history_capacity, 1000u);
    qb_destroy_profile(empty);
}

TEST_F(Profile, GrowingPastTheCountRangeFailsAndChangesNothing)
{
    profile = qb_create_profile();
    ASSERT_TRUE(qb_expand_profile(profile, 10));
    uint32_t *history = profile->history;
    // 10 + (UINT32_MAX - 5) wraps to 4 in 32 bits. An unchecked sum would shrink the buffer while
    // reporting success; the call must fail and keep both pointer and capacity.
    EXPECT_FALSE(qb_expand_profile(profile, UINT32_MAX - 5));
    EXPECT_EQ(profile->history, history);
    EXPECT_EQ(profile->history_capacity, 10u);
}

// Adds the loaded record list to the Profile fixture. It is released before the base class cleans
// up.
class LegacyProfiles : public Profile
{
protected:
    QB_LEGACY_PROFILES *legacy = nullptr;

    void TearDown() override
    {
        qb_destroy_legacy_profiles(legacy);
        Profile::TearDown();
    }

    // Writes the bytes to the same "old.prf" on every call. The caller owns the result and has to
    // store it in legacy or destroy it.
    QB_LEGACY_PROFILES *load(const Bytes &bytes)
    {
        std::string file = (dir / "old.prf").string();
        write(file, bytes);
        return qb_load_legacy_profiles(file.c_str());
    }
};

TEST_F(LegacyProfiles, RecordsAreReadWithTheOldSlotsAndATerminator)
{
    legacy = load(legacy_file(1, 2, {numbered_record("ANN", {3, 4}), numbered_record("")}));
    ASSERT_NE(legacy, nullptr);
    ASSERT_EQ(legacy->count, 2);
    const QB_PROFILE &ann = legacy->profile[0];
    EXPECT_STREQ(ann.name, "ANN");
    ASSERT_EQ(ann.history_count, 2u);
    EXPECT_EQ(ann.history[1], 4u);
    EXPECT_EQ(ann.play_ticks, 100u);
    EXPECT_EQ(ann.invalid_words, 103u);
    // The single old progress value lands in the first entry; the other fifteen stay 0.
    EXPECT_EQ(ann.story_progress[0], 450u);
    for(int k = 1; k < 16; k++)
        EXPECT_EQ(ann.story_progress[k], 0u);
    EXPECT_EQ(ann.games_played, 8);
    EXPECT_EQ(ann.flags, 0x21u);
    EXPECT_EQ(ann.high_score[24], 1000);
    EXPECT_EQ(ann.high_score[0], 1001);
    EXPECT_EQ(ann.high_score[2], 1003);
    EXPECT_EQ(ann.high_score[63], 1063);
    EXPECT_EQ(ann.high_score[3], 0);
    EXPECT_EQ(ann.best_word[24], 2000);
    EXPECT_EQ(ann.best_word[2], 2003);
    EXPECT_EQ(ann.best_word[63], 2063);
    EXPECT_EQ(ann.best_word[3], -1);
    EXPECT_EQ(ann.best_word[40], -1);
    for(int i = 0; i < 64; i++)
        EXPECT_EQ(ann.high_score_extra[i] + ann.best_word_extra[i] + ann.high_score_pending[i] + ann.best_word_pending[i], 0);
    EXPECT_STREQ(legacy->profile[1].name, "ERROR");
    // The list ends with an all-zero profile behind the last record, so the array holds count + 1
    // elements.
    QB_PROFILE zero = {};
    EXPECT_EQ(memcmp(&legacy->profile[2], &zero, sizeof(QB_PROFILE)), 0);
}

TEST_F(LegacyProfiles, VersionTwoKeepsOnlyTheOldCasualPuzzleAndGuruBestWords)
{
    legacy = load(legacy_file(2, 1, {numbered_record("BO")}));
    ASSERT_NE(legacy, nullptr);
    const QB_PROFILE &bo = legacy->profile[0];
    // The three words come from old slots 1, 2 and 3, hence 2001 to 2003. Old slot 0 would go to
    // 24, but in version 2 its word is dropped, while its score still arrives there as 1000.
    EXPECT_EQ(bo.best_word[0], 2001);
    EXPECT_EQ(bo.best_word[1], 2002);
    EXPECT_EQ(bo.best_word[2], 2003);
    for(int i = 3; i < 64; i++)
        EXPECT_EQ(bo.best_word[i], -1) << i;
    EXPECT_EQ(bo.high_score[24], 1000);
}

TEST_F(LegacyProfiles, DamagedFilesAreRefused)
{
    Bytes good = legacy_file(1, 2, {numbered_record("A", {1}), numbered_record("B")});
    Bytes huge_count = good;
    put32(huge_count, 16, 0x7FFFFFFF);
    Bytes one_more = good;
    put32(one_more, 16, 3);
    Bytes zero = good;
    put32(zero, 16, 0);
    Bytes negative = good;
    put32(negative, 16, 0xFFFFFFFF);
    Bytes huge_history = good;
    // The first record starts at 20, right after the header, and its history count lies 256 bytes
    // into it.
    put32(huge_history, 20 + 256, 0xFFFFFFFF);
    Bytes history_past_end = good;
    // The first record has one history entry and takes 808 bytes, so the second starts at 828. Its
    // count is raised from 0 to 2, which needs 8 bytes more than the file has.
    put32(history_past_end, 20 + 804 + 4 + 256, 2);
    Bytes unterminated = good;
    memset(&unterminated[20 + 808], 'N', 256);
    Bytes wrong_magic = good;
    wrong_magic[2] = 'R';
    struct { const char *what; Bytes bytes; } cases[] = {
        {"empty", Bytes()},
        {"header only", Bytes(good.begin(), good.begin() + 20)},
        {"cut inside the second record", Bytes(good.begin(), good.end() - 100)},
        {"huge record count", huge_count},
        {"one record too many", one_more},
        {"no records", zero},
        {"negative record count", negative},
        {"huge history count", huge_history},
        {"history past the end", history_past_end},
        {"name without terminator", unterminated},
        {"wrong magic", wrong_magic},
    };
    for(const auto &c : cases)
        EXPECT_EQ(load(c.bytes), nullptr) << c.what;
    EXPECT_EQ(qb_load_legacy_profiles((dir / "missing").c_str()), nullptr);
    // The unchanged file loads, so the refusals above come from the damage done to each copy and
    // not from a mistake in the fixture.
    legacy = load(good);
    EXPECT_NE(legacy, nullptr);
}

TEST_F(LegacyProfiles, AnImportThatFailsSaysWhetherTheFileCouldNotBeReadOrIsNoProfileFile)
{
    std::string pipe = (dir / "pipe.prf").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string random = (dir / "random.prf").string();
    // Repeatable noise from a multiplication instead of a random generator. It is longer than a
    // full record, so size alone does not rule it out.
    Bytes noise(5000);
    for(size_t i = 0; i < noise.size(); i++)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    write(random, noise);
    struct
    {
        std::string file;
        int error;
    } cases[] = {
        {(dir / "missing.prf").string(), ENOENT},
        {dir.string(), EISDIR},
        {pipe, R7F_ERROR_NOT_REGULAR_FILE},
        {random, 0},
    };
    for(const auto &c : cases)
    {
        // A start value no case expects, which proves that the function sets the error itself,
        // also when it is 0: the file could be read but is no profile file.
        int error = -99;
        EXPECT_EQ(qb_read_legacy_profiles(c.file.c_str(), &error), nullptr) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
}

TEST_F(LegacyProfiles, TakingARecordOverMovesItsHistory)
{
    legacy = load(legacy_file(1, 2, {numbered_record("A"), numbered_record("B", {9, 8, 7})}));
    ASSERT_NE(legacy, nullptr);
    profile = qb_create_profile();
    // The target already owns a buffer, so taking the record over has to replace an existing
    // history, not just fill an empty one.
    ASSERT_TRUE(qb_expand_profile(profile, 1000));
    // Valid indexes run from 0 to count - 1. Index 2 is the terminating entry and must be refused
    // like a negative one.
    EXPECT_FALSE(qb_take_legacy_profile(legacy, 2, profile));
    EXPECT_FALSE(qb_take_legacy_profile(legacy, -1, profile));
    ASSERT_TRUE(qb_take_legacy_profile(legacy, 1, profile));
    EXPECT_STREQ(profile->name, "B");
    ASSERT_EQ(profile->history_count, 3u);
    EXPECT_EQ(profile->history[2], 7u);
    // The buffer now belongs to profile. Clearing the source pointer keeps TearDown(), which
    // destroys both objects, from freeing it twice.
    EXPECT_EQ(legacy->profile[1].history, nullptr);
    ASSERT_TRUE(qb_save_profile(profile, path.c_str()));
    EXPECT_EQ(read(path).size(), 1528u);
}

}
