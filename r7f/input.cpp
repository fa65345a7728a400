/* input: input handlers and their element updates, the gamepad layout tables and the
   source of joystick facts. */
#include "r7f/input.h"
#include "r7f/input_internal.h"
#include "r7f/core.h"
#include "r7f/keyboard.h"
#include "r7f/mouse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns keyboard keys, mouse values and joystick axes or buttons into handler elements with a
// value and held, pressed and released flags. A handler is created after r7f_initialize_input,
// bound element by element or from a layout table, and then updated regularly; each update
// compares the new held state with the last one. A joystick's axes and buttons share one
// numbering, axes first, resolved through an axis list stored in the element. A generation
// counter, raised when the joystick configuration changes, makes those lists out of date.
#define R7F_JOYSTICK_STATE_STICKS  16
// Together with the stick and button limits, this bounds the indexes into Allegro's joystick
// state; what a device reports beyond them is left out.
#define R7F_JOYSTICK_STATE_AXES    3
#define R7F_JOYSTICK_STATE_BUTTONS 32

/* which fields of a layout row are written; the rest keep their values */
#define R7F_LAYOUT_DIRECTION 0x1
#define R7F_LAYOUT_DEAD_ZONE 0x2
#define R7F_LAYOUT_THRESHOLD 0x4
#define R7F_LAYOUT_RANGE     0x8 /* offset and scale */
#define R7F_LAYOUT_ALL       0xF

// The settings for one handler element. The fields bits decide which numbers are copied, so a 0 in
// a column without its bit is not a setting and is not applied.
typedef struct
{
    // Counts the joystick's axes first and its buttons after them, so the same button has another
    // number on a pad with more axes.
    int device_element;
    float direction, dead_zone, threshold, offset, scale;
    unsigned fields;
} R7F_LAYOUT_ROW;

// Direction is not among the fields, so mapping leaves an element's earlier direction as it is.
static const unsigned R7F_STICK = R7F_LAYOUT_DEAD_ZONE | R7F_LAYOUT_THRESHOLD;
static const unsigned R7F_DPAD = R7F_LAYOUT_DIRECTION | R7F_LAYOUT_DEAD_ZONE | R7F_LAYOUT_THRESHOLD;
/* The Windows triggers rest at 0 and need no range; writing it also undoes the
   range the Linux layout gives its triggers when another pad is mapped later. */
static const unsigned R7F_TRIGGER = R7F_STICK | R7F_LAYOUT_RANGE;

/* Axes LX LY RX RY LT RT (triggers 0..1), then buttons A B X Y RB LB RS LS Back
   Start and the d-pad as buttons right, left, down, up. */
static const R7F_LAYOUT_ROW r7f_xbox_layout[R7F_INPUT_LAYOUT_ELEMENTS] = {
    {0, 0, 0.15f, 0.5f, 0, 0, R7F_STICK},    {1, 0, 0.15f, 0.5f, 0, 0, R7F_STICK},
    {2, 0, 0.15f, 0.5f, 0, 0, R7F_STICK},    {3, 0, 0.15f, 0.5f, 0, 0, R7F_STICK},
    {17, -1, 0, 0.1f, 0, 0, R7F_DPAD},       {16, 1, 0, 0.1f, 0, 0, R7F_DPAD},
    {19, -1, 0, 0.1f, 0, 0, R7F_DPAD},       {18, 1, 0, 0.1f, 0, 0, R7F_DPAD},
    {4, 0, 0, 0.5f, 0, 0, R7F_TRIGGER},      {5, 0, 0, 0.5f, 0, 0, R7F_TRIGGER},
    {6, 0, 0, 0, 0, 0, 0},  {7, 0, 0, 0, 0, 0, 0},  {8, 0, 0, 0, 0, 0, 0},  {9, 0, 0, 0, 0, 0, 0},
    {11, 0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0, 0}, {13, 0, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0, 0},
    {14, 0, 0, 0, 0, 0, 0}, {15, 0, 0, 0, 0, 0, 0},
};

/* Linux' joystick driver: sticks (LX, LY), (LT, RX), (RY, RT), (hat X, hat Y), so
   axes LX LY LT RX RY RT HX HY with the triggers resting at -1; then buttons
   A B X Y LB RB Back Start Guide LS RS. */
static const R7F_LAYOUT_ROW r7f_linux_layout[R7F_INPUT_LAYOUT_ELEMENTS] = {
    {0, 0, 0.15f, 0.5f, 0, 0, R7F_LAYOUT_ALL},   {1, 0, 0.15f, 0.5f, 0, 0, R7F_LAYOUT_ALL},
    {3, 0, 0.15f, 0.5f, 0, 0, R7F_LAYOUT_ALL},   {4, 0, 0.15f, 0.5f, 0, 0, R7F_LAYOUT_ALL},
    {6, -1, 0, 0.1f, 0, 0, R7F_LAYOUT_ALL},      {6, 1, 0, 0.1f, 0, 0, R7F_LAYOUT_ALL},
    {7, -1, 0, 0.1f, 0, 0, R7F_LAYOUT_ALL},      {7, 1, 0, 0.1f, 0, 0, R7F_LAYOUT_ALL},
    {2, 0, 0, 0.5f, 1, 0.5f, R7F_LAYOUT_ALL},    {5, 0, 0, 0.5f, 1, 0.5f, R7F_LAYOUT_ALL},
    {8, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL},  {9, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL},
    {10, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL}, {11, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL},
    {12, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL}, {13, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL},
    {17, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL}, {18, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL},
    {14, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL}, {15, 0, 0, 0, 0, 0, R7F_LAYOUT_ALL},
};

// Four sticks of two axes make 8 axes, so in the Linux table the buttons start at element 8.
static const int R7F_LINUX_PAD_STICKS = 4;
// The highest button the Linux table uses is element 18, the eleventh after 8 axes; a pad with
// fewer could not serve the whole table.
static const int R7F_LINUX_PAD_BUTTONS = 11;

static bool _r7f_input_initialized = false;
// A new element also has generation 0, but its axis count of 0 still makes the first update build
// its list.
static uint32_t _r7f_joystick_generation = 0;

/* ---- joystick facts ------------------------------------------------------ */

static bool _r7f_allegro_joystick_present(int joystick)
{
    // The tests depend on their order: the array entry is read after the number is known to be
    // below the joystick count, and the pointer is used after it is known not to be null. Negative
    // numbers are turned away by _r7f_joystick_present.
    return al_is_joystick_installed() && joystick < al_get_num_joysticks() && r7f_joystick[joystick] &&
           al_get_joystick_active(r7f_joystick[joystick]);
}

// This and the two functions after it do not test the pointer, so they may be called just for a
// joystick found present.
static int _r7f_allegro_num_sticks(int joystick)
{
    return al_get_joystick_num_sticks(r7f_joystick[joystick]);
}

static int _r7f_allegro_num_axes(int joystick, int stick)
{
    return al_get_joystick_num_axes(r7f_joystick[joystick], stick);
}

static int _r7f_allegro_num_buttons(int joystick)
{
    return al_get_joystick_num_buttons(r7f_joystick[joystick]);
}

static const R7F_JOYSTICK_SOURCE r7f_allegro_joystick_source = {
    _r7f_allegro_joystick_present, _r7f_allegro_num_sticks, _r7f_allegro_num_axes, _r7f_allegro_num_buttons};
static const R7F_JOYSTICK_SOURCE *_r7f_joystick_source = &r7f_allegro_joystick_source;

void _r7f_set_joystick_source(const R7F_JOYSTICK_SOURCE *source)
{
    // The source is kept by pointer and must outlive its use; null brings Allegro back. It
    // supplies the counts and presence alone, while axis and button values are still read from
    // r7f_joystick_state.
    _r7f_joystick_source = source ? source : &r7f_allegro_joystick_source;
}

bool _r7f_joystick_present(int joystick)
{
    // The range is checked before the source is asked, so a source never sees a number outside the
    // table.
    return joystick >= 0 && joystick < R7F_MAX_JOYSTICKS && _r7f_joystick_source->present(joystick);
}

/* A pad reported by Linux' driver: four two-axis sticks and at least 11 buttons. */
int _r7f_detect_gamepad_layout(int joystick)
{
    // A missing pad gets the Xbox layout, the same answer as for a pad whose shape does not match.
    if(!_r7f_joystick_present(joystick))
        return R7F_GAMEPAD_LAYOUT_XBOX;
    // The stick count has to match exactly, because an extra stick would add axes and shift the
    // button numbers. Extra buttons, tested below, come after the ones used and do no harm.
    if(_r7f_joystick_source->num_sticks(joystick) != R7F_LINUX_PAD_STICKS)
        return R7F_GAMEPAD_LAYOUT_XBOX;
    for(int stick = 0; stick < R7F_LINUX_PAD_STICKS; stick++)
    {
        if(_r7f_joystick_source->num_axes(joystick, stick) != 2)
            return R7F_GAMEPAD_LAYOUT_XBOX;
    }
    if(_r7f_joystick_source->num_buttons(joystick) < R7F_LINUX_PAD_BUTTONS)
        return R7F_GAMEPAD_LAYOUT_XBOX;
    return R7F_GAMEPAD_LAYOUT_LINUX;
}

/* ---- handlers ------------------------------------------------------------ */

bool r7f_initialize_input(void)
{
    _r7f_input_initialized = true;
    return true;
}

void r7f_deinitialize_input(void)
{
    // The flag is looked at when a handler is created, and nowhere else here; existing handlers
    // can still be updated and must still be destroyed.
    _r7f_input_initialized = false;
}

// Failures are not reported. A handler left short of elements is refused later by the mapping
// functions, which check the count.
static void _r7f_add_elements(R7F_INPUT_HANDLER *handler, int count, int element_type)
{
    for(int i = 0; i < count; i++)
        r7f_add_input_handler_element(handler, element_type);
}

R7F_INPUT_HANDLER *r7f_create_input_handler(int type)
{
    if(!_r7f_input_initialized)
        return nullptr;
    R7F_INPUT_HANDLER *handler = static_cast<R7F_INPUT_HANDLER *>(calloc(1, sizeof(R7F_INPUT_HANDLER)));
    if(!handler)
        return nullptr;
    handler->type = type;
    if(type == R7F_INPUT_HANDLER_TYPE_GAMEPAD)
    {
        // The order matches the layout tables: rows 0 to 9 are sticks, d-pad directions and
        // triggers, rows 10 to 19 are buttons.
        _r7f_add_elements(handler, 10, R7F_INPUT_ELEMENT_TYPE_AXIS);
        _r7f_add_elements(handler, 10, R7F_INPUT_ELEMENT_TYPE_BUTTON);
    }
    else if(type == R7F_INPUT_HANDLER_TYPE_MOUSE)
    {
        // Elements 0 to 3 are the pointer values and 4 to 19 are mouse buttons 0 to 15, as
        // r7f_map_input_for_mouse binds them.
        _r7f_add_elements(handler, 4, R7F_INPUT_ELEMENT_TYPE_POINTER);
        _r7f_add_elements(handler, 16, R7F_INPUT_ELEMENT_TYPE_BUTTON);
    }
    return handler;
}

void r7f_destroy_input_handler(R7F_INPUT_HANDLER *handler)
{
    if(!handler)
        return;
    free(handler->element);
    free(handler);
}

bool r7f_add_input_handler_element(R7F_INPUT_HANDLER *handler, int element_type)
{
    // A negative count would become a huge size in the conversion below.
    if(!handler || handler->element_count < 0)
        return false;
    size_t count = static_cast<size_t>(handler->element_count) + 1;
    // Growing may move the array, so element pointers taken before this call must not be used
    // afterwards. When it fails, the old array and count remain valid.
    void *grown = realloc(handler->element, count * sizeof(R7F_INPUT_HANDLER_ELEMENT));
    if(!grown)
        return false;
    handler->element = static_cast<R7F_INPUT_HANDLER_ELEMENT *>(grown);
    R7F_INPUT_HANDLER_ELEMENT *element = &handler->element[handler->element_count++];
    // The new memory is not cleared by realloc. Zero is a working start: a scale of 0 means no
    // scaling, and an axis count of 0 asks for a new axis list.
    memset(element, 0, sizeof(*element));
    element->type = element_type;
    return true;
}

static R7F_INPUT_HANDLER_ELEMENT *_r7f_element(R7F_INPUT_HANDLER *handler, int element)
{
    if(!handler || element < 0 || element >= handler->element_count)
        return nullptr;
    return &handler->element[element];
}

// Changes where the element reads from and nothing more; dead zone, threshold and held state stay.
// An index out of range is ignored.
void r7f_bind_input_handler_element(R7F_INPUT_HANDLER *handler, int element, int device_type, int device_number,
                                    int device_element)
{
    R7F_INPUT_HANDLER_ELEMENT *e = _r7f_element(handler, element);
    if(!e)
        return;
    e->device_type = device_type;
    e->device_number = device_number;
    e->device_element = device_element;
}

static void _r7f_apply_layout_row(R7F_INPUT_HANDLER_ELEMENT *e, const R7F_LAYOUT_ROW *row, int joystick)
{
    e->device_type = R7F_INPUT_DEVICE_JOYSTICK;
    e->device_number = joystick;
    e->device_element = row->device_element;
    // Forces a new axis list on the next update, since the element may now belong to another
    // joystick with other sticks.
    e->axis_count = 0;
    if(row->fields & R7F_LAYOUT_DIRECTION)
        e->direction = row->direction;
    if(row->fields & R7F_LAYOUT_DEAD_ZONE)
        e->dead_zone = row->dead_zone;
    if(row->fields & R7F_LAYOUT_THRESHOLD)
        e->threshold = row->threshold;
    if(row->fields & R7F_LAYOUT_RANGE)
    {
        e->offset = row->offset;
        e->scale = row->scale;
    }
}

bool _r7f_map_input_for_gamepad_layout(R7F_INPUT_HANDLER *handler, int joystick, int layout)
{
    // These tests come before the first write, so a refused handler keeps its old mapping
    // complete.
    if(!handler || handler->type != R7F_INPUT_HANDLER_TYPE_GAMEPAD ||
       handler->element_count < R7F_INPUT_LAYOUT_ELEMENTS || joystick < 0 || joystick >= R7F_MAX_JOYSTICKS)
        return false;
    // A value other than the Linux layout selects the Xbox table.
    const R7F_LAYOUT_ROW *table = layout == R7F_GAMEPAD_LAYOUT_LINUX ? r7f_linux_layout : r7f_xbox_layout;
    for(int i = 0; i < R7F_INPUT_LAYOUT_ELEMENTS; i++)
        _r7f_apply_layout_row(&handler->element[i], &table[i], joystick);
    return true;
}

bool r7f_map_input_for_xbox_controller(R7F_INPUT_HANDLER *handler, int joystick)
{
    // The layout is chosen at this moment. If the pad is absent now or is exchanged later, the
    // handler keeps this choice until it is mapped again.
    return _r7f_map_input_for_gamepad_layout(handler, joystick, _r7f_detect_gamepad_layout(joystick));
}

bool r7f_map_input_for_mouse(R7F_INPUT_HANDLER *handler)
{
    // The handler's type is not checked; having enough elements is sufficient.
    if(!handler || handler->element_count < R7F_INPUT_LAYOUT_ELEMENTS)
        return false;
    for(int i = 0; i < R7F_INPUT_LAYOUT_ELEMENTS; i++)
        r7f_bind_input_handler_element(handler, i, R7F_INPUT_DEVICE_MOUSE, 0, i);
    return true;
}

/* ---- updates ------------------------------------------------------------- */

/* Pressed and released each last for exactly one update after a change. */
static void _r7f_set_element_held(R7F_INPUT_HANDLER_ELEMENT *e, bool held)
{
    if(held)
    {
        // Has to be worked out before held is overwritten. For held states no, yes, yes, no over
        // four updates, pressed is set in the second and released in the fourth.
        e->pressed = !e->held;
        e->held = true;
        e->released = false;
    }
    else
    {
        e->released = e->held;
        e->held = false;
        e->pressed = false;
    }
}

static void _r7f_update_mouse_element(R7F_INPUT_HANDLER_ELEMENT *e)
{
    // The first three device elements are plain values taken as they are, without offset, dead
    // zone or held flags.
    switch(e->device_element)
    {
        case 0:
            e->value = r7f_get_mouse_x();
            return;
        case 1:
            e->value = r7f_get_mouse_y();
            return;
        case 2:
            e->value = static_cast<float>(r7f_get_mouse_z());
            return;
        case 3:
            e->value = 0.0f;
            return;
        default:
            // Button numbers start after the four values, so device element 4 is button 0. The
            // comparison with 3 also keeps negative elements from becoming button numbers.
            _r7f_set_element_held(e, e->device_element > 3 && r7f_mouse_button_held(e->device_element - 4));
            return;
    }
}

/* Flattens the joystick's axes stick by stick. */
static void _r7f_build_axis_list(R7F_INPUT_HANDLER_ELEMENT *e)
{
    int joystick = e->device_number;
    int sticks = _r7f_joystick_source->num_sticks(joystick);
    e->axis_count = 0;
    // Marks which configuration the list belongs to, so it can be reused until the counter moves
    // on.
    e->axis_generation = _r7f_joystick_generation;
    for(int s = 0; s < sticks && s < R7F_JOYSTICK_STATE_STICKS; s++)
    {
        int axes = _r7f_joystick_source->num_axes(joystick, s);
        // Stops at the room in the element's arrays too. With four two-axis sticks, entry 3
        // becomes stick 1, axis 1.
        for(int a = 0; a < axes && a < R7F_JOYSTICK_STATE_AXES && e->axis_count < R7F_INPUT_MAX_AXES; a++)
        {
            e->stick_of[e->axis_count] = s;
            e->axis_of[e->axis_count] = a;
            e->axis_count++;
        }
    }
}

/* Offset, scale and dead zone; values past the dead zone are stretched back to 0..1. */
static float _r7f_axis_value(const R7F_INPUT_HANDLER_ELEMENT *e, float raw)
{
    // The offset goes in before the scale. A Linux trigger with offset 1 and scale 0.5 rests at
    // (-1 + 1) * 0.5 = 0 and reaches (1 + 1) * 0.5 = 1 when fully pulled.
    float v = raw + e->offset;
    if(e->scale > 0.0f)
        v *= e->scale;
    // A dead zone of 1 or more is caught here because the division below would be by zero or a
    // negative number. Values that are not finite count as rest.
    if(!std::isfinite(v) || std::fabs(v) < e->dead_zone || e->dead_zone >= 1.0f)
        return 0.0f;
    // Taking the dead zone off first avoids a jump at its edge: with 0.15, an input of 0.15 gives
    // 0 and 0.575 gives 0.425 / 0.85 = 0.5.
    if(v >= 0.0f)
        return (v - e->dead_zone) / (1.0f - e->dead_zone);
    return (v + e->dead_zone) / (1.0f - e->dead_zone);
}

static bool _r7f_axis_held(const R7F_INPUT_HANDLER_ELEMENT *e)
{
    // A direction lets two elements share an axis. On the Linux hat, a value of -1 holds the
    // element with direction -1, since 1 >= 0.1, but not its partner, since -1 is below 0.1.
    if(e->direction < 0.0f)
        return -e->value >= e->threshold;
    if(e->direction > 0.0f)
        return e->value >= e->threshold;
    // Without a direction, a push either way counts.
    return std::fabs(e->value) >= e->threshold;
}

static void _r7f_update_joystick_element(R7F_INPUT_HANDLER_ELEMENT *e)
{
    int joystick = e->device_number;
    // A pad that disappears lets go of what was held, so its elements report released for one
    // update instead of staying down.
    if(!_r7f_joystick_present(joystick))
    {
        e->value = 0.0f;
        _r7f_set_element_held(e, false);
        return;
    }
    // A joystick without axes has an empty list, which is simply built again each time; its
    // buttons then start at element 0.
    if(e->axis_count <= 0 || e->axis_generation != _r7f_joystick_generation)
        _r7f_build_axis_list(e);
    const ALLEGRO_JOYSTICK_STATE *state = &r7f_joystick_state[joystick];
    if(e->device_element >= 0 && e->device_element < e->axis_count)
    {
        int axis = e->device_element;
        e->value = _r7f_axis_value(e, state->stick[e->stick_of[axis]].axis[e->axis_of[axis]]);
        _r7f_set_element_held(e, _r7f_axis_held(e));
        return;
    }
    // What is left after the axes is a button: element 17 is button 11 on a pad with 6 axes, and
    // element 8 is button 0 on one with 8. The value field is not written for buttons.
    int button = e->device_element - e->axis_count;
    _r7f_set_element_held(e, button >= 0 && button < R7F_JOYSTICK_STATE_BUTTONS && state->button[button] != 0);
}

// Each call counts as one update, so a second call with unchanged input already ends pressed and
// released.
void r7f_update_input_handler_state(R7F_INPUT_HANDLER *handler)
{
    if(!handler)
        return;
    for(int i = 0; i < handler->element_count; i++)
    {
        R7F_INPUT_HANDLER_ELEMENT *e = &handler->element[i];
        switch(e->device_type)
        {
            case R7F_INPUT_DEVICE_KEYBOARD:
                _r7f_set_element_held(e, r7f_key_held(e->device_element));
                break;
            case R7F_INPUT_DEVICE_MOUSE:
                _r7f_update_mouse_element(e);
                break;
            case R7F_INPUT_DEVICE_JOYSTICK:
                _r7f_update_joystick_element(e);
                break;
            // An element bound to no known device keeps its value and flags.
            default:
                break;
        }
    }
}

void r7f_clear_input_handler_state(R7F_INPUT_HANDLER *handler)
{
    if(!handler)
        return;
    for(int i = 0; i < handler->element_count; i++)
    {
        // Since held is forgotten, a key still down at the next update counts as a new press. The
        // value is left as it was.
        handler->element[i].held = false;
        handler->element[i].pressed = false;
        handler->element[i].released = false;
    }
}

/* A new joystick configuration can put another pad under a number, so every axis
   list is rebuilt on its next update. */
void _r7f_input_handle_joystick_event(ALLEGRO_EVENT *event)
{
    // One counter serves all joysticks. The lists are compared for being different, not older, so
    // the counter may wrap around.
    if(event && event->type == ALLEGRO_EVENT_JOYSTICK_CONFIGURATION)
        _r7f_joystick_generation++;
}

/* ---- key and button triples --------------------------------------------- */

void _r7f_triple_down(R7F_INPUT_TRIPLE *triple)
{
    // Pressed is set again on a repeated down, even while held. Released is not cleared, so a
    // quick release and press between two reads leaves both flags set.
    triple->held = true;
    triple->pressed = true;
}

bool _r7f_triple_up(R7F_INPUT_TRIPLE *triple)
{
    // An up without a matching down is ignored and leaves no released flag; the result tells the
    // caller which case it was.
    if(!triple->held)
        return false;
    triple->held = false;
    triple->released = true;
    return true;
}

// The member pointer picks which of the flags is read, so one function serves them all. A null
// triple reads as false.
bool _r7f_read_triple_flag(R7F_INPUT_TRIPLE *triple, bool R7F_INPUT_TRIPLE::*flag, bool use)
{
    if(!triple || !(triple->*flag))
        return false;
    // With use set, the flag is cleared as it is read, so an event is handed out once; without it,
    // later readers still see the flag.
    if(use)
        triple->*flag = false;
    return true;
}
