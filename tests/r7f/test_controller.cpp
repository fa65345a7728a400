// Controller bindings: binding events (axis thresholds, buttons, keys, cancels), the
// per-tick reading with calibration, the held/pressed/released marks, names, the
// device name, the configuration section and, on a display, binding by waiting while
// real X input arrives.
#include "r7f/controller_internal.h"
#include "r7f/core.h"
#include "r7f/keyboard_internal.h"

#include "support/xinput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace
{

// Allegro is initialised once, while the program's static objects are set up and so before a test
// runs. The null second argument means no exit handler is registered with atexit. A failure is
// kept as false, which ControllerTest's SetUp turns into a failed assertion and the wait tests'
// suite setup into an early return.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr);

/* ---- a set of pads that exists only in this test ------------------------------------ */

struct FakePads
{
    // Indices from count upwards are treated as absent by the fake table, whatever the arrays
    // hold. Lowering count therefore unplugs pads without clearing their names, which the round
    // trip test does by setting it to 0.
    int count = 0;
    const char *name[R7F_MAX_JOYSTICKS] = {};
    int refreshes = 0;
};
// Global because the lambdas in fake_devices capture nothing, as they must to convert to plain
// function pointers. Their state has to be reachable from outside, and SetUp replaces it before
// each test.
FakePads pads;
char pad_ids[R7F_MAX_JOYSTICKS]; /* their addresses stand for Allegro's joysticks */

ALLEGRO_JOYSTICK *pad_id(int n)
{
    // Turns the index of a pad into a unique non-null pointer, the address of one byte of pad_ids.
    // The pointer is an identity to compare and must not be dereferenced or passed to Allegro. The
    // index is not checked, so n has to stay below R7F_MAX_JOYSTICKS.
    return reinterpret_cast<ALLEGRO_JOYSTICK *>(&pad_ids[n]);
}

// The entries are matched by position, so their order must follow the fields of
// R7F_CONTROLLER_DEVICES. Names are deliberately patchy: stick 0 with two axes and buttons 0 and 1
// have one, others give null. Among keys, X is named, A gives an empty string and the rest give
// blanks, so that each kind of useless name gets exercised.
const R7F_CONTROLLER_DEVICES fake_devices = {
    []() { return pads.count; },
    [](int j) { return j < pads.count && pads.name[j] != nullptr; },
    [](int j) { return pads.name[j]; },
    [](int, int stick) -> const char * { return stick == 0 ? "Left Stick" : nullptr; },
    [](int, int stick, int axis) -> const char * { return stick == 0 && axis < 2 ? (axis ? "Y" : "X") : nullptr; },
    [](int, int button) -> const char * { return button == 0 ? "A" : button == 1 ? "B" : nullptr; },
    [](int key) -> const char * { return key == ALLEGRO_KEY_X ? "X" : key == ALLEGRO_KEY_A ? "" : "   "; },
    [](ALLEGRO_JOYSTICK *id) {
        // The reverse of pad_id: it compares addresses up to count. A pad beyond count is not
        // found even though its address is valid, just as if it had been unplugged.
        for(int i = 0; i < pads.count; i++)
            if(id == pad_id(i))
                return i;
        // Also the answer for a null id, which the event builders use for a joystick the table
        // does not hold.
        return -1;
    },
    []() { pads.refreshes++; },
};

class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // uninitialised Allegro.
        ASSERT_TRUE(allegro_ready);
        // A fresh value also sets the refresh counter back to 0, which the key stroke test relies
        // on when it expects exactly one refresh.
        pads = FakePads();
        pads.count = 3;
        // Pads 1 and 2 share a name on purpose: a device name alone cannot tell them apart, which
        // is what the claiming of pads has to settle.
        pads.name[0] = "Other";
        pads.name[1] = "Pad";
        pads.name[2] = "Pad";
        _r7f_set_controller_devices(&fake_devices);
        // Claims outlive the controller that made them, so without this a pad taken by a
        // configuration read in one test would be refused in the next.
        _r7f_reset_controller_claims();
        // Binding an axis compares the event with these stored readings, so a value left over from
        // another test could hide or fake a crossing.
        memset(r7f_joystick_state, 0, sizeof(r7f_joystick_state));
        saved_flags = r7f_flags;
    }
    void TearDown() override
    {
        // Null puts Allegro's own device functions back, so nothing after the test goes on calling
        // the fake table.
        _r7f_set_controller_devices(nullptr);
        r7f_flags = saved_flags;
    }
    static ALLEGRO_EVENT axis_event(int joystick, int stick, int axis, float position)
    {
        ALLEGRO_EVENT event = {};
        event.type = ALLEGRO_EVENT_JOYSTICK_AXIS;
        // A negative number becomes a null id. The fake lookup answers that with -1, which lets a
        // table row express an event from an unknown joystick.
        event.joystick.id = joystick >= 0 ? pad_id(joystick) : nullptr;
        event.joystick.stick = stick;
        event.joystick.axis = axis;
        event.joystick.pos = position;
        return event;
    }
    uint32_t saved_flags = 0;
};

} // namespace

/* ---- creation and range checks ------------------------------------------------------ */

TEST_F(ControllerTest, CreationTakesOneTo32Bindings)
{
    // The values sit just outside both ends of the range 1 to 32, with one far beyond. The result
    // is null, not a controller with a clamped count.
    for(int bindings : {-1, 0, 33, 1000})
        EXPECT_EQ(r7f_create_controller(bindings), nullptr) << bindings;
    R7F_CONTROLLER *controller = r7f_create_controller(32);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->bindings, 32);
    // The last binding is looked at because it would show an initialisation that stops short. A
    // fresh binding is a key with code 0, which the names test expects to be called "Unknown".
    EXPECT_EQ(controller->binding[31].type, R7F_CONTROLLER_BINDING_KEY);
    EXPECT_EQ(controller->binding[31].button, 0);
    EXPECT_EQ(controller->device_name, nullptr);
    r7f_destroy_controller(controller);
    r7f_destroy_controller(nullptr);
}

/* ---- binding events ------------------------------------------------------------------- */

TEST_F(ControllerTest, AnAxisBindsOnlyWhenItCrossesAThresholdFromTheStoredReading)
{
    // Each row gives the stored reading, the position in the event, where it happened and the
    // expected direction. Going from 0.3 to 0.31 binds, so a reading of exactly 0.3 still counts
    // as not past the threshold. Going from 0.5 to 0.9 does not, because the axis was already past
    // it: a stick held over when the wait begins must not bind itself.
    struct Case
    {
        float stored, position;
        int joystick, stick, axis;
        int flags; /* 0: nothing bound */
    } cases[] = {
        {0, -0.5f, 1, 0, 1, R7F_CONTROLLER_FLAG_AXIS_NEGATIVE},
        {-0.5f, -0.6f, 1, 0, 1, 0},
        {0, 0.29f, 1, 0, 1, 0},
        {0, -0.29f, 1, 0, 1, 0},
        {0, 0.5f, 2, 3, 2, R7F_CONTROLLER_FLAG_AXIS_POSITIVE},
        {0.3f, 0.31f, 1, 0, 0, R7F_CONTROLLER_FLAG_AXIS_POSITIVE},
        {0.5f, 0.9f, 1, 0, 0, 0},
        {-1, 0.5f, 1, 2, 0, R7F_CONTROLLER_FLAG_AXIS_POSITIVE}, /* a trigger resting at -1 */
        {-1, -1, 1, 2, 0, 0},
        {0, -0.9f, -1, 0, 0, 0}, /* a joystick the table does not hold */
        {0, -0.9f, 1, 16, 0, 0}, /* a stick beyond the state */
        {0, -0.9f, 1, 0, 3, 0},  /* an axis beyond the stick */
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.position << " on " << c.joystick << "/"
                                        << c.stick << "/" << c.axis);
        memset(r7f_joystick_state, 0, sizeof(r7f_joystick_state));
        // The guard keeps the test itself from writing outside the state array for the rows whose
        // joystick, stick or axis is out of range.
        if(c.joystick >= 0 && c.stick < 16 && c.axis < 3)
            r7f_joystick_state[c.joystick].stick[c.stick].axis[c.axis] = c.stored;
        R7F_CONTROLLER *controller = r7f_create_controller(2);
        // Binding 1 of two is used, so a mix-up of indices would show. The fields are type,
        // sub_type, button, joystick, stick, axis, min, mid, max and flags; 7 and 42 are markers
        // that are easy to recognise if they survive the binding.
        controller->binding[1] = {R7F_CONTROLLER_BINDING_KEY, 7, 42, 0, 0, 0, -1, 0, 1, 0};
        R7F_CONTROLLER_BINDING before = controller->binding[1];
        ALLEGRO_EVENT event = axis_event(c.joystick, c.stick, c.axis, c.position);
        R7F_CONTROLLER_BIND_RESULT result = _r7f_controller_bind_event(controller, 1, &event);
        const R7F_CONTROLLER_BINDING &b = controller->binding[1];
        if(!c.flags)
        {
            EXPECT_EQ(result, R7F_CONTROLLER_BIND_IGNORED);
            // Comparing the whole structure catches a half-done binding, for example a joystick
            // number stored before the threshold was checked.
            EXPECT_EQ(memcmp(&b, &before, sizeof(b)), 0);
        }
        else
        {
            EXPECT_EQ(result, R7F_CONTROLLER_BIND_BOUND);
            EXPECT_EQ(b.type, R7F_CONTROLLER_BINDING_JOYSTICK_AXIS);
            EXPECT_EQ(b.joystick, c.joystick);
            EXPECT_EQ(b.stick, c.stick);
            EXPECT_EQ(b.axis, c.axis);
            EXPECT_EQ(b.flags, c.flags);
            /* the rest stays: sub_type, button and the calibration */
            EXPECT_EQ(b.sub_type, 7);
            EXPECT_EQ(b.button, 42);
            EXPECT_EQ(b.min, -1.0f);
            EXPECT_EQ(b.max, 1.0f);
        }
        r7f_destroy_controller(controller);
    }
}

TEST_F(ControllerTest, KeysButtonsAndCancelsOfAWait)
{
    ALLEGRO_DISPLAY *saved_display = r7f_display;
    static char display_stand_in;
    // The close event is matched against r7f_display by address, so a non-null pointer is enough
    // and no window is needed. Being non-null also makes a null source count as another display.
    // The pointer must not reach a real Allegro call.
    r7f_display = reinterpret_cast<ALLEGRO_DISPLAY *>(&display_stand_in);
    auto key = [](int type, int code) {
        ALLEGRO_EVENT e = {};
        e.type = type;
        e.keyboard.keycode = code;
        return e;
    };
    auto button = [](int joystick, int number, int stick) {
        ALLEGRO_EVENT e = {};
        e.type = ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN;
        e.joystick.id = joystick >= 0 ? pad_id(joystick) : nullptr;
        e.joystick.button = number;
        e.joystick.stick = stick;
        return e;
    };
    auto mouse = [](unsigned int number) {
        ALLEGRO_EVENT e = {};
        e.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        e.mouse.button = number;
        return e;
    };
    auto close = [](ALLEGRO_DISPLAY *source) {
        ALLEGRO_EVENT e = {};
        e.type = ALLEGRO_EVENT_DISPLAY_CLOSE;
        e.display.source = source;
        return e;
    };
    // The last four columns are the binding after the event. It starts as type 1, button 5,
    // joystick 9, stick 9, so rows that are ignored or cancelled repeat 1, 5, 9, 9. A key or mouse
    // button changes type and button and leaves both nines, while a pad button replaces all four.
    struct Case
    {
        const char *what;
        ALLEGRO_EVENT event;
        R7F_CONTROLLER_BIND_RESULT result;
        int type, button, joystick, stick;
    } cases[] = {
        {"key X", key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_X), R7F_CONTROLLER_BIND_BOUND, 0, ALLEGRO_KEY_X, 9, 9},
        {"Escape", key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ESCAPE), R7F_CONTROLLER_BIND_CANCELLED, 1, 5, 9, 9},
        {"key up", key(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_X), R7F_CONTROLLER_BIND_IGNORED, 1, 5, 9, 9},
        {"typed character", key(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_X), R7F_CONTROLLER_BIND_IGNORED, 1, 5, 9, 9},
        {"key code past the table", key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_MAX), R7F_CONTROLLER_BIND_IGNORED, 1, 5,
         9, 9},
        {"pad button", button(2, 4, 1), R7F_CONTROLLER_BIND_BOUND, 1, 4, 2, 1},
        {"button of an unknown pad", button(-1, 4, 1), R7F_CONTROLLER_BIND_IGNORED, 1, 5, 9, 9},
        {"button past the state", button(1, 32, 0), R7F_CONTROLLER_BIND_IGNORED, 1, 5, 9, 9},
        {"mouse button", mouse(2), R7F_CONTROLLER_BIND_BOUND, 3, 2, 9, 9},
        {"close of the display", close(r7f_display), R7F_CONTROLLER_BIND_CANCELLED, 1, 5, 9, 9},
        {"close of another display", close(nullptr), R7F_CONTROLLER_BIND_IGNORED, 1, 5, 9, 9},
    };
    for(const Case &c : cases)
    {
        R7F_CONTROLLER *controller = r7f_create_controller(1);
        // The starting joystick and stick of 9 match no event in the table, so a field that was
        // overwritten cannot be mistaken for one left alone.
        controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 5, 9, 9, 0, 0, 0, 0, 0};
        EXPECT_EQ(_r7f_controller_bind_event(controller, 0, &c.event), c.result) << c.what;
        EXPECT_EQ(controller->binding[0].type, c.type) << c.what;
        EXPECT_EQ(controller->binding[0].button, c.button) << c.what;
        EXPECT_EQ(controller->binding[0].joystick, c.joystick) << c.what;
        EXPECT_EQ(controller->binding[0].stick, c.stick) << c.what;
        r7f_destroy_controller(controller);
    }
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    ALLEGRO_EVENT x = key(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_X);
    // An index past the last binding gives CANCELLED and not IGNORED: no later event could ever be
    // bound there, so ignoring it would leave a wait without an end.
    EXPECT_EQ(_r7f_controller_bind_event(controller, 1, &x), R7F_CONTROLLER_BIND_CANCELLED);
    EXPECT_FALSE(r7f_bind_controller(controller, 1));
    EXPECT_FALSE(r7f_bind_controller(controller, -1));
    EXPECT_FALSE(r7f_bind_controller(nullptr, 0));
    r7f_destroy_controller(controller);
    r7f_display = saved_display;
}

TEST_F(ControllerTest, AWaitWithNothingToWaitForEndsAtOnce)
{
    // With no input device asked for there is no source that could end the wait, so it has to
    // return false at once instead of blocking the test.
    r7f_flags = 0;
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    EXPECT_FALSE(r7f_bind_controller(controller, 0));
    /* asked for, but never installed */
    r7f_flags = R7F_INIT_KEYBOARD | R7F_INIT_MOUSE | R7F_INIT_JOYSTICK;
    // The flags alone are not enough, the devices must be installed as well. The check runs only
    // where none of them is, because with a keyboard installed the call could really start
    // waiting.
    if(!al_is_keyboard_installed() && !al_is_mouse_installed() && !al_is_joystick_installed())
    {
        EXPECT_FALSE(r7f_bind_controller(controller, 0));
    }
    r7f_destroy_controller(controller);
}

/* ---- device name --------------------------------------------------------------------- */

TEST_F(ControllerTest, DeviceNameFollowsABindingSetOnOneJoystick)
{
    using B = R7F_CONTROLLER_BINDING;
    // The key carries joystick number 1, the same as button1. A comparison of joystick numbers
    // without a look at the type would therefore accept the pair, and the rows that mix a key with
    // a button would fail.
    const B key = {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_X, 1, 0, 0, 0, 0, 0, 0};
    const B button1 = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const B axis1 = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    const B button0 = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const B absent = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, 7, 0, 0, 0, 0, 0, 0};
    // A new name is taken when both bindings are joystick bindings on the same pad and that pad is
    // present. In the other rows "Old" stays, so a failed search must not clear the name.
    struct Case
    {
        const char *what;
        B first, second;
        const char *name;
    } cases[] = {
        {"button and axis of pad 1", button1, axis1, "Pad"},
        {"key and button", key, button1, "Old"},
        {"button and key", button1, key, "Old"},
        {"two pads", button1, button0, "Old"},
        {"pad 0 only", button0, button0, "Other"},
        {"an absent pad", absent, absent, "Old"},
    };
    for(const Case &c : cases)
    {
        R7F_CONTROLLER *controller = r7f_create_controller(2);
        // The name is a heap copy because the controller owns it and releases it when it is
        // replaced or destroyed. A string literal here would be freed as if it had been allocated.
        controller->device_name = strdup("Old");
        controller->binding[0] = c.first;
        controller->binding[1] = c.second;
        _r7f_find_controller_device_name(controller);
        EXPECT_STREQ(controller->device_name, c.name) << c.what;
        r7f_destroy_controller(controller);
    }

    /* binding the last button of a pad names the controller after it, with a copy
       that outlives the pad's own name (a reconfiguration frees Allegro's) */
    std::string *pad_name = new std::string("Short-lived pad");
    pads.name[0] = pad_name->c_str();
    R7F_CONTROLLER *controller = r7f_create_controller(2);
    // Binding 0 is already on pad 0, so the event below completes the set. The name has to appear
    // as a result of _r7f_controller_bind_event itself, without a separate call to look it up.
    controller->binding[0] = button0;
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN;
    event.joystick.id = pad_id(0);
    event.joystick.button = 1;
    ASSERT_EQ(_r7f_controller_bind_event(controller, 1, &event), R7F_CONTROLLER_BIND_BOUND);
    // The fake table is pointed at a literal before the string is deleted, so the table is not
    // left with a dangling name. The controller's copy is then the last holder of the old text.
    pads.name[0] = "Other";
    delete pad_name;
    EXPECT_STREQ(controller->device_name, "Short-lived pad");
    r7f_destroy_controller(controller);
}

/* ---- reading and updating ----------------------------------------------------------------- */

TEST_F(ControllerTest, AxisValueIsCalibratedAndTheDirectionUsesTheRawReading)
{
    const int NEG = R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, POS = R7F_CONTROLLER_FLAG_AXIS_POSITIVE;
    const int INV = R7F_CONTROLLER_FLAG_AXIS_INVERT, RAW = R7F_CONTROLLER_FLAG_AXIS_RAW;
    // Readings are scaled from mid towards the end they lie on. With -0.5, 0.1, 0.6 a reading of
    // 0.35 gives (0.35 - 0.1) / (0.6 - 0.1) = 0.5, and -0.2 gives -0.3 / 0.6 = -0.5. That second
    // row is still not down, since the raw -0.2 falls short of the threshold. Where the span on
    // that side is zero the value is 0, but down can still be true.
    struct Case
    {
        float min, mid, max;
        int flags;
        float reading, value;
        bool down;
    } cases[] = {
        {-1, 0, 1, NEG, -0.5f, -0.5f, true},
        {-1, 0, 1, NEG | INV, -0.5f, 0.5f, true},
        {-1, 0, 1, POS | INV, -0.5f, 0.5f, false},
        {-1, 0, 1, POS, 0.2f, 0.2f, false},
        {-1, 0, 1, NEG | POS, 0.8f, 0.8f, true},
        {-0.5f, 0.1f, 0.6f, POS, 0.35f, 0.5f, true},
        {-0.5f, 0.1f, 0.6f, NEG, -0.2f, -0.5f, false},
        {-1, -1, 1, POS, -1, 0, false},   /* a trigger at rest */
        {-1, -1, 1, POS, 0, 0.5f, false},
        {-1, -1, 1, POS, -1.5f, 0, false}, /* no span below the rest */
        {0, 0, 0, NEG, -0.5f, 0, true},   /* freshly bound: no division by zero */
        {0, 0, 0, POS, 0.5f, 0, true},
        {-1, 0, 0, POS, 0.5f, 0, true},
        {0, 0, 0, RAW | INV | NEG, 0.7f, -0.7f, false},
        {-1, 0, 1, RAW, -0.4f, -0.4f, false},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "calibration " << c.min << " " << c.mid << " " << c.max << " flags "
                                        << c.flags << " reading " << c.reading);
        R7F_CONTROLLER *controller = r7f_create_controller(1);
        // Joystick 2, stick 1, axis 2 are three different positions in the lookup, matching the
        // element written on the next line. Swapped indices would read a zero and fail.
        controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 2, 1, 2, c.min, c.mid, c.max, c.flags};
        r7f_joystick_state[2].stick[1].axis[2] = c.reading;
        r7f_read_controller(controller);
        // Compared with a small tolerance, because scaling a decimal such as 0.35 in single
        // precision need not give exactly 0.5.
        EXPECT_FLOAT_EQ(controller->state[0].value, c.value);
        EXPECT_EQ(controller->state[0].down, c.down);
        r7f_destroy_controller(controller);
    }
}

TEST_F(ControllerTest, ReadingTakesKeysAndButtonsAndLeavesOthersAlone)
{
    // The keyboard state is allocated on its own, without Allegro's keyboard, and must exist
    // before a key can be marked as held. It is released at the end so later tests do not see X
    // held down.
    ASSERT_TRUE(_r7f_initialize_keyboard_state());
    _r7f_key_state->key[ALLEGRO_KEY_X].held = true;
    // Button 31, stick 15 and axis 2 are the last valid elements, so a range check that is off by
    // one shows up here or in the rows just past them.
    r7f_joystick_state[3].button[31] = 1;
    r7f_joystick_state[0].stick[15].axis[2] = -1;
    using B = R7F_CONTROLLER_BINDING;
    struct Case
    {
        const char *what;
        B binding;
        bool down;
    } cases[] = {
        {"held key", {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_X, 0, 0, 0, 0, 0, 0, 0}, true},
        {"other key", {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_Y, 0, 0, 0, 0, 0, 0, 0}, false},
        {"key past the table", {R7F_CONTROLLER_BINDING_KEY, 0, 5000, 0, 0, 0, 0, 0, 0, 0}, false},
        {"pressed button", {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 31, 3, 0, 0, 0, 0, 0, 0}, true},
        {"other button", {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 30, 3, 0, 0, 0, 0, 0, 0}, false},
        {"last stick", {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 15, 2, -1, 0, 1, 1}, true},
        /* out of range numbers (as a configuration may hold) leave the state alone */
        {"button past the state", {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 32, 3, 0, 0, 0, 0, 0, 0}, true},
        {"joystick past the table", {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, 16, 0, 0, 0, 0, 0, 0}, true},
        {"negative joystick", {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, -1, 0, 0, 0, 0, 0, 1}, true},
        {"stick past the state", {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 16, 0, 0, 0, 0, 1}, true},
        {"axis past the stick", {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 0, 3, 0, 0, 0, 1}, true},
        {"mouse button", {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 1, 0, 0, 0, 0, 0, 0, 0}, true},
        {"unknown type", {17, 0, 1, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for(const Case &c : cases)
    {
        R7F_CONTROLLER *controller = r7f_create_controller(1);
        controller->binding[0] = c.binding;
        // Down starts as true so that the two outcomes differ: a binding that was read as not
        // active turns false, one that was skipped stays true. A key code past the table turns
        // false, while joystick numbers out of range, mouse buttons and unknown types stay true.
        controller->state[0].down = true;
        controller->state[0].value = 0.25f;
        r7f_read_controller(controller);
        EXPECT_EQ(controller->state[0].down, c.down) << c.what;
        r7f_destroy_controller(controller);
    }
    _r7f_uninitialize_keyboard();
}

TEST_F(ControllerTest, HeldOverThreeUpdatesIsPressedOnceAndReleasedOnce)
{
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    // Each row is one tick: the button's raw state, then the marks expected after reading and
    // updating. Was_held repeats the held of the row before. Pressed is held without was_held and
    // released the opposite, so the three ticks held give one press at the start and one release
    // on the fourth.
    struct Step
    {
        bool button;
        bool was_held, held, pressed, released;
    } steps[] = {
        {true, false, true, true, false},  {true, true, true, false, false},  {true, true, true, false, false},
        {false, true, false, false, true}, {false, false, false, false, false}, {true, false, true, true, false},
    };
    int n = 0;
    for(const Step &s : steps)
    {
        r7f_joystick_state[0].button[3] = s.button;
        // Reading comes first because it sets down from the devices, and the update then derives
        // the four marks from down. In the other order each mark would lag one tick behind the
        // button.
        r7f_read_controller(controller);
        r7f_update_controller(controller);
        const R7F_CONTROLLER_STATE &state = controller->state[0];
        EXPECT_EQ(state.was_held, s.was_held) << "update " << n;
        EXPECT_EQ(state.held, s.held) << "update " << n;
        EXPECT_EQ(state.pressed, s.pressed) << "update " << n;
        EXPECT_EQ(state.released, s.released) << "update " << n;
        n++;
    }
    // Given a value of its own so the check below can tell that clearing resets the marks but
    // leaves the axis value.
    controller->state[0].value = 0.5f;
    r7f_clear_controller_state(controller);
    const R7F_CONTROLLER_STATE &state = controller->state[0];
    EXPECT_FALSE(state.was_held || state.down || state.held || state.pressed || state.released);
    EXPECT_EQ(state.value, 0.5f);
    /* cleared while the button stays down: pressed again at the next update */
    r7f_read_controller(controller);
    // Clearing also forgot was_held, so a button that is still down looks newly pressed.
    r7f_update_controller(controller);
    EXPECT_TRUE(controller->state[0].pressed);
    // A null controller is accepted by all three calls and does nothing, so callers may keep empty
    // slots.
    r7f_read_controller(nullptr);
    r7f_update_controller(nullptr);
    r7f_clear_controller_state(nullptr);
    r7f_destroy_controller(controller);
}

/* ---- names ---------------------------------------------------------------------------------- */

TEST_F(ControllerTest, NamesOfDevicesAndBindings)
{
    const int NEG = R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, POS = R7F_CONTROLLER_FLAG_AXIS_POSITIVE;
    const int INV = R7F_CONTROLLER_FLAG_AXIS_INVERT;
    using B = R7F_CONTROLLER_BINDING;
    struct Case
    {
        // A binding and its two expected names. Names that are missing, empty or blank become
        // "Unknown" for keys and question marks for joystick parts. An axis ends in "-" if the
        // negative flag is set, even together with the positive one, and otherwise in "+", even
        // with no flag. A joystick outside the table gives "N/A" for both names.
        B binding;
        // The question marks in the axis names are escaped because two of them followed by a minus
        // sign form a trigraph, which a compiler honouring trigraphs would turn into a tilde.
        const char *device, *input;
    } cases[] = {
        {{R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_X, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "X"},
        {{R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_A, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Unknown"},
        {{R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_B, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Unknown"},
        {{R7F_CONTROLLER_BINDING_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Unknown"},
        {{R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_MAX, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Unknown"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 1, 2, 0, 0, 0, 0, 0, 0}, "Pad (2)", "B"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 5, 0, 0, 0, 0, 0, 0, 0}, "Other (0)", "???"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 99, 0, 0, 0, 0, 0, 0, 0}, "Other (0)", "???"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 1, 5, 0, 0, 0, 0, 0, 0}, "N/A", "N/A"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 1, -3, 0, 0, 0, 0, 0, 0}, "N/A", "N/A"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 0, 0, 0, 0, 0, NEG}, "Pad (1)", "Left Stick X-"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 0, 1, 0, 0, 0, POS | INV}, "Pad (1)", "Left Stick Y+(I)"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 0, 1, 0, 0, 0, NEG | POS}, "Pad (1)", "Left Stick Y-"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 1, 2, 0, 0, 0, NEG}, "Pad (1)", "\?\?\? \?\?\?-"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 40, -2, 0, 0, 0, 0}, "Pad (1)", "\?\?\? \?\?\?+"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 16, 0, 0, 0, 0, 0, NEG}, "N/A", "N/A"},
        {{R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 2, 0, 0, 0, 0, 0, 0, 0}, "Mouse", "Button 2"},
        {{9, 0, 2, 0, 0, 0, 0, 0, 0, 0}, "", "Unknown"},
    };
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    for(const Case &c : cases)
    {
        controller->binding[0] = c.binding;
        EXPECT_STREQ(r7f_get_controller_name(controller, 0), c.device) << c.input;
        EXPECT_STREQ(r7f_get_controller_binding_name(controller, 0), c.input) << c.device;
    }
    // These compare pointers and not text: each function returns its own shared buffer. A returned
    // name is valid until the next call of the same function, so a caller that keeps it has to
    // copy it.
    EXPECT_EQ(r7f_get_controller_binding_name(controller, 0), r7f_binding_return_name);
    EXPECT_EQ(r7f_get_controller_name(controller, 0), r7f_controller_return_name);
    // Index 1 is one past the only binding. The device name falls back to an empty string and the
    // binding name to "Unknown", so callers get a printable string and not null.
    EXPECT_STREQ(r7f_get_controller_name(controller, 1), "");
    EXPECT_STREQ(r7f_get_controller_binding_name(controller, -1), "Unknown");
    EXPECT_STREQ(r7f_get_controller_binding_name(nullptr, 0), "Unknown");

    /* a long joystick name is cut to the buffer, not past it */
    std::string long_name(400, 'n');
    pads.name[1] = long_name.c_str();
    controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    // The length is exactly one less than the buffer, which leaves room for the terminating zero.
    EXPECT_EQ(strlen(r7f_get_controller_name(controller, 0)), R7F_CONTROLLER_NAME_SIZE - 1u);
    r7f_destroy_controller(controller);
}

TEST_F(ControllerTest, AllegrosNamesWithoutTheDevicesInstalled)
{
    // Earlier tests in the same process may have installed the devices, and then the names below
    // would be real ones.
    if(al_is_keyboard_installed() || al_is_joystick_installed())
        GTEST_SKIP() << "devices installed";
    // Switches to Allegro's own functions, so this checks that asking for names with no keyboard
    // or joystick driver present ends in the fallback texts.
    _r7f_set_controller_devices(nullptr);
    R7F_CONTROLLER *controller = r7f_create_controller(2);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_X, 0, 0, 0, 0, 0, 0, 0};
    controller->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_STREQ(r7f_get_controller_binding_name(controller, 0), "Unknown");
    EXPECT_STREQ(r7f_get_controller_name(controller, 1), "N/A");
    EXPECT_STREQ(r7f_get_controller_binding_name(controller, 1), "N/A");
    r7f_destroy_controller(controller);
}

/* ---- configuration ----------------------------------------------------------------------- */

namespace
{

// One binding of each kind that can be compared after a round trip; the caller destroys the
// controller. The calibration values are exact in binary and fit six decimals, so they come back
// bit for bit. Key and button bindings keep zeros there because calibration is not written for
// them, and a freshly created controller has to match.
R7F_CONTROLLER *mixed_controller()
{
    R7F_CONTROLLER *controller = r7f_create_controller(3);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_X, 0, 0, 0, 0, 0, 0, 0};
    controller->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 5, 3, 1, 2, 0, 0, 0, 0, 0};
    controller->binding[2] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, -4, 0, 1, 3, 2, -0.25f, 0.5f, 12.5f,
                              R7F_CONTROLLER_FLAG_AXIS_NEGATIVE | R7F_CONTROLLER_FLAG_AXIS_INVERT};
    return controller;
}

/* runs body with a comma as the decimal separator when such a locale exists */
void in_comma_locale(const std::function<void()> &body)
{
    // Copied at once, because the string returned by setlocale may be overwritten by the next call
    // to it.
    std::string saved = setlocale(LC_ALL, nullptr);
    bool found = false;
    // The same locale has different names from system to system, so several are tried and the
    // first that can be set is used.
    for(const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if((found = setlocale(LC_ALL, name) != nullptr))
            break;
    if(found)
        body();
    // The locale belongs to the whole process and must be restored before the skip, which returns
    // from the function. An ASSERT that fails inside body returns from the lambda alone, so this
    // line is still reached.
    setlocale(LC_ALL, saved.c_str());
    if(!found)
        GTEST_SKIP() << "no comma-decimal locale";
}

} // namespace

TEST_F(ControllerTest, ConfigurationRoundTripInAnyLocale)
{
    in_comma_locale([&]() {
        // Proves that the locale really is in force. With a decimal point the rest would pass
        // without testing anything about commas.
        ASSERT_EQ(localeconv()->decimal_point[0], ',');
        R7F_CONTROLLER *controller = mixed_controller();
        controller->device_name = strdup("Pad");
        ALLEGRO_CONFIG *config = al_create_config();
        r7f_write_controller_config(config, "Player 1", controller);
        EXPECT_STREQ(al_get_config_value(config, "Player 1", "Device Name"), "Pad");
        // A point is expected although the locale prints commas, so a file written under one
        // locale can be read under another.
        EXPECT_STREQ(al_get_config_value(config, "Player 1", "Binding 2 Min"), "-0.250000");
        EXPECT_STREQ(al_get_config_value(config, "Player 1", "Binding 2 Max"), "12.500000");
        EXPECT_STREQ(al_get_config_value(config, "Player 1", "Binding 1 SubType"), "5");
        EXPECT_EQ(al_get_config_value(config, "Player 1", "Binding 1 Min"), nullptr) << "axis bindings only";

        pads.count = 0; /* no pad to claim: the stored joystick numbers stay */
        R7F_CONTROLLER *loaded = r7f_create_controller(3);
        ASSERT_TRUE(r7f_read_controller_config(config, "Player 1", loaded));
        // The structures are compared byte for byte, so a field that is neither written nor read
        // back would show, except where it equals the default.
        for(int i = 0; i < 3; i++)
            EXPECT_EQ(memcmp(&loaded->binding[i], &controller->binding[i], sizeof(R7F_CONTROLLER_BINDING)), 0) << i;
        EXPECT_STREQ(loaded->device_name, "Pad");

        /* the name is the controller's own: writing it back over its source and
           destroying the configuration leave it intact */
        r7f_write_controller_config(config, "Player 1", loaded);
        EXPECT_STREQ(al_get_config_value(config, "Player 1", "Device Name"), "Pad");
        al_destroy_config(config);
        EXPECT_STREQ(loaded->device_name, "Pad");
        r7f_destroy_controller(loaded);
        r7f_destroy_controller(controller);
    });
}

TEST_F(ControllerTest, AMissingKeyStopsTheReadingWhereItIs)
{
    R7F_CONTROLLER *controller = mixed_controller();
    ALLEGRO_CONFIG *config = al_create_config();
    r7f_write_controller_config(config, "P", controller);
    // A controller without a device name still writes the key, with an empty value. Reading needs
    // every key to be there, and turns the empty value back into null.
    EXPECT_STREQ(al_get_config_value(config, "P", "Device Name"), "");
    struct Case
    {
        const char *missing;
        // For "Binding 1 Button" this is 1: binding 0 was read whole, and reading stopped in the
        // middle of binding 1.
        int bindings_read; /* whole bindings read before the missing key */
    } cases[] = {{"Binding 1 Button", 1}, {"Binding 2 Mid", 2}, {"Binding 0 Type", 0}};
    for(const Case &c : cases)
    {
        // Merging a configuration with itself yields a new, independent copy, so a key can be
        // removed for one case without damaging the original for the next.
        ALLEGRO_CONFIG *damaged = al_merge_config(config, config);
        ASSERT_TRUE(al_remove_config_key(damaged, "P", c.missing));
        R7F_CONTROLLER *loaded = r7f_create_controller(3);
        // A name set beforehand shows that the device name is read ahead of the bindings: it is
        // replaced by null even when the very first binding key is missing.
        loaded->device_name = strdup("Before");
        EXPECT_FALSE(r7f_read_controller_config(damaged, "P", loaded)) << c.missing;
        EXPECT_EQ(loaded->device_name, nullptr) << "an empty name is no name";
        for(int i = 0; i < c.bindings_read; i++)
            EXPECT_EQ(memcmp(&loaded->binding[i], &controller->binding[i], sizeof(R7F_CONTROLLER_BINDING)), 0)
                << c.missing << " binding " << i;
        r7f_destroy_controller(loaded);
        al_destroy_config(damaged);
    }
    /* the keys read before binding 1's button keep their new values */
    ALLEGRO_CONFIG *damaged = al_merge_config(config, config);
    al_remove_config_key(damaged, "P", "Binding 1 Button");
    R7F_CONTROLLER *loaded = r7f_create_controller(3);
    // 77 is a marker for the field whose key is gone. Type and joystick are read before the button
    // and take their stored values, so a failed read leaves a mixture. Callers that need the old
    // bindings after a failure must keep a copy.
    loaded->binding[1].button = 77;
    EXPECT_FALSE(r7f_read_controller_config(damaged, "P", loaded));
    EXPECT_EQ(loaded->binding[1].type, R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON);
    EXPECT_EQ(loaded->binding[1].joystick, 1);
    EXPECT_EQ(loaded->binding[1].button, 77);
    r7f_destroy_controller(loaded);
    al_destroy_config(damaged);

    // A section that does not exist and a null configuration both give false, the same answer as a
    // missing key.
    EXPECT_FALSE(r7f_read_controller_config(config, "Nobody", controller));
    EXPECT_FALSE(r7f_read_controller_config(nullptr, "P", controller));
    al_destroy_config(config);
    r7f_destroy_controller(controller);
}

TEST_F(ControllerTest, TwoControllersOfOneDeviceNameTakeTwoPads)
{
    ALLEGRO_CONFIG *config = al_create_config();
    R7F_CONTROLLER *saved = r7f_create_controller(2);
    // Joystick 7 does not exist in the fake table, so a number that changed can only come from the
    // search by device name.
    saved->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, 7, 0, 0, 0, 0, 0, 0};
    saved->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 7, 0, 1, -1, 0, 1, 1};
    saved->device_name = strdup("Pad");
    for(const char *section : {"One", "Two", "Three"})
        r7f_write_controller_config(config, section, saved);
    /* pads: 0 "Other", 1 "Pad", 2 "Pad" */
    int expected[] = {1, 2, 7};
    const char *sections[] = {"One", "Two", "Three"};
    for(int n = 0; n < 3; n++)
    {
        R7F_CONTROLLER *controller = r7f_create_controller(2);
        ASSERT_TRUE(r7f_read_controller_config(config, sections[n], controller));
        EXPECT_EQ(controller->binding[0].joystick, expected[n]) << sections[n];
        // Both bindings must move to the same pad: claiming is done once for a controller, not
        // once for each binding.
        EXPECT_EQ(controller->binding[1].joystick, expected[n]) << sections[n];
        // Destroying the controller does not give its pad back. The next section in the loop still
        // gets another one.
        r7f_destroy_controller(controller);
    }
    r7f_destroy_controller(saved);
    al_destroy_config(config);
}

TEST_F(ControllerTest, NumbersFromAConfigurationAreReadLikeAtoi)
{
    ALLEGRO_CONFIG *config = al_create_config();
    // Text that a hand-edited file may contain. Leading blanks and a plus sign are accepted, and
    // reading stops at the first character that does not fit: " 12abc" gives 12, "x" gives 0 and
    // "-1,5" gives -1. A number too large for an int is held at the maximum, "nan" becomes 0 and "
    // 2.5e1" gives 25.
    const char *keys[][2] = {{"Device Name", ""},          {"Binding 0 Type", "2"},     {"Binding 0 SubType", " 12abc"},
                             {"Binding 0 Joystick", "x"},  {"Binding 0 Button", "99999999999"},
                             {"Binding 0 Stick", "-3"},    {"Binding 0 Axis", "1"},     {"Binding 0 Flags", "+9"},
                             {"Binding 0 Min", "-1,5"},    {"Binding 0 Mid", "nan"},    {"Binding 0 Max", " 2.5e1"}};
    for(auto &key : keys)
        al_set_config_value(config, "S", key[0], key[1]);
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    // Odd numbers are not an error: reading succeeds as long as each key is there. Range checks
    // are left to the code that uses the binding, as the stick of -3 shows below.
    ASSERT_TRUE(r7f_read_controller_config(config, "S", controller));
    const R7F_CONTROLLER_BINDING &b = controller->binding[0];
    EXPECT_EQ(b.type, 2);
    EXPECT_EQ(b.sub_type, 12);
    EXPECT_EQ(b.joystick, 0);
    EXPECT_EQ(b.button, INT32_MAX);
    EXPECT_EQ(b.stick, -3);
    EXPECT_EQ(b.flags, 9);
    EXPECT_EQ(b.min, -1.0f);
    EXPECT_EQ(b.mid, 0.0f);
    EXPECT_EQ(b.max, 25.0f);
    /* the stick is out of range: reading and naming leave it alone */
    r7f_read_controller(controller);
    // Joystick 0 exists, so the name is not "N/A", but stick -3 has no name and neither has its
    // axis. Flags 9 contain the negative and the invert flag, which give the minus sign and the
    // (I).
    EXPECT_STREQ(r7f_get_controller_binding_name(controller, 0), "\?\?\? \?\?\?-(I)");
    r7f_destroy_controller(controller);
    al_destroy_config(config);
}

/* ---- binding by waiting, with real X input ----------------------------------------------- */

namespace
{

// Counts calls of the render procedure, to show that the window was drawn during a wait. It is set
// back to 0 for each test.
std::atomic<int> renders{0};

// Runs the real wait on a real window, while the pads stay the fake ones of the base class. Window
// and devices are shared by the whole suite, whereas timer, flags and render procedure are set up
// anew for each test.
class ControllerWaitTest : public ControllerTest
{
protected:
    static constexpr const char *TITLE = "Controller wait";
    static void SetUpTestSuite()
    {
        if(!allegro_ready)
            return;
        al_install_keyboard();
        al_install_mouse();
        // Remembered because a system may have no joystick driver. The flags, the teardown and the
        // check on refreshes all depend on it.
        joystick = al_install_joystick();
        // Title and flags apply to displays created afterwards, so they have to be set before
        // al_create_display. The title is also how the X side finds the window.
        al_set_new_window_title(TITLE);
        al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_RESIZABLE);
        display = al_create_display(320, 200);
    }
    static void TearDownTestSuite()
    {
        if(display)
            al_destroy_display(display);
        display = nullptr;
        if(joystick)
            al_uninstall_joystick();
        al_uninstall_mouse();
        al_uninstall_keyboard();
    }
    void SetUp() override
    {
        // The display is null when no window could be opened. Skipping here leaves out the test
        // body, but GoogleTest still calls TearDown.
        if(!display)
            GTEST_SKIP() << "no display";
        // The base class saves r7f_flags, so it has to run before the flags are changed below.
        ControllerTest::SetUp();
        r7f_display = display;
        r7f_flags = R7F_INIT_KEYBOARD | R7F_INIT_MOUSE | (joystick ? R7F_INIT_JOYSTICK : 0);
        // One tick every 0.01 seconds, which makes 100 in a second. It has to be running before
        // the wait, so that stopping and restarting it can be observed.
        r7f_timer = al_create_timer(0.01);
        al_start_timer(r7f_timer);
        r7f_render_proc = [](void *) {
            renders++;
            // Clearing is confined to the clipping rectangle. Setting it to the current size makes
            // the colour reach the area gained when the window grows.
            al_set_clipping_rectangle(0, 0, al_get_display_width(r7f_display), al_get_display_height(r7f_display));
            // The green value of 90 is what the resize test looks for in the captured pixels, so
            // the two must be changed together.
            al_clear_to_color(al_map_rgb(0, 90, 0));
        };
        renders = 0;
    }
    void TearDown() override
    {
        // After a skip the base SetUp has not run, so there is no timer to destroy and no saved
        // flags to restore.
        if(!display)
            return;
        r7f_render_proc = nullptr;
        al_destroy_timer(r7f_timer);
        r7f_timer = nullptr;
        r7f_display = nullptr;
        ControllerTest::TearDown();
    }
    /* Runs the wait on this thread while another acts on the window through XTest,
       repeating until the wait has ended (its first acts may come before the wait
       listens). The act gets the connection and the window. */
    bool bind_while(R7F_CONTROLLER *controller, const std::function<void(Display *, Window)> &act)
    {
        std::atomic<bool> done{false};
        std::thread actor([&]() {
            // The actor opens a connection of its own, so its requests do not mix with those
            // Allegro makes on its connection from the other thread.
            Display *x = XOpenDisplay(nullptr);
            if(!x)
                return;
            Window window = qb_wait_for_window(x, TITLE);
            // The pointer is moved into the window first, so that input sent through XTest has a
            // good chance of landing there.
            qb_xtest_move(x, window, 160, 100);
            qb_pause_ms(300); /* a wait long enough for a running clock to have counted */
            qb_poll_until(qb_test_seconds(30.0), [&] {
                act(x, window);
                return done.load();
            }, 0);
            /* the act never ended the wait: end it so the test can fail */
            qb_poll_until(qb_test_seconds(30.0), [&] {
                qb_xtest_key(x, XK_Escape);
                return done.load();
            }, 0);
            XCloseDisplay(x);
        });
        auto started = std::chrono::steady_clock::now();
        int64_t ticks_before = al_get_timer_count(r7f_timer);
        bool result = r7f_bind_controller(controller, 0);
        ticks_during = al_get_timer_count(r7f_timer) - ticks_before;
        seconds_waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Must be set before the join: the actor polls this flag, and without it the join would
        // last until both of its time limits had run out.
        done = true;
        actor.join();
        return result;
    }
    // Both describe the latest call of bind_while and are overwritten by the next one.
    int64_t ticks_during = 0;
    double seconds_waited = 0;
    static ALLEGRO_DISPLAY *display;
    static bool joystick;
};

ALLEGRO_DISPLAY *ControllerWaitTest::display = nullptr;
bool ControllerWaitTest::joystick = false;

} // namespace

TEST_F(ControllerWaitTest, ARealKeyStrokeIsBoundWhileTheGameClockStandsStill)
{
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    ASSERT_TRUE(bind_while(controller, [](Display *x, Window) { qb_xtest_key(x, XK_x); }));
    EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_KEY);
    EXPECT_EQ(controller->binding[0].button, ALLEGRO_KEY_X);
    /* the 100 Hz clock would have counted at least 30 ticks over the wait */
    EXPECT_GE(seconds_waited, 0.3);
    // A clock left running would have counted about 30 ticks in 0.3 seconds. A few are allowed for
    // the moments just before it is stopped and after it is started again.
    EXPECT_LT(ticks_during, 10);
    EXPECT_TRUE(al_get_timer_started(r7f_timer));
    if(joystick)
    {
        EXPECT_EQ(pads.refreshes, 1) << "the pads are read afresh before the wait";
    }

    /* Allegro's own key name, now that a keyboard is installed */
    _r7f_set_controller_devices(nullptr);
    // Compared without regard to case, because the spelling of the name is left to Allegro.
    EXPECT_STRCASEEQ(r7f_get_controller_binding_name(controller, 0), "X");
    r7f_destroy_controller(controller);
}

TEST_F(ControllerWaitTest, EscapeOrClosingTheWindowCancelsAndAMouseButtonBinds)
{
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 3, 4, 1, 0, 0, 0, 0, 0, 0};
    // A copy to compare with after each cancelled wait. Its sub_type of 3 also serves the last
    // part, where binding a mouse button must leave that field alone.
    const R7F_CONTROLLER_BINDING before = controller->binding[0];
    EXPECT_FALSE(bind_while(controller, [](Display *x, Window) { qb_xtest_key(x, XK_Escape); }));
    EXPECT_EQ(memcmp(&controller->binding[0], &before, sizeof(before)), 0);
    EXPECT_FALSE(bind_while(controller, [](Display *x, Window window) {
        qb_send_close_request(x, window);
        // The act is repeated until the wait ends. The pause gives the wait time to see the
        // request before another one is sent.
        qb_pause_ms(150);
    }));
    EXPECT_EQ(memcmp(&controller->binding[0], &before, sizeof(before)), 0);
    // The game clock has to run again after a cancelled wait too, not just after a binding.
    EXPECT_TRUE(al_get_timer_started(r7f_timer));

    ASSERT_TRUE(bind_while(controller, [](Display *x, Window window) { qb_xtest_click(x, window, 160, 100, 3); }));
    EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_MOUSE_BUTTON);
    EXPECT_EQ(controller->binding[0].button, 2) << "X's right button is Allegro's button 2";
    EXPECT_EQ(controller->binding[0].sub_type, 3);
    EXPECT_STREQ(r7f_get_controller_binding_name(controller, 0), "Button 2");
    r7f_destroy_controller(controller);
}

TEST_F(ControllerWaitTest, TheWindowIsResizedAndRedrawnDuringTheWait)
{
    R7F_CONTROLLER *controller = r7f_create_controller(1);
    // The act runs many times, but the resize should be asked for once. The flag lives outside the
    // lambda so that it lasts from one run to the next.
    std::atomic<bool> resized{false};
    ASSERT_TRUE(bind_while(controller, [&](Display *x, Window window) {
        if(!resized)
        {
            XResizeWindow(x, window, 400, 260);
            // Xlib buffers requests, so the flush sends the resize at once and does not leave it
            // until the next call that needs an answer.
            XFlush(x);
            resized = true;
        }
        /* the key comes only once the window shows a picture of its new size */
        int rgb[3];
        // The point 390, 250 lies outside the original 320 by 200 and inside the new 400 by 260.
        // It can be green only if the window was both resized and redrawn at its new size while
        // the wait was going on.
        qb_capture_pixel(qb_capture_window(x, window), 390, 250, rgb);
        if(rgb[1] == 90)
            qb_xtest_key(x, XK_z);
        else
            qb_pause_ms(50);
    }));
    EXPECT_GT(renders.load(), 0);
    // Allegro's own idea of the size has to follow as well, which shows that the wait acknowledged
    // the resize and did not merely let the window grow.
    EXPECT_EQ(al_get_display_width(display), 400);
    EXPECT_EQ(al_get_display_height(display), 260);
    EXPECT_EQ(controller->binding[0].button, ALLEGRO_KEY_Z);
    // The actor has closed its connection by now, so the final picture needs a new one.
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    QB_CAPTURE capture = qb_keep_screenshot(x, qb_find_window(x, DefaultRootWindow(x), TITLE), "controller_wait");
    EXPECT_EQ(capture.width, 400);
    int rgb[3];
    qb_capture_pixel(capture, 390, 250, rgb);
    EXPECT_EQ(rgb[1], 90) << "the picture drawn during the wait fills the new size";
    XCloseDisplay(x);
    r7f_destroy_controller(controller);
}
