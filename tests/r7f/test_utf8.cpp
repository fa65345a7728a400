// Steps over UTF-8 from outside: every step takes at least one byte, a refused
// sequence is one byte, and counting, offsets, prefixes and the validity check all
// follow the same steps.
#include "r7f/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs one table of byte strings through the r7f_utf8 functions. Each case lists the steps
// expected of it, as code point and bytes taken; walk() collects the steps that r7f_utf8_next
// really makes, and the second test computes count, offsets, last start, prefixes and validity
// from the same lists. A new row in the table therefore extends both tests. R stands for a refused
// byte in the rows.
const int32_t R = R7F_UTF8_REFUSED;

struct Step
{
    int32_t codepoint;
    size_t size;
    bool operator==(const Step &other) const
    {
        return codepoint == other.codepoint && size == other.size;
    }
};

// GoogleTest finds this operator through the namespace of Step and uses it to print the lists when
// a comparison fails.
std::ostream &operator<<(std::ostream &out, const Step &step)
{
    return out << "{" << step.codepoint << ", " << step.size << "}";
}

struct Case
{
    const char *name;
    std::string text;
    std::vector<Step> steps;
};

// C3 A9 decodes as (3 << 6) | 0x29 = 0xE9. After a refusal the walk retries at the very next byte,
// so E2 C3 A9 is one refused byte and then a whole 0xE9. The NUL row passes its length, since a
// plain literal would end at the NUL.
const Case cases[] = {
    {"empty", "", {}},
    {"ASCII", "Hi", {{'H', 1}, {'i', 1}}},
    {"a NUL byte is a character", std::string("a\0b", 3), {{'a', 1}, {0, 1}, {'b', 1}}},
    {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {{0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}}},
    {"the last code point", "\xf4\x8f\xbf\xbf", {{0x10FFFF, 4}}},
    {"above U+10FFFF", "\xf4\x90\x80\x80hi", {{R, 1}, {R, 1}, {R, 1}, {R, 1}, {'h', 1}, {'i', 1}}},
    {"lead bytes past F4", "\xf5\x80\xff", {{R, 1}, {R, 1}, {R, 1}}},
    {"truncated at the end", "a\xe2\x82", {{'a', 1}, {R, 1}, {R, 1}}},
    {"truncated before a letter", "\xe2\x82z", {{R, 1}, {R, 1}, {'z', 1}}},
    {"lone continuation bytes", "\x80\xbf", {{R, 1}, {R, 1}}},
    {"overlong two bytes", "\xc0\xaf\xc1\xbf", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
    {"overlong three bytes", "\xe0\x80\xaf", {{R, 1}, {R, 1}, {R, 1}}},
    {"overlong four bytes", "\xf0\x8f\xbf\xbf", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
    {"a surrogate", "\xed\xa0\x80", {{R, 1}, {R, 1}, {R, 1}}},
    {"a character after a refused lead", "\xe2\xc3\xa9", {{R, 1}, {0xE9, 2}}},
};

std::vector<Step> walk(const std::string &text)
{
    std::vector<Step> steps;
    size_t position = 0;
    for(;;)
    {
        size_t before = position;
        int32_t c = r7f_utf8_next(text.data(), text.size(), &position);
        if(c == R7F_UTF8_END)
        {
            EXPECT_EQ(position, before) << "the end does not move";
            return steps;
        }
        steps.push_back({c, position - before});
        // Each step takes a byte or more, so there can be no more steps than bytes; stopping here
        // turns an endless loop into a failure.
        if(position <= before || steps.size() > text.size())
        {
            ADD_FAILURE() << "the walk did not advance at byte " << before;
            return steps;
        }
    }
}

TEST(Utf8, EveryStepTakesACharacterOrOneRefusedByte)
{
    for(const Case &c : cases)
        EXPECT_EQ(walk(c.text), c.steps) << c.name;
}

// Counting, offsets, the last step, prefixes and validity agree with the steps.
TEST(Utf8, DerivedWalksFollowTheSameSteps)
{
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const char *text = c.text.data();
        size_t size = c.text.size();
        std::vector<size_t> starts;
        bool valid = true;
        size_t end = 0;
        for(const Step &step : c.steps)
        {
            // A step starts where the sizes before it add up to, so steps of 2, 3 and 4 bytes
            // start at 0, 2 and 5.
            starts.push_back(end);
            end += step.size;
            valid = valid && step.codepoint != R;
        }
        EXPECT_EQ(r7f_utf8_count(text, size), c.steps.size());
        for(size_t i = 0; i < starts.size(); i++)
            EXPECT_EQ(r7f_utf8_offset(text, size, i), starts[i]) << "step " << i;
        EXPECT_EQ(r7f_utf8_offset(text, size, starts.size()), size);
        // An index beyond the last step is held at the size of the text.
        EXPECT_EQ(r7f_utf8_offset(text, size, starts.size() + 3), size);
        EXPECT_EQ(r7f_utf8_last(text, size), starts.empty() ? 0 : starts.back());
        EXPECT_EQ(r7f_utf8_valid(text, size), valid);
        for(size_t limit = 0; limit <= size + 1; limit++)
        {
            // The prefix ends at the last start not above the limit: with starts 0, 2, 5 and size
            // 9, limit 4 gives 2 and limit 9 gives 9.
            size_t expected = limit >= size ? size : 0;
            for(size_t start : starts)
                if(start <= limit && limit < size)
                    expected = start;
            EXPECT_EQ(r7f_utf8_prefix(text, size, limit), expected) << "limit " << limit;
        }
    }
}

TEST(Utf8, NoTextAndPositionsPastTheEndEndTheWalk)
{
    size_t position = 0;
    EXPECT_EQ(r7f_utf8_next(nullptr, 4, &position), R7F_UTF8_END);
    EXPECT_EQ(r7f_utf8_next("ab", 2, nullptr), R7F_UTF8_END);
    position = 5;
    EXPECT_EQ(r7f_utf8_next("ab", 2, &position), R7F_UTF8_END);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(r7f_utf8_count(nullptr, 3), 0u);
    // No text is invalid even at size 0, while the empty string in the table is valid.
    EXPECT_FALSE(r7f_utf8_valid(nullptr, 0));
}

} // namespace
