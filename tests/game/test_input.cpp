// Game input: the seven actions and the pointer from each input type, the switch of
// the active type with the last device used, and the gamepad selection.
#include "game/input.h"
#include "game/instance.h"
#include "r7f/r7f.h"
#include "r7f/input_internal.h"
#include "r7f/keyboard_internal.h"
#include "r7f/mouse_internal.h"
#include "r7f/touch_internal.h"
#include "support/fake_pads.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Feeds synthetic Allegro events and hand-written joystick states through the game's input
// reading, then checks the resulting actions, pointer and active input type. The key, mouse and
// touch helpers build an event that send() passes to qb_process_event, which may switch the input
// type at once; the actions follow only when tick() has run. Gamepad tests differ: pad_button() or
// the test writes the joystick state directly, so no event switches the type and qb_select_input
// must be called first. Pad 0 has the Linux layout and pad 1 the Windows one, and both start at
// rest before each test.
class GameInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        ASSERT_TRUE(_r7f_initialize_keyboard_state());
        ASSERT_TRUE(_r7f_initialize_mouse_state());
        ASSERT_TRUE(_r7f_initialize_touch_data());
        ASSERT_TRUE(r7f_initialize_input());
        r7f_flags = R7F_INIT_NO_DISPLAY | R7F_INIT_KEYBOARD | R7F_INIT_MOUSE;
        fake_pads::unplug_all();
        fake_pads::plug_linux(0);
        fake_pads::plug_windows(1);
        fake_pads::rest(0, R7F_GAMEPAD_LAYOUT_LINUX);
        fake_pads::rest(1, R7F_GAMEPAD_LAYOUT_XBOX);
        // The fake source is in place before the instance and handler are created; TearDown takes
        // it out again, since it is set in the framework and not in the fixture.
        _r7f_set_joystick_source(&fake_pads::source);
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->input_handler = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_GAMEPAD);
        ASSERT_NE(instance->input_handler, nullptr);
    }
    void TearDown() override
    {
        // The handler is reached through the instance, so it has to go before the instance does.
        // The framework parts follow, and the flags are reset because they are global and would
        // carry over into the next test.
        r7f_destroy_input_handler(instance->input_handler);
        qb_destroy_instance(instance);
        _r7f_set_joystick_source(nullptr);
        r7f_deinitialize_input();
        _r7f_uninitialize_touch_data();
        _r7f_uninitialize_mouse();
        _r7f_uninitialize_keyboard();
        r7f_flags = 0;
    }

public:
    // What the framework and qb_logic do at the start of a tick.
    const QB_USER_INPUT &tick()
    {
        // Positions and handler state are refreshed before qb_read_user_input, which turns them
        // into actions. With these arguments coordinates come through unchanged: a mouse event at
        // x 300 is read back as pointer_x 300.
        _r7f_update_mouse_pos(0.0f, 1.0f, 0.0f, 1.0f);
        _r7f_update_touch_pos(-1, 0.0f, 1.0f, 0.0f, 1.0f);
        r7f_update_input_handler_state(instance->input_handler);
        qb_read_user_input(instance);
        // This is a reference to the live struct, not a snapshot. A test that keeps it sees new
        // values after the next tick, so checks on one tick must come before the next call.
        return instance->user_input;
    }

    void send(ALLEGRO_EVENT event)
    {
        qb_process_event(&event, instance);
    }
    void key(unsigned int type, int keycode)
    {
        ALLEGRO_EVENT event = {};
        event.type = type;
        event.keyboard.keycode = keycode;
        send(event);
    }
    void mouse(unsigned int type, int x, int y, unsigned int button = 1)
    {
        ALLEGRO_EVENT event = {};
        event.type = type;
        event.mouse.x = x;
        event.mouse.y = y;
        event.mouse.button = button;
        event.any.timestamp = 1.0;
        send(event);
    }
    void touch(unsigned int type, float x, float y)
    {
        ALLEGRO_EVENT event = {};
        event.type = type;
        // The fixed id makes a begin, move and end sent one after another belong to the same
        // finger.
        event.touch.id = 5;
        event.touch.x = x;
        event.touch.y = y;
        event.touch.primary = true;
        send(event);
    }
    void pad_button(int joystick, int button, bool down)
    {
        // Only the state changes here, with no event sent, so the button is noticed at the next
        // tick() and the input type stays as it was.
        r7f_joystick_state[joystick].button[button] = down ? 1 : 0;
    }

    // Public like the helpers, because the device table in SelectArrivesFromEveryDevice calls them
    // through a GameInputTest pointer, and a test class derived from this one may not reach
    // protected members that way.
    QB_INSTANCE *instance = nullptr;
};

// Compares all three flags, so an unexpected extra one fails too. The order is pressed, released,
// held: a fresh press is true, false, true and the tick of a release is false, true, false.
bool same(const QB_USER_INPUT_ACTION &a, bool pressed, bool released, bool held)
{
    return a.pressed == pressed && a.released == released && a.held == held;
}

} // namespace

TEST_F(GameInputTest, SelectArrivesFromEveryDevice)
{
    struct Device
    {
        const char *name;
        int type;
        // A plain function pointer suffices because the lambdas capture nothing; the fixture comes
        // in as an argument.
        void (*press)(GameInputTest *, bool down);
    } devices[] = {
        {"keyboard", QB_INPUT_KEYBOARD,
         [](GameInputTest *t, bool down) { t->key(down ? ALLEGRO_EVENT_KEY_DOWN : ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_ENTER); }},
        {"mouse", QB_INPUT_MOUSE,
         [](GameInputTest *t, bool down) {
             t->mouse(down ? ALLEGRO_EVENT_MOUSE_BUTTON_DOWN : ALLEGRO_EVENT_MOUSE_BUTTON_UP, 300, 200);
         }},
        {"touch", QB_INPUT_TOUCH,
         [](GameInputTest *t, bool down) { t->touch(down ? ALLEGRO_EVENT_TOUCH_BEGIN : ALLEGRO_EVENT_TOUCH_END, 300, 200); }},
        {"gamepad", QB_INPUT_GAMEPAD,
         [](GameInputTest *t, bool down) {
             // Runs for the release as well, which is harmless since selecting the gamepad already
             // in use does not bind it again.
             qb_select_input(QB_INPUT_GAMEPAD, 0, t->instance);
             t->pad_button(0, 0, down);
         }},
    };
    for(const Device &d : devices)
    {
        d.press(this, true);
        // Checked before any tick, because the switch happens while the event is processed and not
        // when the input is read.
        EXPECT_EQ(instance->input_type, d.type) << d.name;
        EXPECT_TRUE(same(tick().select, true, false, true)) << d.name << ": pressed";
        EXPECT_TRUE(same(tick().select, false, false, true)) << d.name << ": held on the next tick";
        d.press(this, false);
        EXPECT_TRUE(same(tick().select, false, true, false)) << d.name << ": released";
        EXPECT_TRUE(same(tick().select, false, false, false)) << d.name << ": idle";
        const QB_USER_INPUT &input = instance->user_input;
        for(const QB_USER_INPUT_ACTION *other : {&input.up, &input.down, &input.escape, &input.back})
            EXPECT_TRUE(same(*other, false, false, false)) << d.name;
    }
}

TEST_F(GameInputTest, InputTypeFollowsTheLastDeviceUsed)
{
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_W);
    EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD);
    mouse(ALLEGRO_EVENT_MOUSE_AXES, 10, 10);
    EXPECT_EQ(instance->input_type, QB_INPUT_MOUSE);
    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 10, 10);
    EXPECT_EQ(instance->input_type, QB_INPUT_TOUCH);
    // The key went down three events earlier, while the keyboard was active. Its release must both
    // switch back from touch and still reach the key state, or W would stay held.
    key(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_W);
    EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD);
    EXPECT_TRUE(tick().up.released) << "the release went on to the framework";

    mouse(ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY, 10, 10);
    EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD) << "entering the window is no use of the mouse";
}

TEST_F(GameInputTest, EventsOfAnUnknownJoystickDoNotSwitch)
{
    instance->input_type = QB_INPUT_MOUSE;
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_JOYSTICK_AXIS;
    // Full deflection, so the event cannot be passed over as a slight drift of the stick. The
    // joystick id stays null from the zero initialisation and names no device.
    event.joystick.pos = 1.0f;
    send(event);
    event.type = ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN;
    send(event);
    EXPECT_EQ(instance->input_type, QB_INPUT_MOUSE);
}

TEST_F(GameInputTest, MouseRightButtonSelectsAndBothPressesAreConsumed)
{
    // Allegro counts mouse buttons from 1, so 2 is the right one, while r7f_mouse_button_pressed
    // counts from 0 and knows it as 1.
    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 427, 240, 2);
    const QB_USER_INPUT &input = tick();
    EXPECT_TRUE(input.select.pressed);
    EXPECT_FLOAT_EQ(input.pointer_x, 427.0f);
    EXPECT_FLOAT_EQ(input.pointer_y, 240.0f);
    // Reading the input has used up the presses of both buttons, although only the right one was
    // pressed, so later readers in the same tick find none.
    EXPECT_FALSE(r7f_mouse_button_pressed(0));
    EXPECT_FALSE(r7f_mouse_button_pressed(1));
    EXPECT_FALSE(r7f_process_gui(nullptr, 0, nullptr)) << "a GUI in the same tick sees no press";

    // The left button goes down and the right one comes up before a single tick. Both count as
    // select, so that tick reports pressed, released and held together.
    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 427, 240, 1);
    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 427, 240, 2);
    EXPECT_TRUE(same(tick().select, true, true, true));
    EXPECT_FALSE(r7f_mouse_button_released(1));
}

TEST_F(GameInputTest, KeyboardPairsAreConsumedTogether)
{
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_W);
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_UP);
    // W and the up arrow feed the same action. Had only one of them been consumed, the other would
    // report a second press in the next tick.
    EXPECT_TRUE(tick().up.pressed);
    EXPECT_FALSE(r7f_key_pressed(ALLEGRO_KEY_W));
    EXPECT_FALSE(r7f_key_pressed(ALLEGRO_KEY_UP));
    EXPECT_FALSE(tick().up.pressed) << "one tick only";

    struct
    {
        int key;
        // A pointer to member lets each row name the action it expects. In the checks below,
        // b.action is resolved before .* applies, and the outer parentheses are needed before a
        // flag can be picked.
        QB_USER_INPUT_ACTION QB_USER_INPUT::*action;
    } bindings[] = {
        {ALLEGRO_KEY_DOWN, &QB_USER_INPUT::down}, {ALLEGRO_KEY_S, &QB_USER_INPUT::down},
        {ALLEGRO_KEY_LEFT, &QB_USER_INPUT::left}, {ALLEGRO_KEY_A, &QB_USER_INPUT::left},
        {ALLEGRO_KEY_RIGHT, &QB_USER_INPUT::right}, {ALLEGRO_KEY_D, &QB_USER_INPUT::right},
        {ALLEGRO_KEY_SPACE, &QB_USER_INPUT::select}, {ALLEGRO_KEY_ENTER, &QB_USER_INPUT::select},
    };
    for(const auto &b : bindings)
    {
        key(ALLEGRO_EVENT_KEY_DOWN, b.key);
        EXPECT_TRUE((tick().*b.action).pressed) << b.key;
        key(ALLEGRO_EVENT_KEY_UP, b.key);
        EXPECT_TRUE((tick().*b.action).released) << b.key;
    }
}

TEST_F(GameInputTest, EscapeKeySetsEscapeAndBackButPadButtonsSetOneEach)
{
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ESCAPE);
    const QB_USER_INPUT &keys = tick();
    EXPECT_TRUE(keys.escape.pressed);
    EXPECT_TRUE(keys.back.pressed);
    key(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_ESCAPE);
    // Lets the release pass while the keyboard is still active, so nothing of the escape key is
    // left for the pad cases.
    tick();

    for(int joystick : {0, 1})
    {
        qb_select_input(QB_INPUT_GAMEPAD, joystick, instance);
        bool linux_pad = joystick == 0;
        struct
        {
            int button;
            // Button 1 is escape on both pads, but the back buttons depend on the layout: 6 and 7
            // on pad 0, 8 and 9 on pad 1.
            bool escape, back;
        } cases[] = {{1, true, false}, {linux_pad ? 6 : 8, false, true}, {linux_pad ? 7 : 9, false, true}};
        for(const auto &c : cases)
        {
            pad_button(joystick, c.button, true);
            const QB_USER_INPUT &pad = tick();
            EXPECT_EQ(pad.escape.pressed, c.escape) << "pad " << joystick << " button " << c.button;
            EXPECT_EQ(pad.back.pressed, c.back) << "pad " << joystick << " button " << c.button;
            EXPECT_FALSE(pad.select.held);
            pad_button(joystick, c.button, false);
            // A tick with the button up ends the hold, so the next case starts from rest and its
            // press is a new one.
            tick();
        }
    }
}

TEST_F(GameInputTest, GamepadDirectionsFromDpadAndLeftStick)
{
    qb_select_input(QB_INPUT_GAMEPAD, 0, instance);
    ALLEGRO_JOYSTICK_STATE &state = r7f_joystick_state[0];
    EXPECT_TRUE(same(tick().down, false, false, false)) << "at rest";

    // Positive values on the vertical axis point down and negative ones up, as the d-pad check
    // further on shows with -1.
    state.stick[0].axis[1] = 0.8f;
    EXPECT_TRUE(same(tick().down, true, false, true)) << "stick down past the threshold";
    EXPECT_FALSE(instance->user_input.up.held);
    // A new instance has a dead zone of 0.15, so 0.1 falls inside it and the hold ends.
    state.stick[0].axis[1] = 0.1f;
    EXPECT_FALSE(tick().down.held) << "inside the dead zone";

    state.stick[0].axis[0] = -0.9f;
    EXPECT_TRUE(tick().left.held);
    EXPECT_FALSE(instance->user_input.right.held);
    state.stick[0].axis[0] = 0.0f;

    state.stick[3].axis[1] = -1.0f;
    EXPECT_TRUE(same(tick().up, true, false, true)) << "d-pad up";
    state.stick[3].axis[1] = 0.0f;
    EXPECT_TRUE(tick().up.released);

    // A held stick element whose value is exactly 0 points nowhere.
    tick();
    // Written into the handler directly, and read by qb_read_user_input alone: a full tick() would
    // refresh the elements from the joystick state and overwrite these values. Element 1 is the
    // vertical axis of the left stick.
    instance->input_handler->element[1].held = true;
    instance->input_handler->element[1].pressed = true;
    instance->input_handler->element[1].value = 0.0f;
    qb_read_user_input(instance);
    EXPECT_FALSE(instance->user_input.up.held || instance->user_input.down.held);
    EXPECT_FALSE(instance->user_input.up.pressed || instance->user_input.down.pressed);
}

TEST_F(GameInputTest, GamepadSelectFromEveryFaceButtonBumperAndTrigger)
{
    qb_select_input(QB_INPUT_GAMEPAD, 0, instance);
    // Button 1 is left out because it means escape, and 6 and 7 because they mean back on this
    // pad.
    for(int button : {0, 2, 3, 4, 5})
    {
        pad_button(0, button, true);
        EXPECT_TRUE(tick().select.pressed) << "button " << button;
        pad_button(0, button, false);
        tick();
    }
    EXPECT_FALSE(tick().select.held) << "triggers at rest";
    r7f_joystick_state[0].stick[2].axis[1] = 1.0f;
    EXPECT_TRUE(tick().select.pressed) << "right trigger";
}

TEST_F(GameInputTest, PointerIsZeroWhereTheDeviceSetsNone)
{
    mouse(ALLEGRO_EVENT_MOUSE_AXES, 300, 200);
    EXPECT_FLOAT_EQ(tick().pointer_x, 300.0f);
    // The key event makes the keyboard active, and the next read has to clear the 300 left by the
    // mouse instead of keeping it.
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_A);
    EXPECT_FLOAT_EQ(tick().pointer_x, 0.0f);
    EXPECT_FLOAT_EQ(instance->user_input.pointer_y, 0.0f);
    qb_select_input(QB_INPUT_GAMEPAD, 1, instance);
    EXPECT_FLOAT_EQ(tick().pointer_x, 0.0f);

    touch(ALLEGRO_EVENT_TOUCH_BEGIN, 120, 80);
    EXPECT_FLOAT_EQ(tick().pointer_x, 120.0f);
    touch(ALLEGRO_EVENT_TOUCH_MOVE, 130, 90);
    EXPECT_FLOAT_EQ(tick().pointer_y, 90.0f);
    // The position must last through the tick of the release, so that the select released there
    // has a place; the tick after it reads 0.
    touch(ALLEGRO_EVENT_TOUCH_END, 140, 95);
    EXPECT_FLOAT_EQ(tick().pointer_x, 140.0f) << "the release carries its position";
    EXPECT_FLOAT_EQ(tick().pointer_x, 0.0f) << "no touch activity";
    EXPECT_FLOAT_EQ(instance->user_input.pointer_y, 0.0f);
}

TEST_F(GameInputTest, SelectingTheSameGamepadAgainDoesNotRebind)
{
    // Set before the selection, because binding the gamepad is what copies the dead zone into the
    // handler's stick elements.
    instance->dead_zone = 0.25f;
    qb_select_input(QB_INPUT_GAMEPAD, 0, instance);
    R7F_INPUT_HANDLER *handler = instance->input_handler;
    EXPECT_EQ(instance->input_type, QB_INPUT_GAMEPAD);
    EXPECT_EQ(instance->input_index, 0);
    for(int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(handler->element[i].dead_zone, 0.25f) << i;
    EXPECT_FLOAT_EQ(handler->element[4].dead_zone, 0.0f) << "the d-pad keeps its own";

    // A marker value: a second binding would put 0.25 back, so finding 0.5 afterwards proves that
    // the call left the handler alone. Choosing the other pad does bind, and the marker is gone.
    handler->element[0].dead_zone = 0.5f;
    qb_select_input(QB_INPUT_GAMEPAD, 0, instance);
    EXPECT_FLOAT_EQ(handler->element[0].dead_zone, 0.5f);

    qb_select_input(QB_INPUT_GAMEPAD, 1, instance);
    EXPECT_EQ(instance->input_index, 1);
    EXPECT_EQ(handler->element[0].device_number, 1);
    EXPECT_FLOAT_EQ(handler->element[0].dead_zone, 0.25f);
}

TEST_F(GameInputTest, UnknownJoysticksAndTypesChangeNothing)
{
    instance->input_type = QB_INPUT_KEYBOARD;
    // Index 2 is a slot where SetUp plugged nothing in, while -1, R7F_MAX_JOYSTICKS and 1000 lie
    // outside the joystick range.
    for(int index : {-1, 2, R7F_MAX_JOYSTICKS, 1000})
    {
        qb_select_input(QB_INPUT_GAMEPAD, index, instance);
        EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD) << index;
        EXPECT_EQ(instance->input_index, 0) << index;
    }
    // Still the keyboard device, so the refused calls did not bind the handler to a gamepad
    // halfway.
    EXPECT_EQ(instance->input_handler->element[0].device_type, R7F_INPUT_DEVICE_KEYBOARD);
    for(int type : {-1, 4, 99})
    {
        qb_select_input(type, 0, instance);
        EXPECT_EQ(instance->input_type, QB_INPUT_KEYBOARD) << type;
    }
}

TEST_F(GameInputTest, LeavingTheGamepadDropsTheJoystick)
{
    // An invented address that serves only for comparing pointers; nothing may be read through it.
    ALLEGRO_JOYSTICK *fake = reinterpret_cast<ALLEGRO_JOYSTICK *>(0x1000);
    r7f_joystick[1] = fake;
    qb_select_input(QB_INPUT_GAMEPAD, 1, instance);
    EXPECT_EQ(instance->joystick, fake);
    qb_select_input(QB_INPUT_MOUSE, 0, instance);
    EXPECT_EQ(instance->joystick, nullptr);
    EXPECT_EQ(instance->input_index, 0);
    // Taken out before TearDown shuts the input down, as no real joystick lies behind the address.
    r7f_joystick[1] = nullptr;
}

TEST_F(GameInputTest, ConfiguredDeadZoneIsClamped)
{
    struct
    {
        // Values of 1 or more end at 0.99 and negative ones at 0. NAN compares false with
        // everything, so limits alone would not catch it; it gets the default instead.
        float configured, used;
    } cases[] = {{5.0f, 0.99f}, {1.0f, 0.99f}, {-0.3f, 0.0f}, {NAN, QB_DEFAULT_DEAD_ZONE}, {0.3f, 0.3f}};
    for(const auto &c : cases)
    {
        EXPECT_FLOAT_EQ(qb_clamp_dead_zone(c.configured), c.used) << c.configured;
        instance->dead_zone = c.configured;
        // Pad 1 is already selected from the second case on, and selecting it again would skip the
        // binding. Leaving the gamepad type first makes the new dead zone take effect.
        instance->input_type = QB_INPUT_KEYBOARD;
        qb_select_input(QB_INPUT_GAMEPAD, 1, instance);
        EXPECT_FLOAT_EQ(instance->input_handler->element[2].dead_zone, c.used) << c.configured;
        r7f_joystick_state[1].stick[0].axis[0] = 1.0f;
        EXPECT_TRUE(tick().right.held) << c.configured << ": a stick pushed all the way still counts";
        // Even with a dead zone of 0.99 a full push must yield the whole 1.0, not just the part
        // beyond the threshold.
        EXPECT_FLOAT_EQ(instance->input_handler->element[0].value, 1.0f) << c.configured;
        r7f_joystick_state[1].stick[0].axis[0] = 0.0f;
        tick();
    }
}

TEST_F(GameInputTest, DefaultInputTypeFromTheFrameworkFlags)
{
    // With several flags set the mouse wins over touch, and touch over the keyboard, whatever
    // order the flags are written in.
    r7f_flags = R7F_INIT_MOUSE | R7F_INIT_TOUCH;
    EXPECT_EQ(qb_get_default_input_type(), QB_INPUT_MOUSE);
    r7f_flags = R7F_INIT_TOUCH | R7F_INIT_KEYBOARD;
    EXPECT_EQ(qb_get_default_input_type(), QB_INPUT_TOUCH);
    r7f_flags = R7F_INIT_KEYBOARD;
    EXPECT_EQ(qb_get_default_input_type(), QB_INPUT_KEYBOARD) << "no joystick driver installed";
}
