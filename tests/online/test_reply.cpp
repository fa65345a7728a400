/*
 * Checks how reply text is turned into a header, entries and fields, and which texts are refused.
 * A table feeds one parameterised test for the grammar, and separate tests cover size limits,
 * error replies, line reading, key masking and loading a reply from disk. Nothing here runs a
 * request: texts go straight to the functions, and the results are released with
 * r7net_destroy_data or free. The size limit is checked both for text in memory and for a file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "online/reply.h"
#include "online/runner.h"
#include "online_helpers.h"

namespace
{

// One expected lookup. The entry may lie past the last one, in which case null is expected as
// well.
struct Field
{
    int entry;
    const char *name;
    const char *value; /* null: the entry has no such field */
};

// One row of the table. With a null header the test stops after checking for null data, so the
// members after it do not matter.
struct ParseCase
{
    // Becomes part of the test's name, so it has to be unique and may hold just letters, digits
    // and underscores.
    const char *label;
    std::string text;
    const char *header; /* null: no data */
    int entries;
    // Field slots per entry, the same for all entries of a reply and set by the block with the
    // most lines. In two_entries bob has one field but 2 slots.
    int capacity;       /* -1: not checked */
    std::vector<Field> fields;
};

// The second entry has no score, so a lookup there must give null and not ann's 5.
const std::string ann_bob = "OK\r\n\r\n\tname: ann\r\n\tscore: 5\r\n\r\n\tname: bob\r\n\r\n";

class ReplyParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ReplyParse, GivesHeaderEntriesAndFields)
{
    const ParseCase &c = GetParam();
    R7NET_DATA *data = r7net_get_data_from_string(c.text.c_str());
    if(!c.header)
    {
        EXPECT_EQ(data, nullptr);
        r7net_destroy_data(data);
        return;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->header, c.header);
    EXPECT_EQ(data->entry_count, c.entries);
    // A capacity of -1 makes the condition false at once and skips the loop.
    for(int i = 0; c.capacity >= 0 && i < data->entry_count; i++)
        EXPECT_EQ(data->entry[i]->field_count, c.capacity) << "entry " << i;
    for(const Field &f : c.fields)
    {
        const char *value = r7net_get_data_entry_field(data, f.entry, f.name);
        // An absent field (null) and an empty value are different results; "name:x" gives the
        // second.
        if(f.value)
            EXPECT_STREQ(value, f.value) << f.entry << " " << f.name;
        else
            EXPECT_EQ(value, nullptr) << f.entry << " " << f.name;
    }
    r7net_destroy_data(data);
}

// Lines end in CR LF and a blank line closes a block, so a last block without one is dropped. The
// first character of a line is skipped whatever it is: ":a: 1" gives field a. The value starts two
// characters after the colon's position: "name:x" gives an empty value and "key:  v" gives " v".
// Lines without a usable colon add no field but still count as slots. A lone CR stops the reading
// of fields, so both entries exist but stay empty. Text starting with "Error" becomes the header
// whole.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyParse,
    testing::Values(
        ParseCase{"two_entries", ann_bob, "OK", 2, 2,
                  {{0, "name", "ann"}, {0, "score", "5"}, {1, "name", "bob"}, {1, "score", nullptr}}},
        ParseCase{"last_block_without_blank_line", "OK\r\n\r\n\tname: ann\r\n\tscore: 5\r\n\r\n\tname: bob\r\n", "OK", 1,
                  -1, {{0, "name", "ann"}, {1, "name", nullptr}}},
        ParseCase{"header_and_blank_line", "HEADER\r\n\r\n", "HEADER", 0, -1, {}},
        ParseCase{"header_without_blank_line", "HEADER", nullptr, 0, 0, {}},
        ParseCase{"header_line_only", "HEADER\r\n", nullptr, 0, 0, {}},
        ParseCase{"empty_text", "", nullptr, 0, 0, {}},
        ParseCase{"line_feeds_only", "OK\n\n\tname: ann\n\n", nullptr, 0, 0, {}},
        ParseCase{"value_after_colon_skips_one", "OK\r\n\r\n\tname:x\r\n\r\n", "OK", 1, -1, {{0, "name", ""}}},
        ParseCase{"colon_last_adds_nothing", "OK\r\n\r\n\tname:\r\n\tb: 2\r\n\r\n", "OK", 1, 2,
                  {{0, "name", nullptr}, {0, "b", "2"}}},
        ParseCase{"two_spaces_keep_one", "OK\r\n\r\n\tkey:  v\r\n\r\n", "OK", 1, -1, {{0, "key", " v"}}},
        ParseCase{"no_colon_adds_nothing", "OK\r\n\r\n\tplain\r\n\ta: 1\r\n\r\n", "OK", 1, 2,
                  {{0, "plain", nullptr}, {0, "a", "1"}}},
        ParseCase{"colon_as_first_character_is_skipped", "OK\r\n\r\n:a: 1\r\n\r\n", "OK", 1, -1, {{0, "a", "1"}}},
        ParseCase{"first_of_duplicate_names", "OK\r\n\r\n\ta: 1\r\n\ta: 2\r\n\r\n", "OK", 1, 2, {{0, "a", "1"}}},
        ParseCase{"lines_before_first_blank_ignored", "OK\r\n\tname: early\r\n\r\n\tname: ann\r\n\r\n", "OK", 1, -1,
                  {{0, "name", "ann"}}},
        ParseCase{"lone_cr_ends_line_pass", "OK\r\n\r\n\tname: a\rb\r\n\r\n\tname: c\r\n\r\n", "OK", 2, -1,
                  {{0, "name", nullptr}, {1, "name", nullptr}}},
        ParseCase{"error_reply_taken_whole", "Error: boom\r\n\r\n\tname: x\r\n\r\n", "Error: boom\r\n\r\n\tname: x\r\n\r\n",
                  0, -1, {}},
        ParseCase{"error_word_alone", "Error", "Error", 0, -1, {}},
        ParseCase{"ack_alone", "ack", "ack", 0, -1, {}},
        ParseCase{"short_words_are_not_special", "Erro", nullptr, 0, 0, {}},
        ParseCase{"ac_is_not_special", "ac", nullptr, 0, 0, {}},
        ParseCase{"garbage", "<html>\n\x01\x02\xff\r\r\r\n", nullptr, 0, 0, {}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.label); });

TEST(Reply, LongValueIsCopiedWhole)
{
    // Far longer than a typical line buffer, to show that the value is not cut.
    std::string value(100000, 'x');
    R7NET_DATA *data = r7net_get_data_from_string(("OK\r\n\r\n\tname: " + value + "\r\n\r\n").c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(r7net_get_data_entry_field(data, 0, "name")), value);
    r7net_destroy_data(data);
}

TEST(Reply, NullTextGivesNoData)
{
    EXPECT_EQ(r7net_get_data_from_string(nullptr), nullptr);
}

TEST(Reply, EntryIndexOutsideTheEntriesGivesNull)
{
    R7NET_DATA *data = r7net_get_data_from_string(ann_bob.c_str());
    ASSERT_NE(data, nullptr);
    // The valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside. "nam" shows that
    // names are compared whole, not by prefix.
    EXPECT_EQ(r7net_get_data_entry_field(data, -1, "name"), nullptr);
    EXPECT_EQ(r7net_get_data_entry_field(data, 2, "name"), nullptr);
    EXPECT_EQ(r7net_get_data_entry_field(data, 0, "nam"), nullptr);
    EXPECT_EQ(r7net_get_data_entry_field(nullptr, 0, "name"), nullptr);
    r7net_destroy_data(data);
}

TEST(Reply, ErrorMessageFollowsTheWordColonAndSpace)
{
    // The message is what follows the seven characters of "Error: ". When nothing follows it is
    // null although the reply is an error, so callers must ask r7net_is_error_reply and not rely
    // on the message.
    struct
    {
        const char *text;
        const char *message;
        bool is_error;
    } cases[] = {
        {"Error: boom", "boom", true}, {"Error: a", "a", true}, {"Error: ", nullptr, true},
        {"Error", nullptr, true},      {"ack", nullptr, false}, {"OK\r\n\r\n", nullptr, false},
    };
    for(const auto &c : cases)
    {
        R7NET_DATA *data = r7net_get_data_from_string(c.text);
        ASSERT_NE(data, nullptr) << c.text;
        if(c.message)
            EXPECT_STREQ(r7net_get_error(data), c.message);
        else
            EXPECT_EQ(r7net_get_error(data), nullptr) << c.text;
        EXPECT_EQ(r7net_is_error_reply(data), c.is_error) << c.text;
        r7net_destroy_data(data);
    }
}

TEST(Reply, ReplyOverOneMebibyteIsRefused)
{
    std::string body = "OK\r\n\r\n\tname: ";
    std::string tail = "\r\n\r\n";
    // The filler is the limit less the fixed parts, which makes the text exactly as long as
    // allowed.
    std::string fits = body + std::string(R7NET_MAX_REPLY_SIZE - body.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(fits.size(), static_cast<size_t>(R7NET_MAX_REPLY_SIZE));
    R7NET_DATA *data = r7net_get_data_from_string(fits.c_str());
    EXPECT_NE(data, nullptr);
    r7net_destroy_data(data);
    // The extra character follows the last closed block and would otherwise be ignored, so the
    // refusal is due to the size.
    EXPECT_EQ(r7net_get_data_from_string((fits + "x").c_str()), nullptr);
}

/* Many entries times a wide block would ask for billions of empty slots. */
TEST(Reply, TooManyFieldSlotsAreRefused)
{
    // The first entry gets the given number of lines and each other entry a single one, so a short
    // text can ask for many slots.
    auto reply = [](int entries, int lines) {
        std::string text = "OK\r\n\r\n";
        for(int i = 0; i < lines; i++)
            text += "\ta: 1\r\n";
        text += "\r\n";
        for(int i = 1; i < entries; i++)
            text += "\tb: 2\r\n\r\n";
        return text;
    };
    // Each entry gets as many slots as the widest block: 500 x 2000 = 1000000 is accepted, while
    // 600 x 2000 = 1200000 is refused below, though that text is just about 19 KB long.
    R7NET_DATA *data = r7net_get_data_from_string(reply(500, 2000).c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->entry_count, 500);
    EXPECT_EQ(data->entry[0]->field_count, 2000);
    EXPECT_STREQ(r7net_get_data_entry_field(data, 499, "b"), "2");
    r7net_destroy_data(data);
    EXPECT_EQ(r7net_get_data_from_string(reply(600, 2000).c_str()), nullptr);
}

TEST(Reply, LineReaders)
{
    // Starts at 99 so that the length of 0 for an empty line is seen to be written.
    size_t length = 99;
    EXPECT_TRUE(r7net_get_line("abc\r\ndef", &length));
    EXPECT_EQ(length, 3u);
    EXPECT_TRUE(r7net_get_line("\r\n", &length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(r7net_get_line("abc", &length));
    // A CR not followed by LF ends the search, even though a proper line end comes later.
    EXPECT_FALSE(r7net_get_line("ab\rc\r\n", &length));
    const char *text = "one\r\ntwo\r\nrest";
    char *line = r7net_read_line(&text);
    EXPECT_STREQ(line, "one");
    free(line);
    line = r7net_read_line(&text);
    EXPECT_STREQ(line, "two");
    free(line);
    // Without a line end nothing is consumed, so the pointer still stands at "rest".
    EXPECT_EQ(r7net_read_line(&text), nullptr);
    EXPECT_STREQ(text, "rest");
}

TEST(Reply, MaskHidesEveryUserKeyValue)
{
    // The mask is looser than the parser: a lone line feed also separates lines. It needs the
    // exact name at the start of a line, so "user_keys" and a user_key inside another value stay
    // visible. Eight stars hide the key's length, and a field without a value is left as it is.
    struct
    {
        const char *text;
        const char *masked;
    } cases[] = {
        {"OK\r\n\r\n\tuser_key: K1secret\r\n\r\n", "OK\r\n\r\n\tuser_key: ********\r\n\r\n"},
        {"OK\n\n user_key: abc\n user_key: def", "OK\n\n user_key: ********\n user_key: ********"},
        {"OK\r\n\r\n\tuser_keys: visible\r\n\tname: user_key: x\r\n", "OK\r\n\r\n\tuser_keys: visible\r\n\tname: user_key: x\r\n"},
        {"\tuser_key:\r\n", "\tuser_key:\r\n"},
        {"ack", "ack"},
    };
    for(const auto &c : cases)
    {
        char *masked = r7net_mask_user_keys(c.text);
        EXPECT_STREQ(masked, c.masked);
        free(masked);
    }
}

TEST(Reply, LoadFileReadsTerminatesAndDeletes)
{
    std::string dir = make_test_dir("load");
    std::string path = dir + "/reply";
    // The explicit length keeps the zero byte in the middle; a plain literal would end at "ab".
    write_text(path, std::string("ab\0cd", 5));
    char *text = r7net_load_file(path.c_str());
    ASSERT_NE(text, nullptr);
    // Six bytes are compared, the five from the file and the added terminator.
    EXPECT_EQ(std::string(text, 6), std::string("ab\0cd\0", 6));
    free(text);
    // Loading deletes the file, so the second load finds nothing and gives null.
    EXPECT_FALSE(file_exists(path));
    EXPECT_EQ(r7net_load_file(path.c_str()), nullptr);

    // An empty file gives an empty string, which differs from the null for a missing one.
    write_text(path, "");
    text = r7net_load_file(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    free(text);
}

TEST(Reply, LoadFileRefusesAFileOverOneMebibyte)
{
    std::string path = make_test_dir("load") + "/reply";
    write_text(path, std::string(R7NET_MAX_REPLY_SIZE, 'x'));
    char *text = r7net_load_file(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), static_cast<size_t>(R7NET_MAX_REPLY_SIZE));
    free(text);
    // One byte over the limit is refused, yet the file is deleted all the same, so no oversized
    // reply stays behind.
    write_text(path, std::string(R7NET_MAX_REPLY_SIZE + 1, 'x'));
    EXPECT_EQ(r7net_load_file(path.c_str()), nullptr);
    EXPECT_FALSE(file_exists(path));
}

} // namespace
