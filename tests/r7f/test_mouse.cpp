// Mouse button triples, the pointer, the wheel and motion, and the warp time from
// synthetic mouse events.
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"

#include <gtest/gtest.h>

namespace
{

// The touch data is set up along with the mouse because a warp also writes touch slot 0. Tear-down
// runs in the reverse order.
class MouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        ASSERT_TRUE(_r7f_initialize_mouse_state());
        ASSERT_TRUE(_r7f_initialize_touch_data());
    }
    void TearDown() override
    {
        _r7f_uninitialize_touch_data();
        _r7f_uninitialize_mouse();
    }
};

// Builds a zeroed event with the given fields. The default time of 0.0 still moves the pointer as
// long as no warp has raised the warp time.
ALLEGRO_EVENT mouse_event(unsigned int type, int x = 0, int y = 0, unsigned int button = 1, double time = 0.0)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.button = button;
    event.any.timestamp = time;
    return event;
}

void send(ALLEGRO_EVENT event)
{
    _r7f_handle_mouse_event(&event);
}

} // namespace

TEST_F(MouseTest, ButtonPressHoldAndRelease)
{
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 10, 20, 2));
    EXPECT_TRUE(r7f_mouse_button_held(1)) << "Allegro's button 2 is button 1";
    // The first use takes the press, so a second finds none. The held state is separate and lasts
    // until the button goes up.
    EXPECT_TRUE(r7f_use_mouse_button_press(1));
    EXPECT_FALSE(r7f_use_mouse_button_press(1));
    EXPECT_TRUE(r7f_mouse_button_held(1));
    EXPECT_EQ(_r7f_mouse_state->x, 10);
    EXPECT_EQ(_r7f_mouse_state->y, 20);

    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 30, 40, 2));
    EXPECT_FALSE(r7f_mouse_button_held(1));
    // Asking whether a button was released leaves the release in place; only the use call below
    // removes it.
    EXPECT_TRUE(r7f_mouse_button_released(1));
    EXPECT_TRUE(r7f_use_mouse_button_release(1));
    EXPECT_FALSE(r7f_mouse_button_released(1));
    EXPECT_EQ(_r7f_mouse_state->x, 30);
}

TEST_F(MouseTest, ButtonUpWithoutDownIsIgnored)
{
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 30, 40, 1));
    EXPECT_FALSE(r7f_mouse_button_released(0));
    // The whole event is dropped, position included: x stays 0 instead of becoming 30.
    EXPECT_EQ(_r7f_mouse_state->x, 0);
}

TEST_F(MouseTest, ButtonsOutsideSixteenAreIgnored)
{
    // Allegro counts buttons from 1, so 0 would map to index -1 and 17 to index 16, both just
    // outside the table.
    for(unsigned int button : {0u, 17u, 40u})
        send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5, button));
    for(int b = 0; b < R7F_MOUSE_BUTTONS; b++)
        EXPECT_FALSE(r7f_mouse_button_held(b)) << b;
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5, 16));
    EXPECT_TRUE(r7f_mouse_button_held(15));
    for(int b : {-1, 16, 100})
    {
        EXPECT_FALSE(r7f_mouse_button_held(b));
        EXPECT_FALSE(r7f_use_mouse_button_press(b));
    }
}

TEST_F(MouseTest, ViewPositionFromTheInputView)
{
    send(mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 100, 60));
    // The arguments are offset and scale for x, then for y: (100 - 20) / 2 = 40 and (60 - 10) /
    // 0.5 = 100.
    _r7f_update_mouse_pos(20.0f, 2.0f, 10.0f, 0.5f);
    EXPECT_FLOAT_EQ(r7f_get_mouse_x(), 40.0f);
    EXPECT_FLOAT_EQ(r7f_get_mouse_y(), 100.0f);
}

TEST_F(MouseTest, MotionAccumulatesUntilRead)
{
    ALLEGRO_EVENT event = mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 5, 5);
    event.mouse.dx = 3;
    event.mouse.dy = -7;
    event.mouse.dz = 1;
    event.mouse.z = 4;
    send(event);
    send(event);
    // The wheel position z is absolute and stays 4 after two events, while dx, dy and dz add up: 3
    // + 3, -7 - 7 and 1 + 1.
    EXPECT_EQ(r7f_get_mouse_z(), 4);
    int dx = 0, dy = 0, dz = 0;
    EXPECT_TRUE(r7f_get_mouse_mickeys(&dx, &dy, &dz));
    EXPECT_EQ(dx, 6);
    EXPECT_EQ(dy, -14);
    EXPECT_EQ(dz, 2);
    // The read above emptied the sums, so each axis now gives 0. A null pointer leaves out an axis
    // the caller does not want.
    EXPECT_TRUE(r7f_get_mouse_mickeys(&dx, nullptr, nullptr));
    EXPECT_EQ(dx, 0);
    EXPECT_TRUE(r7f_get_mouse_mickeys(nullptr, &dy, &dz));
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(dz, 0);
}

TEST_F(MouseTest, MotionQueuedBeforeAWarpDoesNotMoveThePointer)
{
    double before = al_get_time();
    // Fractions are cut off, not rounded: 120.7 becomes 120. Touch slot 0 follows the mouse.
    r7f_set_mouse_xy(120.7f, 80.2f);
    EXPECT_EQ(_r7f_mouse_state->x, 120);
    EXPECT_EQ(_r7f_mouse_state->y, 80);
    EXPECT_FLOAT_EQ(_r7f_touch_state[0].real_x, 120.0f);
    EXPECT_GE(_r7f_get_mouse_warp_time(), before);

    // Stamped a second before the warp, as an event would be that was already queued when the
    // pointer was moved. Only its position is dropped.
    ALLEGRO_EVENT stale = mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 5, 5, 1, before - 1.0);
    stale.mouse.dx = 4;
    send(stale);
    EXPECT_EQ(_r7f_mouse_state->x, 120);
    int dx = 0;
    r7f_get_mouse_mickeys(&dx, nullptr, nullptr);
    EXPECT_EQ(dx, 4) << "stale motion still counts as motion";

    ALLEGRO_EVENT warped = mouse_event(ALLEGRO_EVENT_MOUSE_WARPED, 7, 7, 1, before - 1.0);
    send(warped);
    EXPECT_EQ(_r7f_mouse_state->x, 120);

    // An event stamped exactly at the warp time counts as new, so only strictly older ones are
    // held back.
    send(mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 9, 11, 1, _r7f_get_mouse_warp_time()));
    EXPECT_EQ(_r7f_mouse_state->x, 9);
    EXPECT_EQ(_r7f_mouse_state->y, 11);
}

TEST_F(MouseTest, EnterAndLeaveDisplay)
{
    send(mouse_event(ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY));
    EXPECT_TRUE(_r7f_mouse_state->in_display);
    send(mouse_event(ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY));
    EXPECT_FALSE(_r7f_mouse_state->in_display);
}

TEST_F(MouseTest, ClearZeroesEverythingWarpTimeIncluded)
{
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 10, 20, 1));
    // Gives the warp time a value other than zero, so that the check below proves the clear resets
    // it.
    _r7f_update_mouse_warp_time(50.0);
    r7f_clear_mouse_state();
    EXPECT_FALSE(r7f_mouse_button_held(0));
    EXPECT_FALSE(r7f_mouse_button_pressed(0));
    EXPECT_EQ(_r7f_mouse_state->x, 0);
    EXPECT_EQ(_r7f_get_mouse_warp_time(), 0.0);
}
