// Dictionary: loading word lists (well-formed and malformed), lookups by letter
// bucket, censor marks, sorting, trimming and saving.
#include "modules/dictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>

namespace fs = std::filesystem;

namespace
{

// Gives each test a directory of its own and two dictionary pointers that TearDown frees. A test
// normally turns literal bytes into a file with write, loads it through load, and then checks
// entries, lookups or the text that read returns after a save.
class Dictionary : public ::testing::Test
{
protected:
    fs::path dir;
    QB_DICTIONARY *dictionary = nullptr;
    QB_DICTIONARY *censor = nullptr;

    void SetUp() override
    {
        // The running test's name is part of the path, so two tests of this fixture running at
        // once do not overwrite each other's words.txt.
        dir = fs::temp_directory_path() / ("dictionary_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        // Runs after a failed ASSERT too, and with null for a test that never set the pointer, so
        // tests need no cleanup for what they store in these two members.
        qb_destroy_dictionary(dictionary);
        qb_destroy_dictionary(censor);
        fs::remove_all(dir);
    }

    std::string write(const std::string &name, const std::string &bytes)
    {
        fs::path path = dir / name;
        // Binary mode keeps \r\n and lone \n as given, which the line tests depend on. The
        // temporary stream closes at the end of this statement, so the bytes are on disk before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // The caller owns the result: store it in dictionary or censor, or destroy it by hand. A
    // second list in the same test takes another name so that it does not replace words.txt.
    QB_DICTIONARY *load(const std::string &bytes, const std::string &name = "words.txt")
    {
        return qb_load_dictionary(write(name, bytes).c_str());
    }

    std::string read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// One word per letter A..Z (lower case in the file), plus a few of A and C.
std::string alphabet_list(const std::string &skip = "")
{
    std::string text = "able 10\napple 5\narc -3\n";
    for(char c = 'b'; c <= 'z'; c++)
    {
        // Only b to z can be skipped, as the three A words are already in the text. Skipping c
        // would also drop cat and cattle, because the continue jumps over them.
        if(skip.find(c) != std::string::npos)
            continue;
        text += std::string(1, c) + "ox 1\n";
        // These follow "cox", so bucket C is out of order, and CAT is a prefix of CATTLE. Lookups
        // in this list therefore meet both an unsorted bucket and a near match.
        if(c == 'c')
            text += "cat 7\ncattle 2\n";
    }
    return text;
}

TEST_F(Dictionary, FindsWordsTypedInAnyCaseAfterAnUpperCaseFirstLetter)
{
    dictionary = load(alphabet_list());
    ASSERT_NE(dictionary, nullptr);
    // A null second field means the lookup must give -1. "cat" and "cAT" fail on their first
    // letter alone, '[' is the character right after 'Z' and so probes the upper edge of the
    // letter range, and CATS and CA show that neither a longer nor a shorter word counts as a
    // match.
    struct { const char *query; const char *found; } cases[] = {
        {"CAT", "CAT"}, {"Cat", "CAT"}, {"CaTtLe", "CATTLE"}, {"APPLE", "APPLE"}, {"ABLE", "ABLE"},
        {"ZOX", "ZOX"}, {"cat", nullptr}, {"cAT", nullptr}, {"1AB", nullptr}, {"", nullptr},
        {"CATS", nullptr}, {"CA", nullptr}, {"BOXES", nullptr}, {"[OX", nullptr},
    };
    for(const auto &c : cases)
    {
        int index = qb_word_in_dictionary(dictionary, c.query);
        if(c.found)
        {
            // Fatal on purpose: the next line uses index as an array subscript.
            ASSERT_GE(index, 0) << c.query;
            EXPECT_STREQ(dictionary->entry[index].word, c.found) << c.query;
        }
        else
            EXPECT_EQ(index, -1) << c.query;
    }
    EXPECT_EQ(qb_word_in_dictionary(dictionary, nullptr), -1);
    EXPECT_EQ(qb_word_in_dictionary(nullptr, "CAT"), -1);
}

TEST_F(Dictionary, EntriesAreTheLinesEndedByALineFeed)
{
    dictionary = load("ab 1\nbc 2\ncd 3");
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->count, 2);
    // Two finished lines of five bytes each put the position at 10, the start of the unfinished
    // "cd 3", which becomes no entry.
    EXPECT_EQ(dictionary->parse_position, 10);
    EXPECT_GE(qb_word_in_dictionary(dictionary, "BC"), 0);
    EXPECT_EQ(qb_word_in_dictionary(dictionary, "CD"), -1);
}

TEST_F(Dictionary, FilesWithoutALineFeedOrMissingFailToLoad)
{
    // The only line is unfinished, so there would be no entries, and the result is null instead of
    // an empty dictionary.
    EXPECT_EQ(load("ab 1"), nullptr);
    EXPECT_EQ(load(""), nullptr);
    EXPECT_EQ(qb_load_dictionary((dir / "missing.txt").c_str()), nullptr);
    // A directory can be opened for reading on some platforms, so here the failure may come from
    // the read and not from the open.
    EXPECT_EQ(qb_load_dictionary(dir.c_str()), nullptr);
    EXPECT_EQ(qb_load_dictionary(nullptr), nullptr);
}

TEST_F(Dictionary, AMissingLetterHidesThatLetterAndEveryLaterOne)
{
    dictionary = load(alphabet_list("m"));
    ASSERT_NE(dictionary, nullptr);
    EXPECT_GE(qb_word_in_dictionary(dictionary, "LOX"), 0);
    EXPECT_EQ(qb_word_in_dictionary(dictionary, "NOX"), -1);
    EXPECT_EQ(qb_word_in_dictionary(dictionary, "ZOX"), -1);
    // A start equal to count is one past the last entry, so a search of that bucket has nothing to
    // look at, although "nox" is in the entries.
    EXPECT_EQ(dictionary->first['N' - 'A'], dictionary->count);
}

TEST_F(Dictionary, NumbersAreReadAsDecimalTextWithSignAndSaturate)
{
    // The number ends at the first character that is not a digit, so "42\r" gives 42 and "5x"
    // gives 5. With no leading digits, as in "x5" or a bare "g", it is 0. The two eleven-digit
    // values do not fit 32 bits and stop at the nearest limit.
    dictionary = load("a 12\nb -7\nc +3\nd 42\r\ne   9\nf x5\ng\nh 99999999999\ni -99999999999\nj 5x\n");
    ASSERT_NE(dictionary, nullptr);
    const int32_t expected[] = {12, -7, 3, 42, 9, 0, 0, INT32_MAX, INT32_MIN, 5};
    ASSERT_EQ(dictionary->count, 10);
    for(int i = 0; i < 10; i++)
        EXPECT_EQ(dictionary->entry[i].number, expected[i]) << i;
    EXPECT_STREQ(dictionary->entry[3].word, "D");
    EXPECT_EQ(dictionary->entry[0].censored, 0);
}

// Lines without a space, empty lines and a carriage return after the word each stay
// one entry, so no later entry shifts and nothing is read past the text.
TEST_F(Dictionary, MalformedLinesStayOneEntryEach)
{
    // Four line feeds make four entries: the empty line is an entry with an empty word, and the
    // unfinished "def" is dropped.
    dictionary = load("abc\n\nbcd\r\ncde 4\ndef");
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->count, 4);
    EXPECT_STREQ(dictionary->entry[0].word, "ABC");
    EXPECT_STREQ(dictionary->entry[1].word, "");
    EXPECT_STREQ(dictionary->entry[2].word, "BCD");
    EXPECT_STREQ(dictionary->entry[3].word, "CDE");
    EXPECT_EQ(dictionary->entry[3].number, 4);
    EXPECT_GE(qb_word_in_dictionary(dictionary, "BCD"), 0);
    // Here the unfinished tail has no space either. The result is held in a local, so the test
    // destroys it itself.
    QB_DICTIONARY *last = load("abc 1\nxyz", "last.txt");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->count, 1);
    qb_destroy_dictionary(last);
}

TEST_F(Dictionary, BytesOutsideAsciiAndZeroBytesAreKeptInsideTheirLine)
{
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end. The lines take 6 + 6 + 4 = 16 bytes.
    dictionary = load(std::string("\xe9t\xe9 1\nb\0c 2\nc 3\n", 16));
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->count, 3);
    // Only the ASCII letter t is raised; the 0xE9 bytes on either side stay as they are.
    EXPECT_STREQ(dictionary->entry[0].word, "\xe9T\xe9");
    // The zero byte ends the word as a C string, but the rest of that line is still consumed, so
    // the next entry is C with 3.
    EXPECT_STREQ(dictionary->entry[1].word, "B");
    EXPECT_STREQ(dictionary->entry[2].word, "C");
    EXPECT_EQ(dictionary->entry[2].number, 3);
}

TEST_F(Dictionary, CensorshipMarksExactMatchesOnlyAndWordsStayValid)
{
    dictionary = load(alphabet_list());
    // Only cattle and CAT exist in the word list. The others must be passed over, including "1x",
    // whose first character belongs to no letter bucket.
    censor = load("cattle 0\nzebra 0\nCAT 1\nqux 0\n1x 0\n", "censored.txt");
    ASSERT_NE(dictionary, nullptr);
    ASSERT_NE(censor, nullptr);
    qb_apply_censorship_to_dictionary(dictionary, censor);
    // The second pass must change nothing: the sum below adds up the marks themselves, so a mark
    // that grew to 2 would give 4 instead of 2.
    qb_apply_censorship_to_dictionary(dictionary, censor);
    int cat = qb_word_in_dictionary(dictionary, "CAT");
    int cattle = qb_word_in_dictionary(dictionary, "CATTLE");
    ASSERT_GE(cat, 0);
    ASSERT_GE(cattle, 0);
    int marked = 0;
    for(int i = 0; i < dictionary->count; i++)
        marked += dictionary->entry[i].censored;
    EXPECT_EQ(marked, 2);
    EXPECT_TRUE(dictionary->entry[cat].censored);
    EXPECT_TRUE(dictionary->entry[cattle].censored);
    EXPECT_FALSE(dictionary->entry[qb_word_in_dictionary(dictionary, "COX")].censored);
}

// The shipped lists: every censor entry marks a word of the dictionary, the offensive
// words a player met on the title are marked and still found, and look-alikes are not.
TEST_F(Dictionary, ShippedCensorListMarksOffensiveWordsWhichStayWords)
{
    // Without the variable the lists are looked for under the current directory.
    const char *root = std::getenv("QB_BUILD_DIR");
    std::string misc = std::string(root ? root : ".") + "/data/misc/";
    dictionary = qb_load_dictionary((misc + "dictionary.txt").c_str());
    censor = qb_load_dictionary((misc + "censored.txt").c_str());
    ASSERT_NE(dictionary, nullptr);
    ASSERT_NE(censor, nullptr);
    qb_apply_censorship_to_dictionary(dictionary, censor);
    int marked = 0;
    for(int i = 0; i < dictionary->count; i++)
        marked += dictionary->entry[i].censored;
    // A censor entry that matches no word would leave the sum one short of the count.
    EXPECT_EQ(marked, censor->count);
    for(const char *word : {"NEGRO", "FART", "FARTING", "SEX", "SEXY", "FUCK", "SHIT", "DAMN", "HELL"})
    {
        int index = qb_word_in_dictionary(dictionary, word);
        ASSERT_GE(index, 0) << word;
        EXPECT_TRUE(dictionary->entry[index].censored) << word;
    }
    // FARTHER and SEXTANT begin with marked words, so matching by prefix would wrongly mark them.
    for(const char *word : {"ASSESS", "SPICY", "TITTER", "COCKPIT", "CLASSIC", "ANALYSIS", "FARTHER", "SEXTANT"})
    {
        int index = qb_word_in_dictionary(dictionary, word);
        ASSERT_GE(index, 0) << word;
        EXPECT_FALSE(dictionary->entry[index].censored) << word;
    }
}

TEST_F(Dictionary, SaveWritesUpperCaseLinesEndedByALineFeed)
{
    // The input mixes line ends and cases; the saved text must have neither the carriage return
    // nor lower case, and a number of 0 is still written out.
    dictionary = load("apple 5\r\nBox -2\nzoo 0\n");
    ASSERT_NE(dictionary, nullptr);
    std::string out = (dir / "saved.txt").string();
    ASSERT_TRUE(qb_save_dictionary(dictionary, out.c_str()));
    EXPECT_EQ(read(out), "APPLE 5\nBOX -2\nZOO 0\n");
    // The parent directories do not exist, and saving reports that as false.
    EXPECT_FALSE(qb_save_dictionary(dictionary, (dir / "no" / "such" / "dir.txt").c_str()));
}

TEST_F(Dictionary, TrimKeepsTheFirstOfEqualNeighboursUnlessItsNumberIsNegative)
{
    // AB keeps 1 over 2. BC drops its first entry because -1 is negative and keeps 3. DE keeps 5,
    // so a negative second entry is simply removed.
    dictionary = load("ab 1\nab 2\nbc -1\nbc 3\ncd 4\nde 5\nde -6\n");
    ASSERT_NE(dictionary, nullptr);
    qb_trim_dictionary(dictionary);
    std::string out = (dir / "trimmed.txt").string();
    ASSERT_TRUE(qb_save_dictionary(dictionary, out.c_str()));
    EXPECT_EQ(read(out), "AB 1\nBC 3\nCD 4\nDE 5\n");
}

TEST_F(Dictionary, SortOrdersEntriesByWordBytes)
{
    dictionary = load("cb 1\nab 2\nca 3\nb 4\n");
    ASSERT_NE(dictionary, nullptr);
    qb_sort_dictionary(dictionary);
    // B sorts between AB and CA because bytes are compared from the left and length matters only
    // when one word is a prefix of the other.
    const char *expected[] = {"AB", "B", "CA", "CB"};
    for(int i = 0; i < 4; i++)
        EXPECT_STREQ(dictionary->entry[i].word, expected[i]);
}

/* The walk from the bucket's start, as lookups once were: the reference the
   search by halves must agree with. */
int walk_bucket(const QB_DICTIONARY *dictionary, const char *word)
{
    if(word[0] < 'A' || word[0] > 'Z')
        return -1;
    // The bucket start may be count when a letter has no reachable entries, so the bounds are
    // tested before the first read.
    for(int i = dictionary->first[word[0] - 'A']; i >= 0 && i < dictionary->count; i++)
    {
        // The case of later letters is ignored here, while the range check above accepts only an
        // upper-case first letter, which gives the same rule as the real lookup.
        if(strcasecmp(dictionary->entry[i].word, word) == 0)
            return i;
        // Leaving the letter's run ends the walk, so a word further down, past another letter, is
        // not found.
        if(dictionary->entry[i].word[0] != word[0])
            return -1;
    }
    return -1;
}

TEST_F(Dictionary, LookupsFindWhatTheWalkFromTheBucketStartFinds)
{
    /* bucket A sorted with a duplicate and prefixes, bucket B out of order (such a
       bucket is walked), C a single word, then the rest of the alphabet */
    std::string long_word = "A" + std::string(80, 'q');
    // The seven A words take indices 0 to 6, with the long word at 5. BZ, BA and BM follow at 7, 8
    // and 9, which is where the fixed indices checked below come from.
    std::string list = "a 1\naa 1\naab 2\naab 3\nabc 1\n" + long_word + " 1\nazz 1\nbz 1\nba 1\nbm 1\nc 1\n";
    for(char c = 'd'; c <= 'z'; c++)
        list += std::string(1, c) + "x 1\n" + std::string(1, c) + "y 1\n";
    dictionary = load(list);
    ASSERT_NE(dictionary, nullptr);
    // Besides the hits, these include misses that fall before, between and after the words of a
    // bucket, such as A0, Ax and Azzz, and Zz beyond the last entry.
    const char *queries[] = {long_word.c_str(), "A", "Aa", "AAB", "Aab", "Ab", "Abc", "AZZ", "Azzz", "A0", "B", "Bz", "Ba", "Bm",
                             "Bb", "C", "Cc", "Dx", "Dy", "Dz", "Zy", "Zz", "Z", "Ax", "Ya"};
    for(const char *query : queries)
        EXPECT_EQ(qb_word_in_dictionary(dictionary, query), walk_bucket(dictionary, query)) << query;
    EXPECT_EQ(qb_word_in_dictionary(dictionary, "Aab"), 2) << "the first of equal words";
    EXPECT_EQ(qb_word_in_dictionary(dictionary, "Ba"), 8);
    EXPECT_EQ(qb_word_in_dictionary(dictionary, long_word.c_str()), 5);
    /* sorting moves entries under the first-letter index: still the walk's answer */
    qb_sort_dictionary(dictionary);
    // Only bucket B changes order, to BA, BM, BZ at 7 to 9; the letters keep their ranges, so
    // bucket starts taken at loading still point to the right runs.
    for(const char *query : queries)
        EXPECT_EQ(qb_word_in_dictionary(dictionary, query), walk_bucket(dictionary, query)) << query;
}

TEST_F(Dictionary, WordByIndexIsNoneOutsideTheDictionary)
{
    dictionary = load("ab 1\nbc 2\n");
    ASSERT_NE(dictionary, nullptr);
    EXPECT_STREQ(qb_get_dictionary_word(dictionary, 1), "BC");
    EXPECT_EQ(qb_get_dictionary_word(dictionary, 2), nullptr);
    EXPECT_EQ(qb_get_dictionary_word(dictionary, -1), nullptr);
    // In 32 bits this is the same pattern as -1, so the range check must hold whichever way the
    // index is read.
    EXPECT_EQ(qb_get_dictionary_word(dictionary, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(qb_get_dictionary_word(nullptr, 0), nullptr);
}

// Counts the allocations the loader makes through Allegro's memory interface.
int allocations = 0;
void *count_malloc(size_t n, int, const char *, const char *) { allocations++; return malloc(n); }
void count_free(void *p, int, const char *, const char *) { free(p); }
// Growing a block counts as well, so a loader that enlarged its array as words arrive would exceed
// the expected three.
void *count_realloc(void *p, size_t n, int, const char *, const char *) { allocations++; return realloc(p, n); }
void *count_calloc(size_t c, size_t n, int, const char *, const char *) { allocations++; return calloc(c, n); }

TEST_F(Dictionary, LoadingMakesThreeAllocationsWhateverTheWordCount)
{
    std::string path = write("words.txt", alphabet_list() + alphabet_list());
    // Opened before the counting interface is set, so Allegro's own allocations for the file are
    // not counted.
    ALLEGRO_FILE *file = al_fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ALLEGRO_MEMORY_INTERFACE counting = {count_malloc, count_free, count_realloc, count_calloc};
    al_set_memory_interface(&counting);
    allocations = 0;
    dictionary = qb_load_dictionary_f(file);
    int made = allocations;
    // Allegro keeps a pointer to the local struct, so the default must be back before this
    // function can return; that is why the assertions on the result come later. The dictionary can
    // still be freed afterwards, since the counting functions use plain malloc and free.
    al_set_memory_interface(nullptr);
    al_fclose(file);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(made, 3);
    // One copy of the list has 3 A words, 25 words for b to z, and cat and cattle: 30 lines, 60 in
    // all.
    EXPECT_EQ(dictionary->count, 2 * (3 + 25 + 2));
}

}
