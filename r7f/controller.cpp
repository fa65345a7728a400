/* controller: bindings made by waiting for input, read per tick into pressed, held
   and released marks, named for menus and kept in a configuration section. Every
   joystick, stick, axis, button and key number is checked before it indexes a table,
   since configurations and events come from outside. */
#include "r7f/controller_internal.h"

#include "r7f/core.h"
#include "r7f/keyboard.h"
#include "r7f/mouse.h"
#include "r7f/view.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// An axis counts as moved only beyond this distance from zero on either side; a reading of exactly
// 0.3 does not count. Binding by waiting and the per-tick read share the value, so a move strong
// enough to be bound is also strong enough to press the binding.
static constexpr float R7F_CONTROLLER_AXIS_THRESHOLD = 0.3f;
/* the sizes of Allegro's joystick state, which every stored number must stay inside */
static constexpr int R7F_CONTROLLER_STICKS = 16;
static constexpr int R7F_CONTROLLER_AXES = 3;
static constexpr int R7F_CONTROLLER_BUTTONS = 32;
static_assert(sizeof(ALLEGRO_JOYSTICK_STATE::stick) / sizeof(ALLEGRO_JOYSTICK_STATE::stick[0]) ==
                  R7F_CONTROLLER_STICKS,
              "sticks of the joystick state");
static_assert(sizeof(ALLEGRO_JOYSTICK_STATE::stick[0].axis) / sizeof(float) == R7F_CONTROLLER_AXES,
              "axes of a stick");
static_assert(sizeof(ALLEGRO_JOYSTICK_STATE::button) / sizeof(int) == R7F_CONTROLLER_BUTTONS,
              "buttons of the joystick state");

// The two name getters return pointers into these buffers, so a returned name lasts until the next
// call of the same getter. Since each getter has its own buffer, a device name and an input name
// can be used together in one line of text.
char r7f_controller_return_name[R7F_CONTROLLER_NAME_SIZE];
char r7f_binding_return_name[R7F_CONTROLLER_NAME_SIZE];

/* joysticks taken by configurations read so far, so that two controllers saved
   with the same device name take different pads */
static bool _r7f_controller_claimed[R7F_MAX_JOYSTICKS];

/* ---- device facts ----------------------------------------------------------------- */

static int _r7f_allegro_joystick_count(void)
{
    // The joystick subsystem is asked for its count only when it is installed. The cap keeps loops
    // over the result inside the joystick tables: with more pads than R7F_MAX_JOYSTICKS the
    // surplus ones are not seen here.
    int count = al_is_joystick_installed() ? al_get_num_joysticks() : 0;
    return count < R7F_MAX_JOYSTICKS ? count : R7F_MAX_JOYSTICKS;
}

// Indexes the table without a check of its own, as the name lookups below do; callers must have a
// number from 0 to R7F_MAX_JOYSTICKS - 1, which _r7f_joystick_there tests before it calls this.
static bool _r7f_allegro_joystick_present(int joystick)
{
    return r7f_joystick[joystick] != nullptr;
}

static const char *_r7f_allegro_joystick_name(int joystick)
{
    return r7f_joystick[joystick] ? al_get_joystick_name(r7f_joystick[joystick]) : nullptr;
}

static const char *_r7f_allegro_stick_name(int joystick, int stick)
{
    return r7f_joystick[joystick] ? al_get_joystick_stick_name(r7f_joystick[joystick], stick) : nullptr;
}

static const char *_r7f_allegro_axis_name(int joystick, int stick, int axis)
{
    return r7f_joystick[joystick] ? al_get_joystick_axis_name(r7f_joystick[joystick], stick, axis) : nullptr;
}

static const char *_r7f_allegro_button_name(int joystick, int button)
{
    return r7f_joystick[joystick] ? al_get_joystick_button_name(r7f_joystick[joystick], button) : nullptr;
}

/* Allegro's key names need an installed keyboard */
static const char *_r7f_allegro_key_name(int key)
{
    return al_is_keyboard_installed() ? al_keycode_to_name(key) : nullptr;
}

// Takes the handles again, then the current state of each pad. Entries at or beyond the current
// count are left as they were.
static void _r7f_allegro_refresh_joysticks(void)
{
    int count = _r7f_allegro_joystick_count();
    for(int i = 0; i < count; i++)
    {
        r7f_joystick[i] = al_get_joystick(i);
        if(r7f_joystick[i])
            al_get_joystick_state(r7f_joystick[i], &r7f_joystick_state[i]);
    }
}

// The entries are matched to the struct's function pointers by position, so their order must
// follow the declaration of R7F_CONTROLLER_DEVICES.
static const R7F_CONTROLLER_DEVICES r7f_allegro_controller_devices = {
    _r7f_allegro_joystick_count, _r7f_allegro_joystick_present, _r7f_allegro_joystick_name,
    _r7f_allegro_stick_name,     _r7f_allegro_axis_name,        _r7f_allegro_button_name,
    _r7f_allegro_key_name,       r7f_get_joystick_number,       _r7f_allegro_refresh_joysticks,
};

static const R7F_CONTROLLER_DEVICES *_r7f_controller_devices = &r7f_allegro_controller_devices;

// Swaps the source of device facts; none brings Allegro's table back. Only the pointer is kept, so
// the given table must stay alive while it is in use. Axis and button readings do not pass through
// the table: they come from r7f_joystick_state.
void _r7f_set_controller_devices(const R7F_CONTROLLER_DEVICES *devices)
{
    _r7f_controller_devices = devices ? devices : &r7f_allegro_controller_devices;
}

// Claims pile up across calls of r7f_read_controller_config and nothing else here drops them.
// Without a reset, a second round of reading finds the pads of the first round still taken and
// leaves the stored joystick numbers in place.
void _r7f_reset_controller_claims(void)
{
    memset(_r7f_controller_claimed, 0, sizeof(_r7f_controller_claimed));
}

/* ---- range checks ------------------------------------------------------------------ */

static bool _r7f_binding_ok(const R7F_CONTROLLER *controller, int binding)
{
    return controller && binding >= 0 && binding < controller->bindings;
}

static bool _r7f_joystick_ok(int joystick)
{
    return joystick >= 0 && joystick < R7F_MAX_JOYSTICKS;
}

// The range test must come first, since the presence call may index a table with the number.
static bool _r7f_joystick_there(int joystick)
{
    return _r7f_joystick_ok(joystick) && _r7f_controller_devices->joystick_present(joystick);
}

static bool _r7f_axis_ok(int stick, int axis)
{
    return stick >= 0 && stick < R7F_CONTROLLER_STICKS && axis >= 0 && axis < R7F_CONTROLLER_AXES;
}

static bool _r7f_button_ok(int button)
{
    return button >= 0 && button < R7F_CONTROLLER_BUTTONS;
}

// Allegro's key codes start at 1, so 0 means no key and is refused along with everything from
// ALLEGRO_KEY_MAX up.
static bool _r7f_key_ok(int key)
{
    return key > 0 && key < ALLEGRO_KEY_MAX;
}

static bool _r7f_is_joystick_binding(const R7F_CONTROLLER_BINDING *binding)
{
    return binding->type == R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON ||
           binding->type == R7F_CONTROLLER_BINDING_JOYSTICK_AXIS;
}

/* ---- creation ---------------------------------------------------------------------- */

R7F_CONTROLLER *r7f_create_controller(int bindings)
{
    // The bindings and their states live inside the one allocated struct, so the count may not
    // exceed the room it has. The lower bound of 1 lets other code look at binding[0] without
    // asking whether it exists.
    if(bindings < 1 || bindings > R7F_CONTROLLER_MAX_BINDINGS)
        return nullptr;
    // Zeroed memory gives a controller with no device name and every state mark off, which the
    // update and the freeing of the name rely on.
    R7F_CONTROLLER *controller = static_cast<R7F_CONTROLLER *>(calloc(1, sizeof(R7F_CONTROLLER)));
    if(controller)
        controller->bindings = bindings;
    return controller;
}

void r7f_destroy_controller(R7F_CONTROLLER *controller)
{
    if(!controller)
        return;
    free(controller->device_name);
    free(controller);
}

/* replaces the owned device name with a copy of name (none for none or empty) */
static void _r7f_set_device_name(R7F_CONTROLLER *controller, const char *name)
{
    // The copy is made before the old name is freed, so name may point at the controller's own
    // current name. When the copy cannot be made, the controller ends up without a name.
    char *copy = name && name[0] ? strdup(name) : nullptr;
    free(controller->device_name);
    controller->device_name = copy;
}

// Stores a device name only when every binding is a button or axis of the same connected joystick.
// With three bindings on pad 0 the pad's name is stored; if one of them is a key or belongs to pad
// 1, the function returns early and the name stays as it was. The name matters later, because
// r7f_read_controller_config finds the pad again by it.
void _r7f_find_controller_device_name(R7F_CONTROLLER *controller)
{
    const R7F_CONTROLLER_BINDING *first = &controller->binding[0];
    if(!_r7f_is_joystick_binding(first) || !_r7f_joystick_there(first->joystick))
        return;
    for(int i = 1; i < controller->bindings; i++)
        if(!_r7f_is_joystick_binding(&controller->binding[i]) || controller->binding[i].joystick != first->joystick)
            return;
    if(const char *name = _r7f_controller_devices->joystick_name(first->joystick))
        _r7f_set_device_name(controller, name);
}

/* ---- binding by waiting ------------------------------------------------------------ */

/* the direction flag of an axis move that crosses a threshold from the stored reading */
static int _r7f_axis_crossing(float stored, float position)
{
    // Both sides of the threshold are compared, so an input that already rests beyond it is not
    // taken for a move. With -1.0 stored, a report of -0.9 gives 0, while 0.5 gives the positive
    // flag. From a stored 0.0, 0.35 is positive and 0.2 is nothing.
    if(position < -R7F_CONTROLLER_AXIS_THRESHOLD && stored >= -R7F_CONTROLLER_AXIS_THRESHOLD)
        return R7F_CONTROLLER_FLAG_AXIS_NEGATIVE;
    if(position > R7F_CONTROLLER_AXIS_THRESHOLD && stored <= R7F_CONTROLLER_AXIS_THRESHOLD)
        return R7F_CONTROLLER_FLAG_AXIS_POSITIVE;
    return 0;
}

static bool _r7f_bind_joystick_axis(R7F_CONTROLLER_BINDING *binding, const ALLEGRO_JOYSTICK_EVENT *event)
{
    // The event carries a joystick handle, which has to be turned into a table number; a number
    // outside the table is refused before it indexes the stored state.
    int joystick = _r7f_controller_devices->joystick_number(event->id);
    if(!_r7f_joystick_ok(joystick) || !_r7f_axis_ok(event->stick, event->axis))
        return false;
    int flag = _r7f_axis_crossing(r7f_joystick_state[joystick].stick[event->stick].axis[event->axis], event->pos);
    if(!flag)
        return false;
    binding->type = R7F_CONTROLLER_BINDING_JOYSTICK_AXIS;
    binding->joystick = joystick;
    binding->stick = event->stick;
    binding->axis = event->axis;
    // The whole flag word is replaced, so an earlier inversion or raw mark is dropped together
    // with the old direction. Min, mid and max are not touched and keep what the binding had.
    binding->flags = flag;
    return true;
}

static bool _r7f_bind_joystick_button(R7F_CONTROLLER_BINDING *binding, const ALLEGRO_JOYSTICK_EVENT *event)
{
    int joystick = _r7f_controller_devices->joystick_number(event->id);
    if(!_r7f_joystick_ok(joystick) || !_r7f_button_ok(event->button))
        return false;
    binding->type = R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON;
    binding->joystick = joystick;
    binding->button = event->button;
    binding->stick = event->stick;
    return true;
}

// Decides what one event means for the wait. CANCELLED ends it without a binding, IGNORED lets it
// go on, and BOUND is returned after the target has been changed. An event that is refused leaves
// the binding as it was, because the fields are written only after the numbers pass their checks.
R7F_CONTROLLER_BIND_RESULT _r7f_controller_bind_event(R7F_CONTROLLER *controller, int binding,
                                                      const ALLEGRO_EVENT *event)
{
    // A bad index answers CANCELLED and not IGNORED, since a loop that waits until something other
    // than IGNORED comes back would otherwise go on without end.
    if(!_r7f_binding_ok(controller, binding))
        return R7F_CONTROLLER_BIND_CANCELLED;
    R7F_CONTROLLER_BINDING *target = &controller->binding[binding];
    bool bound = false;
    switch(event->type)
    {
        case ALLEGRO_EVENT_KEY_DOWN:
            // Escape is the way out of the wait and is tested before the key is stored, so it
            // cannot be bound here.
            if(event->keyboard.keycode == ALLEGRO_KEY_ESCAPE)
                return R7F_CONTROLLER_BIND_CANCELLED;
            if((bound = _r7f_key_ok(event->keyboard.keycode)))
            {
                target->type = R7F_CONTROLLER_BINDING_KEY;
                target->button = event->keyboard.keycode;
            }
            break;
        case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
            bound = _r7f_bind_joystick_button(target, &event->joystick);
            break;
        case ALLEGRO_EVENT_JOYSTICK_AXIS:
            bound = _r7f_bind_joystick_axis(target, &event->joystick);
            break;
        case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
            // Allegro numbers mouse buttons from 1, so 0 is refused, as is any number from
            // R7F_MOUSE_BUTTONS up.
            if((bound = event->mouse.button > 0 && event->mouse.button < R7F_MOUSE_BUTTONS))
            {
                target->type = R7F_CONTROLLER_BINDING_MOUSE_BUTTON;
                target->button = static_cast<int32_t>(event->mouse.button);
            }
            break;
        case ALLEGRO_EVENT_DISPLAY_CLOSE:
            // Only the program's own window ends the wait; a close event from another source is
            // ignored.
            if(r7f_display && event->display.source == r7f_display)
                return R7F_CONTROLLER_BIND_CANCELLED;
            break;
        default:
            break;
    }
    if(!bound)
        return R7F_CONTROLLER_BIND_IGNORED;
    // Runs after each change, because this binding may be the one that makes all of them belong to
    // a single pad.
    _r7f_find_controller_device_name(controller);
    return R7F_CONTROLLER_BIND_BOUND;
}

/* registers the input devices the framework started; false when there are none */
static bool _r7f_register_bind_sources(ALLEGRO_EVENT_QUEUE *queue)
{
    bool any = false;
    if((r7f_flags & R7F_INIT_KEYBOARD) && al_is_keyboard_installed())
    {
        al_register_event_source(queue, al_get_keyboard_event_source());
        any = true;
    }
    if((r7f_flags & R7F_INIT_MOUSE) && al_is_mouse_installed())
    {
        al_register_event_source(queue, al_get_mouse_event_source());
        any = true;
    }
    if((r7f_flags & R7F_INIT_JOYSTICK) && al_is_joystick_installed())
    {
        al_register_event_source(queue, al_get_joystick_event_source());
        // The axis test compares each event with the stored readings, so these are brought up to
        // date before the wait starts. Otherwise an axis at rest far from zero could look like a
        // fresh move.
        _r7f_controller_devices->refresh_joysticks();
        any = true;
    }
    // The window is registered for close, resize and expose events but does not count as an input:
    // with the window alone nothing could ever be bound, so the result stays false.
    if(r7f_display)
        al_register_event_source(queue, al_get_display_event_source(r7f_display));
    return any;
}

/* Keeps the window answering while the wait lasts: resizes are taken and the last
   picture is drawn again when the window needs it. True when the window changed
   size, since its drawable may catch up only with a later frame. */
static bool _r7f_keep_display_responsive(const ALLEGRO_EVENT *event)
{
    // Reading the source through the display member works for every kind of event, because all of
    // Allegro's event structs start with the same type and source fields.
    if(!r7f_display || event->display.source != r7f_display)
        return false;
    bool resized = event->type == ALLEGRO_EVENT_DISPLAY_RESIZE;
    if(resized)
    {
        // Allegro takes over the new window size only on acknowledgement, so this must come before
        // the view is worked out again and the picture is drawn.
        al_acknowledge_resize(r7f_display);
        handle_view_resize();
    }
    if(resized || event->type == ALLEGRO_EVENT_DISPLAY_EXPOSE)
    {
        r7f_invalidate_picture();
        r7f_render(true);
    }
    return resized;
}

/* waits for the event that ends the wait; after a resize the picture is drawn once
   more when no event came for a moment */
static R7F_CONTROLLER_BIND_RESULT _r7f_wait_for_binding(ALLEGRO_EVENT_QUEUE *queue, R7F_CONTROLLER *controller,
                                                        int binding)
{
    static constexpr float R7F_SETTLE_SECONDS = 0.05f;
    bool settling = false;
    R7F_CONTROLLER_BIND_RESULT result = R7F_CONTROLLER_BIND_IGNORED;
    while(result == R7F_CONTROLLER_BIND_IGNORED)
    {
        ALLEGRO_EVENT event;
        // The timed wait is used only after a resize. If 0.05 seconds pass without an event, the
        // picture is drawn once more and the loop returns to the untimed wait. The continue is
        // needed because event holds nothing after a timeout.
        if(settling && !al_wait_for_event_timed(queue, &event, R7F_SETTLE_SECONDS))
        {
            r7f_invalidate_picture();
            r7f_render(true);
            settling = false;
            continue;
        }
        // While settling, the timed wait above has already fetched the event; waiting again here
        // would throw it away.
        if(!settling)
            al_wait_for_event(queue, &event);
        // The call stands on the left so that it runs for every event; with settling first, the
        // short circuit would skip the redraws of a second resize. Once set, settling stays on
        // until the quiet moment has passed.
        settling = _r7f_keep_display_responsive(&event) || settling;
        result = _r7f_controller_bind_event(controller, binding, &event);
    }
    return result;
}

// Blocks the caller until an input is bound or the wait is cancelled. The wait has a queue of its
// own, so events are read here without taking any out of another queue.
bool r7f_bind_controller(R7F_CONTROLLER *controller, int binding)
{
    if(!_r7f_binding_ok(controller, binding))
        return false;
    ALLEGRO_EVENT_QUEUE *queue = al_create_event_queue();
    if(!queue)
        return false;
    if(!_r7f_register_bind_sources(queue))
    {
        al_destroy_event_queue(queue);
        return false;
    }
    /* the game's clock stands still while the player chooses, so no ticks pile up */
    bool timer_running = r7f_timer && al_get_timer_started(r7f_timer);
    // Only a timer that was running is stopped and later resumed, so one that the caller had
    // stopped stays stopped. Resuming goes on from the point where it stopped and does not start a
    // new interval.
    if(timer_running)
        al_stop_timer(r7f_timer);
    R7F_CONTROLLER_BIND_RESULT result = _r7f_wait_for_binding(queue, controller, binding);
    if(timer_running)
        al_resume_timer(r7f_timer);
    al_destroy_event_queue(queue);
    return result == R7F_CONTROLLER_BIND_BOUND;
}

/* ---- reading and updating ---------------------------------------------------------- */

/* a zero span gives 0 instead of a division by zero (a freshly bound axis has all
   three calibration readings at 0) */
float _r7f_controller_axis_value(const R7F_CONTROLLER_BINDING *binding, float reading)
{
    // Inversion comes before calibration, so min, mid and max apply to the turned reading. A raw
    // binding skips the calibration altogether.
    float v = (binding->flags & R7F_CONTROLLER_FLAG_AXIS_INVERT) ? -reading : reading;
    if(binding->flags & R7F_CONTROLLER_FLAG_AXIS_RAW)
        return v;
    float offset = v - binding->mid;
    // Each side of mid is scaled by its own length, so an off-centre stick still reaches -1 and 1.
    // With min -1, mid 0.2 and max 1, a reading of 0.6 gives 0.4 / 0.8 = 0.5, and -0.4 gives -0.6
    // / 1.2 = -0.5. The result is not clamped: a reading past max gives more than 1.
    float span = offset < 0.0f ? std::fabs(binding->min - binding->mid) : std::fabs(binding->mid - binding->max);
    return span == 0.0f ? 0.0f : offset / span;
}

static void _r7f_read_axis(const R7F_CONTROLLER_BINDING *binding, R7F_CONTROLLER_STATE *state)
{
    if(!_r7f_joystick_ok(binding->joystick) || !_r7f_axis_ok(binding->stick, binding->axis))
        return;
    float reading = r7f_joystick_state[binding->joystick].stick[binding->stick].axis[binding->axis];
    state->value = _r7f_controller_axis_value(binding, reading);
    // Whether the input is down depends on the untouched reading and the direction flags;
    // inversion and calibration change only value. With both direction flags set, either side
    // presses it, and with neither it is never down.
    state->down = ((binding->flags & R7F_CONTROLLER_FLAG_AXIS_NEGATIVE) && reading < -R7F_CONTROLLER_AXIS_THRESHOLD) ||
                  ((binding->flags & R7F_CONTROLLER_FLAG_AXIS_POSITIVE) && reading > R7F_CONTROLLER_AXIS_THRESHOLD);
}

// Fills only down, and value for an axis; the pressed, held and released marks follow from
// r7f_update_controller, which has to be called after this in each tick. A binding whose numbers
// fail the checks keeps the down mark it had.
void r7f_read_controller(R7F_CONTROLLER *controller)
{
    if(!controller)
        return;
    for(int i = 0; i < controller->bindings; i++)
    {
        const R7F_CONTROLLER_BINDING *binding = &controller->binding[i];
        R7F_CONTROLLER_STATE *state = &controller->state[i];
        switch(binding->type)
        {
            case R7F_CONTROLLER_BINDING_KEY:
                state->down = r7f_key_held(binding->button);
                break;
            case R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON:
                if(_r7f_joystick_ok(binding->joystick) && _r7f_button_ok(binding->button))
                    state->down = r7f_joystick_state[binding->joystick].button[binding->button] != 0;
                break;
            case R7F_CONTROLLER_BINDING_JOYSTICK_AXIS:
                _r7f_read_axis(binding, state);
                break;
            default: /* mouse buttons are named and bound but not read */
                break;
        }
    }
}

// Compares the new down with the held mark of the previous call. For down readings of 0, 1, 1, 0
// pressed is set in the second call only, held in the second and third, and released in the fourth
// only. Calling it twice for one reading would therefore lose the pressed mark.
void r7f_update_controller(R7F_CONTROLLER *controller)
{
    if(!controller)
        return;
    for(int i = 0; i < controller->bindings; i++)
    {
        R7F_CONTROLLER_STATE *state = &controller->state[i];
        // Must come before held is overwritten at the end of the loop, or the previous tick's mark
        // would be gone.
        state->was_held = state->held;
        if(state->down)
        {
            state->pressed = !state->held;
            if(state->pressed)
                state->released = false;
        }
        else
        {
            state->released = state->held;
            state->pressed = false;
        }
        state->held = state->down;
    }
}

// Clears held along with the rest, so an input that is still down at the next read and update
// counts as newly pressed. The axis value is left alone.
void r7f_clear_controller_state(R7F_CONTROLLER *controller)
{
    if(!controller)
        return;
    for(int i = 0; i < controller->bindings; i++)
    {
        R7F_CONTROLLER_STATE *state = &controller->state[i];
        state->was_held = state->down = state->held = state->pressed = state->released = false;
    }
}

/* ---- names ------------------------------------------------------------------------- */

const char *r7f_get_controller_name(const R7F_CONTROLLER *controller, int binding)
{
    r7f_controller_return_name[0] = 0;
    if(!_r7f_binding_ok(controller, binding))
        return r7f_controller_return_name;
    const R7F_CONTROLLER_BINDING *b = &controller->binding[binding];
    const char *text = "";
    if(b->type == R7F_CONTROLLER_BINDING_KEY)
        text = "Keyboard";
    else if(b->type == R7F_CONTROLLER_BINDING_MOUSE_BUTTON)
        text = "Mouse";
    else if(_r7f_is_joystick_binding(b) && !_r7f_joystick_there(b->joystick))
        text = "N/A";
    else if(_r7f_is_joystick_binding(b))
    {
        // The joystick number is added so that two pads of the same model can be told apart, as in
        // "Gamepad (0)" and "Gamepad (1)". The text goes straight into the return buffer, hence
        // the early return.
        const char *name = _r7f_controller_devices->joystick_name(b->joystick);
        snprintf(r7f_controller_return_name, sizeof(r7f_controller_return_name), "%s (%d)", name ? name : "",
                 b->joystick);
        return r7f_controller_return_name;
    }
    snprintf(r7f_controller_return_name, sizeof(r7f_controller_return_name), "%s", text);
    return r7f_controller_return_name;
}

static const char *_r7f_or_unnamed(const char *name)
{
    return name ? name : "???";
}

/* writes the name of a binding's input into the buffer; empty when it has none */
static void _r7f_format_binding_name(const R7F_CONTROLLER_BINDING *b, char *out, size_t size)
{
    const R7F_CONTROLLER_DEVICES *devices = _r7f_controller_devices;
    out[0] = 0;
    switch(b->type)
    {
        case R7F_CONTROLLER_BINDING_KEY:
            if(_r7f_key_ok(b->button))
                snprintf(out, size, "%s", devices->key_name(b->button) ? devices->key_name(b->button) : "");
            break;
        case R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON:
            if(!_r7f_joystick_there(b->joystick))
                snprintf(out, size, "N/A");
            else
                snprintf(out, size, "%s",
                         _r7f_or_unnamed(_r7f_button_ok(b->button) ? devices->button_name(b->joystick, b->button)
                                                                   : nullptr));
            break;
        case R7F_CONTROLLER_BINDING_JOYSTICK_AXIS:
        {
            if(!_r7f_joystick_there(b->joystick))
            {
                snprintf(out, size, "N/A");
                break;
            }
            bool stick_ok = b->stick >= 0 && b->stick < R7F_CONTROLLER_STICKS;
            const char *stick = stick_ok ? devices->stick_name(b->joystick, b->stick) : nullptr;
            const char *axis = _r7f_axis_ok(b->stick, b->axis) ? devices->axis_name(b->joystick, b->stick, b->axis)
                                                               : nullptr;
            snprintf(out, size, "%s %s%s%s", _r7f_or_unnamed(stick), _r7f_or_unnamed(axis),
                     (b->flags & R7F_CONTROLLER_FLAG_AXIS_NEGATIVE) ? "-" : "+",
                     (b->flags & R7F_CONTROLLER_FLAG_AXIS_INVERT) ? "(I)" : "");
            break;
        }
        case R7F_CONTROLLER_BINDING_MOUSE_BUTTON:
            snprintf(out, size, "Button %d", b->button);
            break;
        default:
            break;
    }
}

const char *r7f_get_controller_binding_name(const R7F_CONTROLLER *controller, int binding)
{
    char *out = r7f_binding_return_name;
    out[0] = 0;
    if(_r7f_binding_ok(controller, binding))
        _r7f_format_binding_name(&controller->binding[binding], out, sizeof(r7f_binding_return_name));
    // Catches the empty string and a name made of spaces alone, so a menu has something to show
    // for an unbound input, a bad index or a nameless key.
    if(out[strspn(out, " ")] == 0)
        snprintf(out, sizeof(r7f_binding_return_name), "Unknown");
    return out;
}

/* ---- configuration ----------------------------------------------------------------- */

static const char *const r7f_controller_int_keys[] = {"Type", "SubType", "Joystick", "Button",
                                                      "Stick", "Axis", "Flags"};
static const char *const r7f_controller_float_keys[] = {"Min", "Mid", "Max"};

// The order must match r7f_controller_int_keys, since the same index picks the key's text and the
// field. A new field needs an entry in both lists and a higher bound in the loops that count to 7.
// The index is not checked.
static int32_t *_r7f_binding_int(R7F_CONTROLLER_BINDING *b, int field)
{
    int32_t *fields[] = {&b->type, &b->sub_type, &b->joystick, &b->button, &b->stick, &b->axis, &b->flags};
    return fields[field];
}

static float *_r7f_binding_float(R7F_CONTROLLER_BINDING *b, int field)
{
    float *fields[] = {&b->min, &b->mid, &b->max};
    return fields[field];
}

static void _r7f_binding_key(char *key, size_t size, int binding, const char *field)
{
    snprintf(key, size, "Binding %d %s", binding, field);
}

/* "%f" text in every locale */
static void _r7f_format_float(float value, char *text, size_t size)
{
    // One byte is held back for the terminator. 1.5 becomes "1.500000"; the largest float needs 47
    // characters with its sign, which fits the caller's 64. If the text did not fit, the result
    // would be an empty string.
    std::to_chars_result end = std::to_chars(text, text + size - 1, value, std::chars_format::fixed, 6);
    *(end.ec == std::errc() ? end.ptr : text) = 0;
}

void r7f_write_controller_config(ALLEGRO_CONFIG *config, const char *section, const R7F_CONTROLLER *controller)
{
    if(!config || !section || !controller)
        return;
    al_set_config_value(config, section, "Device Name", controller->device_name ? controller->device_name : "");
    char key[64], value[64];
    for(int i = 0; i < controller->bindings; i++)
    {
        // A copy is taken because the field accessors hand out writable pointers and the
        // controller is const here.
        R7F_CONTROLLER_BINDING b = controller->binding[i];
        for(int f = 0; f < 7; f++)
        {
            _r7f_binding_key(key, sizeof(key), i, r7f_controller_int_keys[f]);
            snprintf(value, sizeof(value), "%d", *_r7f_binding_int(&b, f));
            al_set_config_value(config, section, key, value);
        }
        // The calibration values are written for axis bindings only, and the reader asks for them
        // under the same condition, so both sides must change together.
        for(int f = 0; b.type == R7F_CONTROLLER_BINDING_JOYSTICK_AXIS && f < 3; f++)
        {
            _r7f_binding_key(key, sizeof(key), i, r7f_controller_float_keys[f]);
            _r7f_format_float(*_r7f_binding_float(&b, f), value, sizeof(value));
            al_set_config_value(config, section, key, value);
        }
    }
}

/* the leading integer of a text as atoi reads it, held inside 32 bits */
static int32_t _r7f_parse_int(const char *text)
{
    // Text without a leading number gives 0. strtol holds huge numbers at the limits of long, and
    // the tests below narrow them to 32 bits, so "99999999999" becomes INT32_MAX and does not
    // wrap.
    long value = strtol(text, nullptr, 10);
    if(value > INT32_MAX)
        return INT32_MAX;
    return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

/* the leading number of a text as atof reads it in the "C" locale; 0 without one */
static float _r7f_parse_float(const char *text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    const char *start = text + strspn(text, " \t");
    if(*start == '+')
        start++;
    float value = 0.0f;
    std::from_chars_result end = std::from_chars(start, start + strlen(start), value);
    // from_chars also reads "inf" and "nan"; these become 0, as do numbers out of range, so no
    // such value gets into the axis calibration.
    return end.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}

/* gives every binding the first connected joystick of the device name nobody took */
static void _r7f_claim_joystick(R7F_CONTROLLER *controller)
{
    int count = _r7f_controller_devices->joystick_count();
    for(int j = 0; j < count && j < R7F_MAX_JOYSTICKS; j++)
    {
        const char *name = _r7f_controller_devices->joystick_present(j) ? _r7f_controller_devices->joystick_name(j)
                                                                         : nullptr;
        if(_r7f_controller_claimed[j] || !name || strcmp(name, controller->device_name) != 0)
            continue;
        // The claim is what sends the next controller with the same device name on to the next
        // pad: with two equal pads, the first one read gets 0 and the second gets 1. If no free
        // pad matches, the bindings keep the joystick numbers from the configuration.
        _r7f_controller_claimed[j] = true;
        for(int i = 0; i < controller->bindings; i++)
            controller->binding[i].joystick = j;
        return;
    }
}

// Returns false at the first missing key, and by then the device name and the fields read so far
// have already been replaced. The numbers are stored as they come, without range checks; the
// reading and naming functions test them before using them as an index.
bool r7f_read_controller_config(ALLEGRO_CONFIG *config, const char *section, R7F_CONTROLLER *controller)
{
    if(!config || !section || !controller)
        return false;
    // The configuration owns the text it returns, so the controller keeps its own copy, which
    // outlives the configuration.
    _r7f_set_device_name(controller, al_get_config_value(config, section, "Device Name"));
    char key[64];
    for(int i = 0; i < controller->bindings; i++)
    {
        R7F_CONTROLLER_BINDING *b = &controller->binding[i];
        for(int f = 0; f < 7; f++)
        {
            _r7f_binding_key(key, sizeof(key), i, r7f_controller_int_keys[f]);
            const char *value = al_get_config_value(config, section, key);
            if(!value)
                return false;
            *_r7f_binding_int(b, f) = _r7f_parse_int(value);
        }
        // The type was read as the first integer field, so it is already the new one when it
        // decides whether the calibration keys are required.
        for(int f = 0; b->type == R7F_CONTROLLER_BINDING_JOYSTICK_AXIS && f < 3; f++)
        {
            _r7f_binding_key(key, sizeof(key), i, r7f_controller_float_keys[f]);
            const char *value = al_get_config_value(config, section, key);
            if(!value)
                return false;
            *_r7f_binding_float(b, f) = _r7f_parse_float(value);
        }
    }
    // Comes last, because the claim overwrites the joystick numbers that the loop has just read. A
    // controller saved without a device name keeps those numbers and claims no pad.
    if(controller->device_name)
        _r7f_claim_joystick(controller);
    return true;
}
