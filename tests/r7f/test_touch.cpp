// Touch slots from synthetic touch and mouse events: the mirrors of the primary
// touch, the round robin of real slots and the "any real touch" queries.
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"

#include <gtest/gtest.h>

namespace
{

// Feeds hand-built Allegro events straight into _r7f_handle_touch_event and reads the outcome from
// the global slot table or through the r7f_ queries. Slot 0 answers to the mouse and the primary
// touch, slot 1 to the primary touch alone, and fingers take slots 2 to 17 in turn. The table, the
// mouse state and the _r7f_touch_slot cursor are globals, so the fixture sets them up before each
// test and takes touch and mouse down in reverse order afterwards.
class TouchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_r7f_initialize_touch_data());
        ASSERT_TRUE(_r7f_initialize_mouse_state());
        // Clearing the slots leaves this cursor where it was, so it is set by hand; otherwise the
        // first finger of a test could land anywhere and the literal slots 2 and 3 below would not
        // hold.
        _r7f_touch_slot = R7F_TOUCH_FIRST_REAL;
    }
    void TearDown() override
    {
        _r7f_uninitialize_mouse();
        _r7f_uninitialize_touch_data();
    }
};

// The primary flag defaults to false, so later moves and ends of a primary touch arrive without it
// and can only be matched by their id.
void touch(unsigned int type, int id, float x, float y, bool primary = false)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.touch.id = id;
    event.touch.x = x;
    event.touch.y = y;
    event.touch.primary = primary;
    _r7f_handle_touch_event(&event);
}

// The time goes in through event.any because the timestamp belongs to the header that all Allegro
// events share. It matters only where a test compares motion with a warp.
void mouse(unsigned int type, int x, int y, double time = 0.0)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.button = 1;
    event.any.timestamp = time;
    _r7f_handle_touch_event(&event);
}

// A finished slot keeps its release flag for the queries but gives up its id, so -1 marks it as
// free again.
void expect_ended(int slot)
{
    const R7F_TOUCH_SLOT &s = _r7f_touch_state[slot];
    EXPECT_FALSE(s.active) << "slot " << slot;
    EXPECT_TRUE(s.released) << "slot " << slot;
    EXPECT_EQ(s.id, -1) << "slot " << slot;
}

} // namespace

TEST_F(TouchTest, SlotsStartFree)
{
    for(int i = 0; i < R7F_TOUCH_SLOTS; i++)
    {
        EXPECT_EQ(_r7f_touch_state[i].id, -1);
        EXPECT_FALSE(r7f_touch_active(i));
    }
}

TEST_F(TouchTest, PrimaryTouchIsMirroredInSlotsZeroAndOne)
{
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 7, 10, 20, true);
    for(int slot : {0, 1, 2})
    {
        EXPECT_TRUE(r7f_touch_active(slot)) << slot;
        EXPECT_TRUE(r7f_touch_pressed(slot)) << slot;
        EXPECT_EQ(_r7f_touch_state[slot].id, 7) << slot;
        EXPECT_TRUE(_r7f_touch_state[slot].primary) << slot;
    }
    touch(ALLEGRO_EVENT_TOUCH_MOVE, 7, 30, 40);
    for(int slot : {0, 1, 2})
        EXPECT_FLOAT_EQ(_r7f_touch_state[slot].real_x, 30.0f) << slot;

    // The end event carries a position of its own, and the slots must take it over even as they
    // become inactive.
    touch(ALLEGRO_EVENT_TOUCH_END, 7, 35, 45);
    for(int slot : {0, 1, 2})
    {
        expect_ended(slot);
        EXPECT_FLOAT_EQ(_r7f_touch_state[slot].real_y, 45.0f) << slot;
    }
}

TEST_F(TouchTest, SecondFingerLeavesTheMirrorsAlone)
{
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 1, 10, 10, true);
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 2, 50, 50, false);
    EXPECT_TRUE(r7f_touch_active(3));
    touch(ALLEGRO_EVENT_TOUCH_MOVE, 2, 60, 60);
    EXPECT_FLOAT_EQ(_r7f_touch_state[3].real_x, 60.0f);
    EXPECT_FLOAT_EQ(_r7f_touch_state[1].real_x, 10.0f);
    touch(ALLEGRO_EVENT_TOUCH_CANCEL, 2, 60, 60);
    expect_ended(3);
    EXPECT_TRUE(r7f_touch_active(1));
}

TEST_F(TouchTest, SeventeenthFingerReusesSlotTwo)
{
    // Ids 100 to 115 fill slots 2 to 17 and the cursor wraps back to 2. None of them has ended, so
    // id 200 overwrites the slot that id 100 still holds.
    for(int id = 0; id < 16; id++)
        touch(ALLEGRO_EVENT_TOUCH_BEGIN, 100 + id, 0, 0);
    EXPECT_EQ(_r7f_touch_slot, R7F_TOUCH_FIRST_REAL);
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 200, 5, 5);
    EXPECT_EQ(_r7f_touch_state[2].id, 200);
    EXPECT_EQ(_r7f_touch_slot, 3);
}

TEST_F(TouchTest, EndOfAnUnknownTouchIsIgnored)
{
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 1, 10, 10);
    touch(ALLEGRO_EVENT_TOUCH_END, 99, 0, 0);
    touch(ALLEGRO_EVENT_TOUCH_MOVE, 99, 0, 0);
    EXPECT_TRUE(r7f_touch_active(2));
    EXPECT_FLOAT_EQ(_r7f_touch_state[2].real_x, 10.0f);
    // Slot -1 asks about any real touch; the unknown end must not have left a release behind.
    EXPECT_FALSE(r7f_touch_released(-1));
}

TEST_F(TouchTest, AnyRealTouchQueries)
{
    EXPECT_FLOAT_EQ(r7f_get_touch_x(-1), R7F_TOUCH_NO_POSITION);
    EXPECT_FLOAT_EQ(r7f_get_touch_y(-1), R7F_TOUCH_NO_POSITION);
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 1, 10, 20);
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 2, 30, 40);
    // With offset 0 and scale 1 on both axes the view position equals the real one, so the queries
    // return the event coordinates.
    _r7f_update_touch_pos(-1, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(r7f_touch_active(-1));
    EXPECT_FLOAT_EQ(r7f_get_touch_x(-1), 10.0f);

    EXPECT_TRUE(r7f_use_touch_press(-1));
    EXPECT_FALSE(r7f_touch_pressed(2));
    EXPECT_TRUE(r7f_touch_pressed(3)) << "only the first finger's press is consumed";
    // The first call used up the press of slot 2, this one takes that of slot 3, and the next
    // finds none left.
    EXPECT_TRUE(r7f_use_touch_press(-1));
    EXPECT_FALSE(r7f_use_touch_press(-1));

    touch(ALLEGRO_EVENT_TOUCH_END, 1, 10, 20);
    EXPECT_FLOAT_EQ(r7f_get_touch_y(-1), 40.0f) << "the first active finger now is the second";
    EXPECT_TRUE(r7f_use_touch_release(-1));
    EXPECT_FALSE(r7f_use_touch_release(-1));
}

TEST_F(TouchTest, SlotZeroFollowsTheMouse)
{
    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 10, 20);
    EXPECT_TRUE(r7f_touch_active(0));
    EXPECT_TRUE(r7f_use_touch_press(0));
    EXPECT_TRUE(_r7f_touch_state[0].primary);
    EXPECT_FALSE(r7f_touch_active(1)) << "the mouse is not a touch";

    mouse(ALLEGRO_EVENT_MOUSE_AXES, 30, 40);
    EXPECT_FLOAT_EQ(_r7f_touch_state[0].real_x, 30.0f);
    _r7f_update_mouse_warp_time(5.0);
    // Stamped 4.0, before the warp at 5.0, so it is dropped; the events at 6.0 and 7.0 count as
    // later.
    mouse(ALLEGRO_EVENT_MOUSE_AXES, 99, 99, 4.0);
    EXPECT_FLOAT_EQ(_r7f_touch_state[0].real_x, 30.0f) << "motion from before a warp";

    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 50, 60, 6.0);
    EXPECT_FALSE(r7f_touch_active(0));
    EXPECT_TRUE(r7f_touch_released(0));
    mouse(ALLEGRO_EVENT_MOUSE_AXES, 70, 80, 7.0);
    EXPECT_FLOAT_EQ(_r7f_touch_state[0].real_x, 50.0f) << "an idle pointer does not move slot 0";
}

TEST_F(TouchTest, ViewPositionsOfOneSlotOrAllButTheMouse)
{
    _r7f_update_real_touch_pos(0, 100, 100);
    _r7f_update_real_touch_pos(5, 100, 100);
    _r7f_update_real_touch_pos(17, 100, 100);
    // The view position is (real - offset) / scale: x is (100 - 20) / 2 = 40 and y is (100 - 0) /
    // 4 = 25. Slot -1 leaves out slot 0, which has to be named to be updated.
    _r7f_update_touch_pos(-1, 20.0f, 2.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(_r7f_touch_state[5].x, 40.0f);
    EXPECT_FLOAT_EQ(_r7f_touch_state[17].y, 25.0f);
    EXPECT_FLOAT_EQ(_r7f_touch_state[0].x, 0.0f);
    _r7f_update_touch_pos(0, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(_r7f_touch_state[0].x, 100.0f);
}

TEST_F(TouchTest, SlotsOutsideTheTableAreRefused)
{
    // 17 is the last slot, so 18 is the first index past the table.
    for(int slot : {18, 19, 1000})
    {
        EXPECT_FALSE(r7f_touch_active(slot));
        EXPECT_FALSE(r7f_use_touch_press(slot));
        EXPECT_FALSE(r7f_use_touch_release(slot));
        EXPECT_FLOAT_EQ(r7f_get_touch_x(slot), R7F_TOUCH_NO_POSITION);
        _r7f_update_real_touch_pos(slot, 1, 1);
        _r7f_update_touch_pos(slot, 0.0f, 1.0f, 0.0f, 1.0f);
    }
}

TEST_F(TouchTest, ClearFreesEverySlotButKeepsTheRoundRobin)
{
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 1, 10, 10, true);
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 2, 10, 10);
    r7f_clear_touch_state();
    for(int i = 0; i < R7F_TOUCH_SLOTS; i++)
    {
        EXPECT_EQ(_r7f_touch_state[i].id, -1);
        EXPECT_FALSE(_r7f_touch_state[i].active);
        EXPECT_FALSE(_r7f_touch_state[i].pressed);
    }
    // Two begins moved the cursor from 2 to 4, and clearing does not rewind it.
    EXPECT_EQ(_r7f_touch_slot, 4);
}
