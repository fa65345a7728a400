// Key triples from synthetic keyboard events, the any-key triple, the consuming
// readers and the typed-character buffer.
#include "r7f/keyboard.h"
#include "r7f/keyboard_internal.h"

#include <gtest/gtest.h>

namespace
{

// Creates the keyboard state for each test and removes it afterwards, so no key or character
// carries over and KeyboardWithoutState finds none.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_r7f_initialize_keyboard_state());
    }
    void TearDown() override
    {
        _r7f_uninitialize_keyboard();
    }
};

// Fields not passed in stay zero. The handler is called directly, so its effect is visible as soon
// as this returns.
void send(unsigned int type, int keycode, int unichar = 0, bool repeat = false)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.keyboard.keycode = keycode;
    event.keyboard.unichar = unichar;
    event.keyboard.repeat = repeat;
    _r7f_handle_keyboard_event(&event);
}

void down(int key)
{
    send(ALLEGRO_EVENT_KEY_DOWN, key);
}

void up(int key)
{
    send(ALLEGRO_EVENT_KEY_UP, key);
}

// Sends only the character event, without a key down, so the key does not become held. The key
// code matters when repeat is set, as a repeat presses that key again.
void type_char(int c, bool repeat = false, int key = ALLEGRO_KEY_A)
{
    send(ALLEGRO_EVENT_KEY_CHAR, key, c, repeat);
}

} // namespace

TEST_F(KeyboardTest, PressHoldAndReleaseAcrossTicks)
{
    down(ALLEGRO_KEY_SPACE);
    EXPECT_TRUE(r7f_key_held(ALLEGRO_KEY_SPACE));
    EXPECT_TRUE(r7f_key_pressed(ALLEGRO_KEY_SPACE));
    EXPECT_TRUE(r7f_use_key_press(ALLEGRO_KEY_SPACE));
    // Consumed once: the next tick's reader sees the key held but not pressed.
    EXPECT_FALSE(r7f_use_key_press(ALLEGRO_KEY_SPACE));
    // r7f_key_pressed only looks at the flag, while r7f_use_key_press also clears it. Held is
    // separate and survives the consuming read.
    EXPECT_FALSE(r7f_key_pressed(ALLEGRO_KEY_SPACE));
    EXPECT_TRUE(r7f_key_held(ALLEGRO_KEY_SPACE));
    EXPECT_FALSE(r7f_key_released(ALLEGRO_KEY_SPACE));

    up(ALLEGRO_KEY_SPACE);
    EXPECT_FALSE(r7f_key_held(ALLEGRO_KEY_SPACE));
    EXPECT_TRUE(r7f_key_released(ALLEGRO_KEY_SPACE));
    EXPECT_TRUE(r7f_use_key_release(ALLEGRO_KEY_SPACE));
    EXPECT_FALSE(r7f_use_key_release(ALLEGRO_KEY_SPACE));
}

// A key tapped between two reads must not get lost: the release ends held but leaves the press
// flag for whoever reads it next.
TEST_F(KeyboardTest, PressStaysUntilSomeoneConsumesIt)
{
    down(ALLEGRO_KEY_ENTER);
    up(ALLEGRO_KEY_ENTER);
    EXPECT_TRUE(r7f_key_pressed(ALLEGRO_KEY_ENTER));
    EXPECT_TRUE(r7f_key_released(ALLEGRO_KEY_ENTER));
    EXPECT_FALSE(r7f_key_held(ALLEGRO_KEY_ENTER));
}

// Key 0 is one shared triple, not a count of keys that are down. Unlike an ordinary key, it also
// loses its press flag on release.
TEST_F(KeyboardTest, AnyKeyTripleFollowsTheLastChange)
{
    down(ALLEGRO_KEY_A);
    down(ALLEGRO_KEY_B);
    EXPECT_TRUE(r7f_key_held(0));
    EXPECT_TRUE(r7f_key_pressed(0));

    up(ALLEGRO_KEY_A);
    EXPECT_FALSE(r7f_key_held(0)) << "releasing A lets go of the any-key triple although B is down";
    EXPECT_FALSE(r7f_key_pressed(0));
    EXPECT_TRUE(r7f_use_key_release(0));

    up(ALLEGRO_KEY_B);
    // Held was already false for the triple, but B itself was still down, so its release raises
    // the flag again after the earlier one was consumed.
    EXPECT_TRUE(r7f_key_released(0));
}

// C was never down, so its key-up is dropped before it reaches the any-key triple, which would
// otherwise let go while A is still down.
TEST_F(KeyboardTest, KeyUpOfAKeyNotHeldChangesNothing)
{
    down(ALLEGRO_KEY_A);
    up(ALLEGRO_KEY_C);
    EXPECT_TRUE(r7f_key_held(0));
    EXPECT_TRUE(r7f_key_pressed(0));
    EXPECT_FALSE(r7f_key_released(0));
    EXPECT_FALSE(r7f_key_released(ALLEGRO_KEY_C));
}

TEST_F(KeyboardTest, AutoRepeatPressesTheKeyAgain)
{
    down(ALLEGRO_KEY_DOWN);
    ASSERT_TRUE(r7f_use_key_press(ALLEGRO_KEY_DOWN));
    // A character of 0 keeps the typed buffer out of this test. Only the repeat flag differs
    // between the two events, so it alone decides about the new press.
    type_char(0, false, ALLEGRO_KEY_DOWN);
    EXPECT_FALSE(r7f_key_pressed(ALLEGRO_KEY_DOWN)) << "a first character is no repeat";
    type_char(0, true, ALLEGRO_KEY_DOWN);
    EXPECT_TRUE(r7f_key_pressed(ALLEGRO_KEY_DOWN));
}

// Code 0 can be read as the any-key triple but is not accepted from an event. The character is
// sent as a repeat so that it too would set a press if the code were let through.
TEST_F(KeyboardTest, KeyCodesOutsideTheTableAreIgnored)
{
    for(int key : {-1, 0, R7F_KEY_COUNT, 1000})
    {
        down(key);
        type_char('x', true, key);
        EXPECT_FALSE(r7f_key_held(key)) << key;
        EXPECT_FALSE(r7f_use_key_press(key)) << key;
        EXPECT_FALSE(r7f_use_key_release(key)) << key;
    }
    EXPECT_FALSE(r7f_key_held(0)) << "no stray event reached the any-key triple";
}

TEST_F(KeyboardTest, ClearingKeysKeepsTypedCharacters)
{
    down(ALLEGRO_KEY_A);
    type_char('a');
    r7f_clear_key_states();
    EXPECT_FALSE(r7f_key_held(ALLEGRO_KEY_A));
    EXPECT_FALSE(r7f_key_pressed(0));
    EXPECT_EQ(r7f_get_char(0), 'a');
}

// First in, first out, with codes beyond ASCII returned whole. An empty buffer answers 0.
TEST_F(KeyboardTest, CharactersTypedInOneTickComeOutInTypingOrder)
{
    type_char('a');
    type_char('b');
    type_char(0x263A);
    EXPECT_EQ(r7f_get_char(0), 'a');
    EXPECT_EQ(r7f_get_char(0), 'b');
    EXPECT_EQ(r7f_get_char(0), 0x263A);
    EXPECT_FALSE(r7f_char_in_buffer());
    EXPECT_EQ(r7f_get_char(0), 0);
}

TEST_F(KeyboardTest, KeysWithoutACharacterStoreNothing)
{
    type_char(0);
    type_char(-1);
    EXPECT_FALSE(r7f_char_in_buffer());
    // Since 0 is the answer for an empty buffer, it can't be stored as a character.
    EXPECT_FALSE(r7f_put_char(0));
    // Editing keys stay for text entry to act on.
    for(int c : {8, 13, 127})
        type_char(c);
    EXPECT_EQ(r7f_get_char(0), 8);
    EXPECT_EQ(r7f_get_char(0), 13);
    EXPECT_EQ(r7f_get_char(0), 127);
}

TEST_F(KeyboardTest, BufferHoldsAtMost256Characters)
{
    // The letters cycle through the alphabet, so the last slot holds 'a' + 255 % 26 = 'a' + 21, a
    // 'v'. Finding it there afterwards shows that a full buffer drops the new character, from a
    // direct call or an event, and does not overwrite an old one.
    for(int i = 0; i < R7F_KEY_BUFFER_SIZE; i++)
        ASSERT_TRUE(r7f_put_char('a' + i % 26));
    EXPECT_FALSE(r7f_put_char('z'));
    type_char('!');
    EXPECT_EQ(_r7f_key_buffer->count, R7F_KEY_BUFFER_SIZE);
    EXPECT_EQ(_r7f_key_buffer->character[R7F_KEY_BUFFER_SIZE - 1], 'a' + (R7F_KEY_BUFFER_SIZE - 1) % 26);
    r7f_clear_chars();
    EXPECT_FALSE(r7f_char_in_buffer());
}

// Conversion happens on reading, by the flags given to r7f_get_char. Accented letters pass
// unchanged, and with both flags set lower case wins.
TEST_F(KeyboardTest, CaseConversionTouchesAsciiOnly)
{
    struct
    {
        int c, flags, expected;
    } cases[] = {
        {'A', R7F_CHAR_LOWER, 'a'}, {'a', R7F_CHAR_UPPER, 'A'}, {'q', R7F_CHAR_LOWER, 'q'},
        {'Q', 0, 'Q'},              {'1', R7F_CHAR_UPPER, '1'}, {0xC9, R7F_CHAR_LOWER, 0xC9},
        {0xE9, R7F_CHAR_UPPER, 0xE9}, {0x130, R7F_CHAR_LOWER, 0x130},
        {'a', R7F_CHAR_LOWER | R7F_CHAR_UPPER, 'a'},
    };
    for(const auto &c : cases)
    {
        ASSERT_TRUE(r7f_put_char(c.c));
        EXPECT_EQ(r7f_get_char(c.flags), c.expected) << c.c << " flags " << c.flags;
    }
}

// Uses no fixture, so there is no state behind these calls. Queries must answer false or 0, and
// the event handler and both clear functions must simply return.
TEST(KeyboardWithoutState, QueriesAreFalse)
{
    EXPECT_FALSE(r7f_key_held(ALLEGRO_KEY_A));
    EXPECT_FALSE(r7f_put_char('a'));
    EXPECT_EQ(r7f_get_char(0), 0);
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_KEY_DOWN;
    event.keyboard.keycode = ALLEGRO_KEY_A;
    _r7f_handle_keyboard_event(&event);
    r7f_clear_key_states();
    r7f_clear_chars();
}
