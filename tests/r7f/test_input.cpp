// Input handlers: element updates from keys, mouse and synthetic joystick states,
// the axis arithmetic, and the gamepad mapping for both pad layouts.
#include "r7f/input.h"
#include "r7f/input_internal.h"
#include "r7f/keyboard.h"
#include "r7f/keyboard_internal.h"
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "support/fake_pads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace
{

// Gives each test a gamepad handler on top of live keyboard and mouse state and a fake joystick
// source. Tests change device state through synthetic events or by writing r7f_joystick_state
// directly, then call r7f_update_input_handler_state, which stands for one tick, and read the
// elements. Nothing reaches an element before that update call.
class InputTest : public ::testing::Test
{
protected:
    // The handler comes last because creation returns null until r7f_initialize_input has run.
    void SetUp() override
    {
        ASSERT_TRUE(_r7f_initialize_keyboard_state());
        ASSERT_TRUE(_r7f_initialize_mouse_state());
        ASSERT_TRUE(r7f_initialize_input());
        fake_pads::unplug_all();
        // The joystick state is global, so a button or axis set by an earlier test would leak into
        // this one unless every slot is put back to rest.
        for(int j = 0; j < R7F_MAX_JOYSTICKS; j++)
            fake_pads::rest(j, R7F_GAMEPAD_LAYOUT_XBOX);
        _r7f_set_joystick_source(&fake_pads::source);
        handler = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_GAMEPAD);
        ASSERT_NE(handler, nullptr);
    }
    // Undoes SetUp in reverse: the handler goes while the module is still up, and the fake source
    // is taken out so that it does not outlive the test.
    void TearDown() override
    {
        r7f_destroy_input_handler(handler);
        _r7f_set_joystick_source(nullptr);
        r7f_deinitialize_input();
        _r7f_uninitialize_mouse();
        _r7f_uninitialize_keyboard();
    }

    // One element on stick 0 axis 0 of joystick 0 with the given shaping.
    R7F_INPUT_HANDLER_ELEMENT *axis_element(float dead_zone, float threshold, float direction = 0.0f,
                                            float offset = 0.0f, float scale = 0.0f)
    {
        // The pad has to be plugged in, since a joystick that is not there reads as not held
        // whatever its axes say.
        fake_pads::plug_linux(0);
        R7F_INPUT_HANDLER_ELEMENT *e = &handler->element[0];
        // Device elements count through the axes first and the buttons after them, so 0 is the
        // first axis of the first stick. Element 0 of a gamepad handler has the axis type, which
        // the shaping fields need.
        r7f_bind_input_handler_element(handler, 0, R7F_INPUT_DEVICE_JOYSTICK, 0, 0);
        e->dead_zone = dead_zone;
        e->threshold = threshold;
        e->direction = direction;
        e->offset = offset;
        e->scale = scale;
        return e;
    }

    // Owned by the fixture; tests that need a mouse handler create and destroy their own.
    R7F_INPUT_HANDLER *handler = nullptr;
};

void key(unsigned int type, int keycode)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.keyboard.keycode = keycode;
    _r7f_handle_keyboard_event(&event);
}

} // namespace

TEST(InputHandlerCreation, NeedsTheModuleStarted)
{
    // Shuts the module down first, so the result does not depend on what ran before.
    r7f_deinitialize_input();
    EXPECT_EQ(r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_GAMEPAD), nullptr);
}

TEST(InputHandlerCreation, LayoutsOfTheBuiltInTypes)
{
    ASSERT_TRUE(r7f_initialize_input());
    R7F_INPUT_HANDLER *pad = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_GAMEPAD);
    R7F_INPUT_HANDLER *mouse = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_MOUSE);
    // An unknown type is no error: it yields an empty handler that the caller fills element by
    // element. The mouse mapping still refuses it, even after an element was added.
    R7F_INPUT_HANDLER *other = r7f_create_input_handler(7);
    ASSERT_EQ(pad->element_count, 20);
    ASSERT_EQ(mouse->element_count, 20);
    EXPECT_EQ(other->element_count, 0);
    for(int i = 0; i < 20; i++)
    {
        EXPECT_EQ(pad->element[i].type, i < 10 ? R7F_INPUT_ELEMENT_TYPE_AXIS : R7F_INPUT_ELEMENT_TYPE_BUTTON);
        EXPECT_EQ(mouse->element[i].type, i < 4 ? R7F_INPUT_ELEMENT_TYPE_POINTER : R7F_INPUT_ELEMENT_TYPE_BUTTON);
    }
    EXPECT_TRUE(r7f_add_input_handler_element(other, R7F_INPUT_ELEMENT_TYPE_AXIS));
    EXPECT_EQ(other->element_count, 1);
    EXPECT_EQ(other->element[0].type, R7F_INPUT_ELEMENT_TYPE_AXIS);
    EXPECT_FALSE(r7f_map_input_for_mouse(other));
    r7f_destroy_input_handler(pad);
    r7f_destroy_input_handler(mouse);
    r7f_destroy_input_handler(other);
    r7f_deinitialize_input();
}

// Elements start out bound to keyboard element 0, the any-key triple, so until something is mapped
// a single key holds all 20 of them.
TEST_F(InputTest, FreshHandlerFollowsTheAnyKeyTriple)
{
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_Q);
    r7f_update_input_handler_state(handler);
    for(int i = 0; i < handler->element_count; i++)
        EXPECT_TRUE(handler->element[i].held) << i;
}

// Pressed and released are true only for the update in which held changes. The key sends one down
// event and the five further updates see no new one, so held has to persist while pressed drops
// after the first update.
TEST_F(InputTest, KeyHeldOverManyTicksPressesAndReleasesOnce)
{
    r7f_bind_input_handler_element(handler, 10, R7F_INPUT_DEVICE_KEYBOARD, 0, ALLEGRO_KEY_SPACE);
    R7F_INPUT_HANDLER_ELEMENT *e = &handler->element[10];
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_SPACE);
    r7f_update_input_handler_state(handler);
    EXPECT_TRUE(e->held);
    EXPECT_TRUE(e->pressed);
    for(int tick = 0; tick < 5; tick++)
    {
        r7f_update_input_handler_state(handler);
        EXPECT_TRUE(e->held);
        EXPECT_FALSE(e->pressed);
        EXPECT_FALSE(e->released);
    }
    key(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_SPACE);
    r7f_update_input_handler_state(handler);
    EXPECT_FALSE(e->held);
    EXPECT_TRUE(e->released);
    r7f_update_input_handler_state(handler);
    EXPECT_FALSE(e->released);
}

TEST_F(InputTest, KeyCodesOutsideTheTableReadAsNotHeld)
{
    // With A down the any-key triple is held too, so a bad code that fell back to entry 0 would
    // show up as held.
    key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_A);
    for(int code : {-5, R7F_KEY_COUNT, 5000})
    {
        r7f_bind_input_handler_element(handler, 10, R7F_INPUT_DEVICE_KEYBOARD, 0, code);
        r7f_update_input_handler_state(handler);
        EXPECT_FALSE(handler->element[10].held) << code;
    }
}

TEST_F(InputTest, MouseElementsFollowPointerWheelAndButtons)
{
    R7F_INPUT_HANDLER *mouse = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_MOUSE);
    ASSERT_TRUE(r7f_map_input_for_mouse(mouse));
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
    event.mouse.x = 30;
    event.mouse.y = 50;
    event.mouse.z = 3;
    event.mouse.button = 2;
    _r7f_handle_mouse_event(&event);
    // Converts the raw position before the handler reads it. The second and fourth arguments
    // divide x and y: 30 / 1 = 30 and 50 / 2 = 25. The wheel value is not scaled.
    _r7f_update_mouse_pos(0.0f, 1.0f, 0.0f, 2.0f);
    r7f_update_input_handler_state(mouse);
    EXPECT_FLOAT_EQ(mouse->element[0].value, 30.0f);
    EXPECT_FLOAT_EQ(mouse->element[1].value, 25.0f);
    EXPECT_FLOAT_EQ(mouse->element[2].value, 3.0f);
    EXPECT_FLOAT_EQ(mouse->element[3].value, 0.0f);
    for(int i = 0; i < 4; i++)
        EXPECT_FALSE(mouse->element[i].held || mouse->element[i].pressed) << "pointer elements carry no flags";
    // Mouse buttons count from 1 and follow the four pointer elements, so button 1 is element 4
    // and button 2 is element 5.
    EXPECT_FALSE(mouse->element[4].held);
    EXPECT_TRUE(mouse->element[5].held);
    EXPECT_TRUE(mouse->element[5].pressed);
    r7f_destroy_input_handler(mouse);
}

// Offset and scale apply first: (0.3 + 0.2) * 2 = 1.0, with a scale of 0 meaning no scaling. The
// rest is then stretched over the range outside the dead zone: (0.66 - 0.15) / 0.85 = 0.6.
// Direction 0 compares the magnitude with the threshold, while -1 and 1 accept only that side.
// Reaching the threshold exactly counts, so a threshold of 0 is held even at value 0.
TEST_F(InputTest, AxisArithmetic)
{
    struct
    {
        float raw, dead_zone, threshold, direction, offset, scale, value;
        bool held;
    } cases[] = {
        {0.1f, 0.15f, 0.5f, 0, 0, 0, 0.0f, false},
        {0.66f, 0.15f, 0.5f, 0, 0, 0, 0.6f, true},
        {-0.66f, 0.15f, 0.5f, 0, 0, 0, -0.6f, true},
        {-0.1f, 0.0f, 0.1f, -1, 0, 0, -0.1f, true},
        {-0.05f, 0.0f, 0.1f, -1, 0, 0, -0.05f, false},
        {1.0f, 0.0f, 0.1f, -1, 0, 0, 1.0f, false},
        {0.5f, 0.0f, 0.1f, 1, 0, 0, 0.5f, true},
        {-0.5f, 0.0f, 0.1f, 1, 0, 0, -0.5f, false},
        {0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, true},
        {0.3f, 0.0f, 0.5f, 0, 0.2f, 2.0f, 1.0f, true},
        {0.3f, 0.0f, 0.5f, 0, 0.0f, 0.0f, 0.3f, false},
        {1.0f, 1.0f, 0.5f, 0, 0, 0, 0.0f, false},
        {1.0f, 0.99f, 0.5f, 0, 0, 0, 1.0f, true},
    };
    // All cases share element 0 and its flags carry over from one to the next, so only value and
    // held are compared, not the press and release edges.
    for(const auto &c : cases)
    {
        R7F_INPUT_HANDLER_ELEMENT *e = axis_element(c.dead_zone, c.threshold, c.direction, c.offset, c.scale);
        r7f_joystick_state[0].stick[0].axis[0] = c.raw;
        r7f_update_input_handler_state(handler);
        // A dead zone of 1 leaves no range to stretch over; the result must be 0 and not the
        // outcome of a division by zero.
        EXPECT_TRUE(std::isfinite(e->value));
        EXPECT_NEAR(e->value, c.value, 1e-5f) << "raw " << c.raw << " dead zone " << c.dead_zone;
        EXPECT_EQ(e->held, c.held) << "raw " << c.raw << " threshold " << c.threshold << " direction " << c.direction;
    }
}

// Clearing touches the three flags only. The value stays at the last reading, so code that reads
// the axis afterwards still gets 0.8.
TEST_F(InputTest, ClearingFlagsKeepsValues)
{
    R7F_INPUT_HANDLER_ELEMENT *e = axis_element(0.0f, 0.5f);
    r7f_joystick_state[0].stick[0].axis[0] = 0.8f;
    r7f_update_input_handler_state(handler);
    ASSERT_TRUE(e->held && e->pressed);
    r7f_clear_input_handler_state(handler);
    EXPECT_FALSE(e->held || e->pressed || e->released);
    EXPECT_FLOAT_EQ(e->value, 0.8f);
}

TEST_F(InputTest, MissingJoysticksAndButtonsReadAsNotHeld)
{
    fake_pads::plug_linux(0);
    // Both buttons are really down in the state table, so a false result comes from the range and
    // presence checks and not from an idle pad. Joystick 1 has its button set but is not plugged
    // in.
    r7f_joystick_state[0].button[31] = 1;
    r7f_joystick_state[1].button[0] = 1;
    struct
    {
        // This pad has 8 axes, so element 8 is button 0 and 8 + 31 is button 31. The cases cover
        // an absent joystick, joystick numbers on both sides of the table, button indices past the
        // last one and a negative element.
        int number, element;
    } cases[] = {{1, 8}, {-1, 8}, {R7F_MAX_JOYSTICKS, 8}, {0, 8 + 32}, {0, 8 + 31 + 100}, {0, -3}};
    for(const auto &c : cases)
    {
        r7f_bind_input_handler_element(handler, 10, R7F_INPUT_DEVICE_JOYSTICK, c.number, c.element);
        // An axis count of 0 marks the list as not built, so the update works it out again for the
        // joystick of this case.
        handler->element[10].axis_count = 0;
        r7f_update_input_handler_state(handler);
        EXPECT_FALSE(handler->element[10].held) << c.number << " / " << c.element;
    }
    r7f_bind_input_handler_element(handler, 10, R7F_INPUT_DEVICE_JOYSTICK, 0, 8 + 31);
    r7f_update_input_handler_state(handler);
    EXPECT_TRUE(handler->element[10].held) << "the last of the 32 buttons";
}

TEST_F(InputTest, LayoutIsChosenByWhatThePadLooksLike)
{
    fake_pads::plug_linux(0);
    fake_pads::plug_windows(1);
    fake_pads::plug_linux(2);
    // Same pad as joystick 0 but with fewer buttons. That is enough to lose the Linux match, so
    // the button count is part of the test for that layout. Whatever is not recognised, an empty
    // slot or a bad number included, falls back to the Xbox layout.
    fake_pads::pad[2].buttons = 8;
    EXPECT_EQ(_r7f_detect_gamepad_layout(0), R7F_GAMEPAD_LAYOUT_LINUX);
    EXPECT_EQ(_r7f_detect_gamepad_layout(1), R7F_GAMEPAD_LAYOUT_XBOX);
    EXPECT_EQ(_r7f_detect_gamepad_layout(2), R7F_GAMEPAD_LAYOUT_XBOX);
    EXPECT_EQ(_r7f_detect_gamepad_layout(3), R7F_GAMEPAD_LAYOUT_XBOX) << "nothing plugged in";
    EXPECT_EQ(_r7f_detect_gamepad_layout(-1), R7F_GAMEPAD_LAYOUT_XBOX);
}

namespace
{

// A control of a pad: a button, or an axis pushed to a value.
struct Control
{
    const char *name;
    // -1 marks an axis control; stick, axis and value are read only in that case.
    int button;
    int stick, axis;
    float value;
    int element; // the one handler element that must then be held
};

// Adds one control to whatever is already set and clears nothing, so the pad must be put to rest
// before each call.
void apply(const Control &c, int joystick)
{
    if(c.button >= 0)
        r7f_joystick_state[joystick].button[c.button] = 1;
    else
        r7f_joystick_state[joystick].stick[c.stick].axis[c.axis] = c.value;
}

// Each stick has two axes here, so stick 3 axis 0 is device element 6. The d-pad is a pair of
// axes, and two elements share each one: -1.0 must hold element 4 and leave 5 alone, which works
// only through their opposite directions.
const Control linux_controls[] = {
    {"left stick left", -1, 0, 0, -0.9f, 0}, {"left stick down", -1, 0, 1, 0.9f, 1},
    {"right stick right", -1, 1, 1, 0.9f, 2}, {"right stick up", -1, 2, 0, -0.9f, 3},
    {"d-pad left", -1, 3, 0, -1.0f, 4},     {"d-pad right", -1, 3, 0, 1.0f, 5},
    {"d-pad up", -1, 3, 1, -1.0f, 6},       {"d-pad down", -1, 3, 1, 1.0f, 7},
    {"left trigger", -1, 1, 0, 1.0f, 8},    {"right trigger", -1, 2, 1, 1.0f, 9},
    {"A", 0, 0, 0, 0, 10},  {"B", 1, 0, 0, 0, 11},  {"X", 2, 0, 0, 0, 12},     {"Y", 3, 0, 0, 0, 13},
    {"LB", 4, 0, 0, 0, 14}, {"RB", 5, 0, 0, 0, 15}, {"left thumb", 9, 0, 0, 0, 16},
    {"right thumb", 10, 0, 0, 0, 17}, {"Back", 6, 0, 0, 0, 18}, {"Start", 7, 0, 0, 0, 19},
};

// The triggers sit alone on sticks 2 and 3, which makes six axes, and the d-pad consists of
// buttons. D-pad left is button 11 and so device element 6 + 11 = 17. The shoulder and thumb
// buttons are numbered right before left, unlike on the Linux pad.
const Control windows_controls[] = {
    {"left stick left", -1, 0, 0, -0.9f, 0}, {"left stick down", -1, 0, 1, 0.9f, 1},
    {"right stick right", -1, 1, 0, 0.9f, 2}, {"right stick up", -1, 1, 1, -0.9f, 3},
    {"d-pad left", 11, 0, 0, 0, 4},  {"d-pad right", 10, 0, 0, 0, 5},
    {"d-pad up", 13, 0, 0, 0, 6},    {"d-pad down", 12, 0, 0, 0, 7},
    {"left trigger", -1, 2, 0, 1.0f, 8}, {"right trigger", -1, 3, 0, 1.0f, 9},
    {"A", 0, 0, 0, 0, 10},  {"B", 1, 0, 0, 0, 11},  {"X", 2, 0, 0, 0, 12},     {"Y", 3, 0, 0, 0, 13},
    {"LB", 5, 0, 0, 0, 14}, {"RB", 4, 0, 0, 0, 15}, {"left thumb", 7, 0, 0, 0, 16},
    {"right thumb", 6, 0, 0, 0, 17}, {"Back", 8, 0, 0, 0, 18}, {"Start", 9, 0, 0, 0, 19},
};

// Ties a way of plugging in a pad to the layout it must be detected as and the controls to try on
// it.
struct LayoutCase
{
    const char *name;
    void (*plug)(int);
    int layout;
    const Control *controls;
    size_t count;
};

const LayoutCase layouts[] = {
    {"Linux", fake_pads::plug_linux, R7F_GAMEPAD_LAYOUT_LINUX, linux_controls, std::size(linux_controls)},
    {"Windows", fake_pads::plug_windows, R7F_GAMEPAD_LAYOUT_XBOX, windows_controls, std::size(windows_controls)},
};

// Lists the held elements as text such as "4 9 ", with a space after each number. Comparing the
// whole string also catches elements that are held but should not be, and a failure prints them.
std::string held_elements(const R7F_INPUT_HANDLER *handler)
{
    std::string held;
    for(int i = 0; i < handler->element_count; i++)
    {
        if(handler->element[i].held)
            held += std::to_string(i) + " ";
    }
    return held;
}

} // namespace

TEST_F(InputTest, GamepadMappingForBothLayouts)
{
    for(const LayoutCase &layout : layouts)
    {
        // The pad must be in place before mapping, because the layout is chosen from what is
        // plugged in at that moment. The second round replaces the Linux pad under the same number
        // and maps the same handler again.
        layout.plug(2);
        ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 2)) << layout.name;
        fake_pads::rest(2, layout.layout);
        // Besides checking the rest position, this update clears held on all elements, so that the
        // first control below produces a fresh press.
        r7f_update_input_handler_state(handler);
        EXPECT_EQ(held_elements(handler), "") << layout.name << ": nothing is held at rest, triggers included";
        for(size_t i = 0; i < layout.count; i++)
        {
            const Control &c = layout.controls[i];
            fake_pads::rest(2, layout.layout);
            apply(c, 2);
            r7f_update_input_handler_state(handler);
            EXPECT_EQ(held_elements(handler), std::to_string(c.element) + " ") << layout.name << ": " << c.name;
            EXPECT_TRUE(handler->element[c.element].pressed) << layout.name << ": " << c.name;
            // Letting go produces the release edge and leaves nothing held for the next control.
            fake_pads::rest(2, layout.layout);
            r7f_update_input_handler_state(handler);
            EXPECT_TRUE(handler->element[c.element].released) << layout.name << ": " << c.name;
        }
    }
}

// The trigger's raw axis runs from -1 to 1 and is mapped with an offset of 1 and a scale of 0.5:
// -1 gives 0, 0 gives (0 + 1) * 0.5 = 0.5, and 1 gives 1.
TEST_F(InputTest, LinuxTriggersReadZeroToOne)
{
    fake_pads::plug_linux(0);
    ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 0));
    fake_pads::rest(0, R7F_GAMEPAD_LAYOUT_LINUX);
    r7f_update_input_handler_state(handler);
    EXPECT_FLOAT_EQ(handler->element[8].value, 0.0f);
    r7f_joystick_state[0].stick[1].axis[0] = 0.0f;
    r7f_update_input_handler_state(handler);
    EXPECT_FLOAT_EQ(handler->element[8].value, 0.5f);
    r7f_joystick_state[0].stick[1].axis[0] = 1.0f;
    r7f_update_input_handler_state(handler);
    EXPECT_FLOAT_EQ(handler->element[8].value, 1.0f);
}

TEST_F(InputTest, SpecifiedTableWouldHoldButtonsForEverOnALinuxPad)
{
    // Why the Linux layout exists: the Windows table on a Linux pad reads the hat
    // axes as A and B, so select and escape are held at rest.
    fake_pads::plug_linux(0);
    // Forces the layout past detection. With six axes the table places A at device element 6,
    // which on this eight-axis pad is the first hat axis. It rests at 0, and with a threshold of 0
    // that counts as held.
    ASSERT_TRUE(_r7f_map_input_for_gamepad_layout(handler, 0, R7F_GAMEPAD_LAYOUT_XBOX));
    fake_pads::rest(0, R7F_GAMEPAD_LAYOUT_LINUX);
    r7f_update_input_handler_state(handler);
    EXPECT_TRUE(handler->element[10].held);
    ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 0));
    r7f_update_input_handler_state(handler);
    EXPECT_EQ(held_elements(handler), "");
}

TEST_F(InputTest, StickInsideTheDeadZoneIsStill)
{
    for(const LayoutCase &layout : layouts)
    {
        layout.plug(0);
        ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 0));
        fake_pads::rest(0, layout.layout);
        // Both readings are inside the dead zone of 0.15, so the values must be exactly 0 and not
        // just small.
        r7f_joystick_state[0].stick[0].axis[0] = 0.1f;
        r7f_joystick_state[0].stick[0].axis[1] = -0.14f;
        r7f_update_input_handler_state(handler);
        EXPECT_FLOAT_EQ(handler->element[0].value, 0.0f) << layout.name;
        EXPECT_FLOAT_EQ(handler->element[1].value, 0.0f) << layout.name;
        EXPECT_EQ(held_elements(handler), "") << layout.name;
    }
}

// Offset and scale must be reset even when the new layout does not use them. Left at 1 and 0.5,
// they would turn a raw 0 into 0.5 on the second pad's triggers.
TEST_F(InputTest, RemappingToAWindowsPadUndoesTheLinuxTriggerRange)
{
    fake_pads::plug_linux(0);
    fake_pads::plug_windows(1);
    ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 0));
    ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 1));
    fake_pads::rest(1, R7F_GAMEPAD_LAYOUT_XBOX);
    r7f_update_input_handler_state(handler);
    EXPECT_EQ(held_elements(handler), "");
    EXPECT_EQ(handler->element[0].device_number, 1);
}

// Mapping overwrites only the fields its table fills in. Direction on the stick and threshold on
// the button keep what the caller set, while the dead zone and the d-pad direction come from the
// table.
TEST_F(InputTest, XboxMappingKeepsFieldsItLeavesBlank)
{
    fake_pads::plug_windows(0);
    handler->element[0].direction = 1.0f;
    handler->element[10].threshold = 0.7f;
    handler->element[10].axis_count = 5;
    ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 0));
    EXPECT_FLOAT_EQ(handler->element[0].direction, 1.0f);
    EXPECT_FLOAT_EQ(handler->element[10].threshold, 0.7f);
    EXPECT_EQ(handler->element[10].axis_count, 0) << "the axis list is rebuilt";
    EXPECT_FLOAT_EQ(handler->element[4].direction, -1.0f);
    EXPECT_FLOAT_EQ(handler->element[0].dead_zone, 0.15f);
    // Six axes plus button 11, the Windows d-pad left.
    EXPECT_EQ(handler->element[4].device_element, 17);
    EXPECT_EQ(handler->element[4].device_type, R7F_INPUT_DEVICE_JOYSTICK);
}

TEST_F(InputTest, MappingIsRefusedForOtherHandlersAndJoysticks)
{
    R7F_INPUT_HANDLER *mouse = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_MOUSE);
    EXPECT_FALSE(r7f_map_input_for_xbox_controller(mouse, 0));
    // A refused mapping must leave the handler as it was, so the elements still have the keyboard
    // binding they were created with.
    EXPECT_EQ(mouse->element[0].device_type, R7F_INPUT_DEVICE_KEYBOARD);
    r7f_destroy_input_handler(mouse);
    for(int joystick : {-1, R7F_MAX_JOYSTICKS, 99})
    {
        EXPECT_FALSE(r7f_map_input_for_xbox_controller(handler, joystick)) << joystick;
        EXPECT_EQ(handler->element[0].device_type, R7F_INPUT_DEVICE_KEYBOARD);
    }
    EXPECT_FALSE(r7f_map_input_for_xbox_controller(nullptr, 0));
    // One past the last element and one before the first. There is no result to compare: the calls
    // only have to come back without harm.
    r7f_bind_input_handler_element(handler, 20, R7F_INPUT_DEVICE_MOUSE, 0, 0);
    r7f_bind_input_handler_element(handler, -1, R7F_INPUT_DEVICE_MOUSE, 0, 0);
}

// The axis count is kept in the element between updates, and button numbers are derived from it.
// With a stale count of 6 on an eight-axis pad, element 6 would be taken for button 0 although it
// is now an axis. The configuration event is what makes the next update count again.
TEST_F(InputTest, NewJoystickConfigurationRebuildsAxisLists)
{
    fake_pads::plug_windows(0);
    ASSERT_TRUE(r7f_map_input_for_xbox_controller(handler, 0));
    r7f_update_input_handler_state(handler);
    EXPECT_EQ(handler->element[10].axis_count, 6);

    // Another pad appears under the same number.
    fake_pads::plug_linux(0);
    r7f_update_input_handler_state(handler);
    EXPECT_EQ(handler->element[10].axis_count, 6) << "nothing tells the handler yet";
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_JOYSTICK_CONFIGURATION;
    _r7f_input_handle_joystick_event(&event);
    r7f_update_input_handler_state(handler);
    EXPECT_EQ(handler->element[10].axis_count, 8);
}
