// The game instance, its exit countdown, the close request and the event hook.
#include "game/instance.h"
#include "r7f/r7f.h"

#include <gtest/gtest.h>

namespace
{

// Checks the parts of the game instance that work without a display: its starting values, the tick
// and exit countdown driven by qb_logic, the close request, and the event hook that picks the
// input type. Each test gets a new instance in the title state. The quit flag is global to the
// framework, so SetUp clears it; otherwise the countdown test would leave it set for the tests
// after it.
class InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        r7f_flags = R7F_INIT_NO_DISPLAY;
        r7f_quit = false;
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override
    {
        qb_destroy_instance(instance);
    }
    QB_INSTANCE *instance = nullptr;
};

ALLEGRO_EVENT event_of(unsigned int type)
{
    // Zeroed, so whatever a test does not fill in reads as 0 or null, such as the joystick id.
    ALLEGRO_EVENT event = {};
    event.type = type;
    return event;
}

} // namespace

TEST_F(InstanceTest, StartsWithTheInitialValues)
{
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->last_selected_element, -1);
    EXPECT_EQ(instance->highlighted_row, -1);
    EXPECT_EQ(instance->tutorial_sprite, -1);
    EXPECT_FLOAT_EQ(instance->tutorial_box_x, 195.0f);
    EXPECT_FLOAT_EQ(instance->tutorial_box_center_y, 240.0f);
    EXPECT_FLOAT_EQ(instance->tutorial_box_width, 304.0f);
    EXPECT_FLOAT_EQ(instance->resource_scale, 1.0f);
    EXPECT_FLOAT_EQ(instance->dead_zone, 0.15f);
    EXPECT_EQ(instance->exit_countdown, -1);
    EXPECT_EQ(instance->tick, 0);
    EXPECT_EQ(instance->profile, nullptr);
}

TEST_F(InstanceTest, ExitCountdownEndsTheProgramAfterSixtyTicks)
{
    instance->exit_countdown = QB_EXIT_FADE_TICKS;
    // From 60, these 59 calls bring the countdown to 1 with the program still running; the call
    // after them is the one that sets r7f_quit.
    for(int i = 0; i < 59; i++)
        qb_logic(instance);
    EXPECT_FALSE(r7f_quit);
    EXPECT_EQ(instance->exit_countdown, 1);
    qb_logic(instance);
    EXPECT_TRUE(r7f_quit);
    EXPECT_EQ(instance->tick, 60);
}

TEST_F(InstanceTest, TicksAdvanceOncePerLogicCall)
{
    for(int i = 0; i < 5; i++)
        qb_logic(instance);
    EXPECT_EQ(instance->tick, 5);
    // The countdown still has its initial -1, which must not count as run out.
    EXPECT_FALSE(r7f_quit);
}

TEST_F(InstanceTest, CloseRequestOpensTheExitAndIsIgnoredWhileExiting)
{
    instance->state = QB_STATE_GAME;
    qb_close(instance);
    EXPECT_EQ(instance->state, QB_STATE_EXIT_MENU);
    EXPECT_EQ(instance->previous_state, QB_STATE_GAME);

    // A second request while the exit menu shows or the countdown runs changes nothing.
    instance->exit_countdown = 30;
    // Taking this request too would store the exit menu as the previous state, and the way back to
    // the game would be lost.
    qb_close(instance);
    EXPECT_EQ(instance->previous_state, QB_STATE_GAME);
    EXPECT_EQ(instance->exit_countdown, 30);
    // Away from the exit menu, only the running countdown is left as a reason to ignore the
    // request.
    instance->state = QB_STATE_TITLE;
    qb_close(instance);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
}

TEST_F(InstanceTest, WindowCloseEventGoesToTheGameNotTheFramework)
{
    ALLEGRO_EVENT event = event_of(ALLEGRO_EVENT_DISPLAY_CLOSE);
    qb_process_event(&event, instance);
    EXPECT_FALSE(r7f_quit);
    EXPECT_EQ(instance->state, QB_STATE_EXIT_MENU);
}

TEST_F(InstanceTest, LastDeviceUsedSelectsTheInputType)
{
    struct
    {
        unsigned int type;
        int input;
    } cases[] = {
        {ALLEGRO_EVENT_KEY_DOWN, QB_INPUT_KEYBOARD},    {ALLEGRO_EVENT_MOUSE_AXES, QB_INPUT_MOUSE},
        {ALLEGRO_EVENT_KEY_UP, QB_INPUT_KEYBOARD},      {ALLEGRO_EVENT_TOUCH_BEGIN, QB_INPUT_TOUCH},
        {ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, QB_INPUT_MOUSE}, {ALLEGRO_EVENT_TOUCH_CANCEL, QB_INPUT_TOUCH},
    };
    // All cases share one instance, and neighbouring rows expect different types, so a type left
    // over from the row before cannot pass.
    for(const auto &c : cases)
    {
        ALLEGRO_EVENT event = event_of(c.type);
        qb_process_event(&event, instance);
        EXPECT_EQ(instance->input_type, c.input) << "event " << c.type;
    }
}

TEST_F(InstanceTest, EventsOfAnUnknownJoystickKeepTheInputType)
{
    instance->input_type = QB_INPUT_KEYBOARD;
    ALLEGRO_EVENT event = event_of(ALLEGRO_EVENT_JOYSTICK_AXIS);
    event.joystick.pos = -0.9f;
    qb_process_event(&event, instance);
    EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD);
    event = event_of(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN);
    qb_process_event(&event, instance);
    EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD);
}

TEST_F(InstanceTest, UnknownStatesDoNothing)
{
    for(int state : {-1, 0, 9, 15, 22, 24, 1000})
    {
        // The state is passed as an argument while the instance stays in the title state, so the
        // check shows that an unknown number causes no transition.
        qb_state_logic(state, instance);
        EXPECT_EQ(instance->state, QB_STATE_TITLE);
    }
}
