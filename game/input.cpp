/* input: the active input type and the per-tick reading of the game's actions. */
#include "game/input.h"
#include "game/instance.h"
#include "r7f/r7f.h"
#include "r7f/input_internal.h"

#include <cmath>

/* elements of the gamepad handler, as the Xbox-style mapping binds them */
enum
{
    QB_PAD_LEFT_STICK_X = 0,
    QB_PAD_LEFT_STICK_Y = 1,
    QB_PAD_DPAD_LEFT = 4,
    QB_PAD_DPAD_RIGHT = 5,
    QB_PAD_DPAD_UP = 6,
    QB_PAD_DPAD_DOWN = 7,
    QB_PAD_LEFT_TRIGGER = 8,
    QB_PAD_RIGHT_TRIGGER = 9,
    QB_PAD_A = 10,
    QB_PAD_B = 11,
    QB_PAD_X = 12,
    QB_PAD_Y = 13,
    QB_PAD_LEFT_BUMPER = 14,
    QB_PAD_RIGHT_BUMPER = 15,
    QB_PAD_BACK = 18,
    QB_PAD_START = 19,
    // One more than the highest index above. _qb_read_gamepad turns away a handler with fewer
    // elements, which keeps all these indices in range.
    QB_PAD_ELEMENTS = 20,
    // Elements 0 to 3 receive the configured dead zone, though only 0 and 1 are read for the
    // actions.
    QB_PAD_STICK_AXES = 4
};

static const int qb_select_buttons[] = {QB_PAD_A, QB_PAD_X, QB_PAD_Y, QB_PAD_LEFT_BUMPER, QB_PAD_RIGHT_BUMPER,
                                        QB_PAD_LEFT_TRIGGER, QB_PAD_RIGHT_TRIGGER};
static const int qb_escape_buttons[] = {QB_PAD_B};
// Escape and back have separate buttons on the pad, while on the keyboard one key pair drives
// both.
static const int qb_back_buttons[] = {QB_PAD_BACK, QB_PAD_START};

float qb_clamp_dead_zone(float dead_zone)
{
    // fmax and fmin pass over a NaN operand, so without this test a NaN would come out as 0
    // instead of the default.
    if(std::isnan(dead_zone))
        return QB_DEFAULT_DEAD_ZONE;
    return std::fmin(std::fmax(dead_zone, 0.0f), QB_MAX_DEAD_ZONE);
}

// The first match wins: mouse, then touch, then a connected joystick, with the keyboard as the
// fallback.
int qb_get_default_input_type(void)
{
    if(r7f_flags & R7F_INIT_MOUSE)
        return QB_INPUT_MOUSE;
    if(r7f_flags & R7F_INIT_TOUCH)
        return QB_INPUT_TOUCH;
    // Tested from left to right, so joysticks are counted only when Allegro and its joystick
    // driver are installed.
    if(al_is_system_installed() && al_is_joystick_installed() && al_get_num_joysticks() > 0)
        return QB_INPUT_GAMEPAD;
    return QB_INPUT_KEYBOARD;
}

/* Binds the gamepad handler to a joystick, with the configured dead zone on the sticks. */
static void _qb_select_gamepad(int index, QB_INSTANCE *instance)
{
    // A joystick that is not there changes nothing, and the former input stays in use.
    if(!_r7f_joystick_present(index))
        return;
    instance->joystick = r7f_joystick[index];
    instance->input_index = index;
    instance->input_type = QB_INPUT_GAMEPAD;
    R7F_INPUT_HANDLER *handler = instance->input_handler;
    if(!r7f_map_input_for_xbox_controller(handler, index))
        return;
    float dead_zone = qb_clamp_dead_zone(instance->dead_zone);
    // Done after the mapping, because it adjusts the elements that the mapping has just bound.
    for(int i = 0; i < QB_PAD_STICK_AXES; i++)
        handler->element[i].dead_zone = dead_zone;
}

void qb_select_input(int type, int index, QB_INSTANCE *instance)
{
    // Choosing the current type and index again does nothing: the pad is not mapped anew and the
    // configured dead zone is not read again.
    if(!instance || (type == instance->input_type && index == instance->input_index))
        return;
    switch(type)
    {
        case QB_INPUT_MOUSE:
        case QB_INPUT_TOUCH:
        case QB_INPUT_KEYBOARD:
            instance->input_type = type;
            instance->input_index = index;
            // Drops the pointer of a gamepad used before, so that it is not kept beside another
            // input type.
            instance->joystick = nullptr;
            break;
        case QB_INPUT_GAMEPAD:
            _qb_select_gamepad(index, instance);
            break;
        default:
            break;
    }
}

/* ---- mouse and touch ------------------------------------------------------ */

static void _qb_read_mouse(QB_USER_INPUT *input)
{
    input->pointer_x = r7f_get_mouse_x();
    input->pointer_y = r7f_get_mouse_y();
    // Both buttons count as select, so holding either one is enough.
    input->select.held = r7f_mouse_button_held(0) || r7f_mouse_button_held(1);
    if(r7f_mouse_button_pressed(0) || r7f_mouse_button_pressed(1))
    {
        input->select.pressed = true;
        // Both presses are used up even if only one button went down, so that neither is reported
        // again on a later tick.
        r7f_use_mouse_button_press(0);
        r7f_use_mouse_button_press(1);
    }
    if(r7f_mouse_button_released(0) || r7f_mouse_button_released(1))
    {
        input->select.released = true;
        r7f_use_mouse_button_release(0);
        r7f_use_mouse_button_release(1);
    }
}

static void _qb_take_touch_position(QB_USER_INPUT *input)
{
    input->pointer_x = r7f_get_touch_x(1);
    input->pointer_y = r7f_get_touch_y(1);
}

static void _qb_read_touch(QB_USER_INPUT *input)
{
    // The position is taken in each of the three cases, because a touch may be released without
    // still being active, and the pointer was reset at the start of the tick. A quick tap can set
    // pressed and released together.
    if(r7f_touch_active(1))
    {
        _qb_take_touch_position(input);
        input->select.held = true;
    }
    if(r7f_touch_released(1))
    {
        _qb_take_touch_position(input);
        input->select.released = true;
        r7f_use_touch_release(1);
    }
    if(r7f_touch_pressed(1))
    {
        _qb_take_touch_position(input);
        input->select.pressed = true;
        r7f_use_touch_press(1);
    }
}

/* ---- keyboard ------------------------------------------------------------- */

typedef struct
{
    int key[2];
    // Pointers to members let one loop fill different actions; a null second entry means that the
    // pair drives only one.
    QB_USER_INPUT_ACTION QB_USER_INPUT::*action[2];
} QB_KEY_BINDING;

// Each action appears in a single row, which matters because the reader assigns the result and
// does not merge it with an earlier one.
static const QB_KEY_BINDING qb_key_bindings[] = {
    {{ALLEGRO_KEY_UP, ALLEGRO_KEY_W}, {&QB_USER_INPUT::up, nullptr}},
    {{ALLEGRO_KEY_DOWN, ALLEGRO_KEY_S}, {&QB_USER_INPUT::down, nullptr}},
    {{ALLEGRO_KEY_LEFT, ALLEGRO_KEY_A}, {&QB_USER_INPUT::left, nullptr}},
    {{ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_D}, {&QB_USER_INPUT::right, nullptr}},
    {{ALLEGRO_KEY_SPACE, ALLEGRO_KEY_ENTER}, {&QB_USER_INPUT::select, nullptr}},
    {{ALLEGRO_KEY_ESCAPE, ALLEGRO_KEY_BACK}, {&QB_USER_INPUT::escape, &QB_USER_INPUT::back}},
};

/* One key pair: both keys' presses and releases are consumed. */
static QB_USER_INPUT_ACTION _qb_read_key_pair(const int key[2])
{
    QB_USER_INPUT_ACTION action = {};
    // The two keys act as one: with one still down, letting go of the other reports released and
    // held in the same tick.
    action.held = r7f_key_held(key[0]) || r7f_key_held(key[1]);
    if(r7f_key_pressed(key[0]) || r7f_key_pressed(key[1]))
    {
        action.pressed = true;
        r7f_use_key_press(key[0]);
        r7f_use_key_press(key[1]);
    }
    if(r7f_key_released(key[0]) || r7f_key_released(key[1]))
    {
        action.released = true;
        r7f_use_key_release(key[0]);
        r7f_use_key_release(key[1]);
    }
    return action;
}

static void _qb_read_keyboard(QB_USER_INPUT *input)
{
    for(const QB_KEY_BINDING &binding : qb_key_bindings)
    {
        QB_USER_INPUT_ACTION action = _qb_read_key_pair(binding.key);
        for(QB_USER_INPUT_ACTION QB_USER_INPUT::*target : binding.action)
        {
            if(target)
                input->*target = action;
        }
    }
}

/* ---- gamepad -------------------------------------------------------------- */

/* A d-pad button, or the left stick pushed toward the given sign. */
static QB_USER_INPUT_ACTION _qb_read_pad_direction(const R7F_INPUT_HANDLER_ELEMENT *button,
                                                   const R7F_INPUT_HANDLER_ELEMENT *stick, float sign)
{
    // The sign picks the half of the axis: a value of -0.8 with sign -1 gives 0.8 and counts, with
    // sign 1 it does not. A centred stick at 0 points neither way.
    bool toward = stick->value * sign > 0.0f;
    QB_USER_INPUT_ACTION action;
    action.pressed = button->pressed || (stick->pressed && toward);
    action.released = button->released || (stick->released && toward);
    action.held = button->held || (stick->held && toward);
    return action;
}

// The array's length is deduced, so button lists of different sizes need no separate count. Any
// one button is enough to set a flag.
template <size_t N> static QB_USER_INPUT_ACTION _qb_read_pad_buttons(const R7F_INPUT_HANDLER *handler,
                                                                      const int (&elements)[N])
{
    QB_USER_INPUT_ACTION action = {};
    for(int i : elements)
    {
        const R7F_INPUT_HANDLER_ELEMENT *e = &handler->element[i];
        action.pressed = action.pressed || e->pressed;
        action.released = action.released || e->released;
        action.held = action.held || e->held;
    }
    return action;
}

static void _qb_read_gamepad(const R7F_INPUT_HANDLER *handler, QB_USER_INPUT *input)
{
    // The input has been cleared already, so returning here leaves every action idle.
    if(!handler || handler->element_count < QB_PAD_ELEMENTS)
        return;
    const R7F_INPUT_HANDLER_ELEMENT *e = handler->element;
    // Up and down read the same stick axis with opposite signs, so the stick alone cannot trigger
    // both; left and right work alike.
    input->up = _qb_read_pad_direction(&e[QB_PAD_DPAD_UP], &e[QB_PAD_LEFT_STICK_Y], -1.0f);
    input->down = _qb_read_pad_direction(&e[QB_PAD_DPAD_DOWN], &e[QB_PAD_LEFT_STICK_Y], 1.0f);
    input->left = _qb_read_pad_direction(&e[QB_PAD_DPAD_LEFT], &e[QB_PAD_LEFT_STICK_X], -1.0f);
    input->right = _qb_read_pad_direction(&e[QB_PAD_DPAD_RIGHT], &e[QB_PAD_LEFT_STICK_X], 1.0f);
    input->select = _qb_read_pad_buttons(handler, qb_select_buttons);
    input->escape = _qb_read_pad_buttons(handler, qb_escape_buttons);
    input->back = _qb_read_pad_buttons(handler, qb_back_buttons);
}

// Meant to run once a tick: mouse, touch and keyboard presses are used up as they are read, so a
// second call would clear the input and lose them.
void qb_read_user_input(QB_INSTANCE *instance)
{
    if(!instance)
        return;
    QB_USER_INPUT *input = &instance->user_input;
    *input = QB_USER_INPUT{};
    // Only the selected device is read. The reset above makes sure that what it does not report is
    // off instead of left over from the last tick.
    switch(instance->input_type)
    {
        case QB_INPUT_MOUSE:
            _qb_read_mouse(input);
            break;
        case QB_INPUT_TOUCH:
            _qb_read_touch(input);
            break;
        case QB_INPUT_GAMEPAD:
            _qb_read_gamepad(instance->input_handler, input);
            break;
        case QB_INPUT_KEYBOARD:
            _qb_read_keyboard(input);
            break;
        default:
            break;
    }
}
