/* mouse: button triples and pointer position fed by Allegro mouse events. */
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/input_internal.h"
#include "r7f/core.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"
#include "r7f/view.h"

#include <cstdlib>
#include <cstring>

// Turns Allegro mouse events into one heap-allocated state that callers poll. Events store the
// pointer in display pixels, _r7f_update_mouse_pos converts it to view coordinates, and
// r7f_get_mouse_x and r7f_get_mouse_y return that converted pair, so they lag the raw position
// until the conversion runs again. Button events go into per-button triples that the query
// functions read through one shared helper. A warp time separates positions reported before a
// programmed move from those reported after it. The state is null before initialization and after
// shutdown.
R7F_MOUSE_STATE *_r7f_mouse_state = nullptr;

// Keeps a state that already exists, so a repeated call loses nothing; a new one starts zeroed,
// with a warp time of 0.
bool _r7f_initialize_mouse_state(void)
{
    if(!_r7f_mouse_state)
        _r7f_mouse_state = static_cast<R7F_MOUSE_STATE *>(calloc(1, sizeof(R7F_MOUSE_STATE)));
    return _r7f_mouse_state != nullptr;
}

bool _r7f_initialize_mouse(void)
{
    if(al_install_mouse() && _r7f_initialize_mouse_state())
        return true;
    // Undoes whichever half succeeded: an installed mouse is uninstalled again if the state could
    // not be allocated.
    _r7f_uninitialize_mouse();
    return false;
}

void _r7f_uninitialize_mouse(void)
{
    free(_r7f_mouse_state);
    _r7f_mouse_state = nullptr;
    if(al_is_system_installed() && al_is_mouse_installed())
        al_uninstall_mouse();
}

/* The triple of a button 0 to 15; none outside. */
static R7F_MOUSE_BUTTON *_r7f_button(int button)
{
    // Callers pass Allegro's number less 1, so an event with button 0 arrives as -1 and is refused
    // here.
    if(!_r7f_mouse_state || button < 0 || button >= R7F_MOUSE_BUTTONS)
        return nullptr;
    return &_r7f_mouse_state->button[button];
}

// Relies on the caller having checked that the state exists, as _r7f_after_warp and
// _r7f_mouse_axes do too.
static void _r7f_take_mouse_position(const ALLEGRO_MOUSE_EVENT *mouse)
{
    _r7f_mouse_state->x = mouse->x;
    _r7f_mouse_state->y = mouse->y;
    _r7f_mouse_state->z = mouse->z;
}

// With a warp at 12.50 s, an event stamped 12.49 is stale, while one stamped exactly 12.50 counts
// as after it.
static bool _r7f_after_warp(const ALLEGRO_EVENT *event)
{
    return event->any.timestamp >= _r7f_mouse_state->warp_time;
}

static void _r7f_mouse_axes(ALLEGRO_EVENT *event)
{
    if(_r7f_after_warp(event))
        _r7f_take_mouse_position(&event->mouse);
    // Motion is summed even for an event older than the warp; just its absolute position is stale.
    _r7f_mouse_state->motion_x += static_cast<float>(event->mouse.dx);
    _r7f_mouse_state->motion_y += static_cast<float>(event->mouse.dy);
    _r7f_mouse_state->motion_z += event->mouse.dz;
}

void _r7f_handle_mouse_event(ALLEGRO_EVENT *event)
{
    if(!event || !_r7f_mouse_state)
        return;
    R7F_MOUSE_BUTTON *button = nullptr;
    switch(event->type)
    {
        case ALLEGRO_EVENT_MOUSE_AXES:
            _r7f_mouse_axes(event);
            break;
        case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
            if((button = _r7f_button(static_cast<int>(event->mouse.button) - 1)))
            {
                _r7f_triple_down(button);
                _r7f_take_mouse_position(&event->mouse);
            }
            break;
        case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
            // A release updates the position only if _r7f_triple_up returns true, whereas a press
            // of a valid button does so unconditionally.
            if((button = _r7f_button(static_cast<int>(event->mouse.button) - 1)) && _r7f_triple_up(button))
            {
                _r7f_take_mouse_position(&event->mouse);
            }
            break;
        case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
            _r7f_mouse_state->in_display = true;
            break;
        case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
            _r7f_mouse_state->in_display = false;
            break;
        case ALLEGRO_EVENT_MOUSE_WARPED:
            // Takes x and y but leaves the wheel and the motion totals alone, so this event does
            // not count as movement.
            if(_r7f_after_warp(event))
            {
                _r7f_mouse_state->x = event->mouse.x;
                _r7f_mouse_state->y = event->mouse.y;
            }
            break;
        default:
            break;
    }
}

// The member pointer picks the flag, so the held, pressed and released queries share this one
// lookup; use is true for the two functions that take a press or release.
static bool _r7f_button_flag(int button, bool R7F_MOUSE_BUTTON::*flag, bool use)
{
    return _r7f_read_triple_flag(_r7f_button(button), flag, use);
}

bool r7f_mouse_button_held(int button)
{
    return _r7f_button_flag(button, &R7F_MOUSE_BUTTON::held, false);
}

bool r7f_mouse_button_pressed(int button)
{
    return _r7f_button_flag(button, &R7F_MOUSE_BUTTON::pressed, false);
}

bool r7f_mouse_button_released(int button)
{
    return _r7f_button_flag(button, &R7F_MOUSE_BUTTON::released, false);
}

bool r7f_use_mouse_button_press(int button)
{
    return _r7f_button_flag(button, &R7F_MOUSE_BUTTON::pressed, true);
}

bool r7f_use_mouse_button_release(int button)
{
    return _r7f_button_flag(button, &R7F_MOUSE_BUTTON::released, true);
}

float r7f_get_mouse_x(void)
{
    return _r7f_mouse_state ? _r7f_mouse_state->view_x : 0.0f;
}

float r7f_get_mouse_y(void)
{
    return _r7f_mouse_state ? _r7f_mouse_state->view_y : 0.0f;
}

int r7f_get_mouse_z(void)
{
    return _r7f_mouse_state ? _r7f_mouse_state->z : 0;
}

/* Hands out the motion since the last call (truncated toward zero) and resets it. */
bool r7f_get_mouse_mickeys(int *dx, int *dy, int *dz)
{
    if(!_r7f_mouse_state)
        return true;
    // A null pointer skips its axis, whose total keeps accumulating for a later call.
    if(dx)
    {
        *dx = static_cast<int>(_r7f_mouse_state->motion_x);
        _r7f_mouse_state->motion_x = 0.0f;
    }
    if(dy)
    {
        *dy = static_cast<int>(_r7f_mouse_state->motion_y);
        _r7f_mouse_state->motion_y = 0.0f;
    }
    if(dz)
    {
        *dz = _r7f_mouse_state->motion_z;
        _r7f_mouse_state->motion_z = 0;
    }
    return true;
}

/* Moves the pointer to a point of the current view. Motion events queued before the
   move carry older timestamps and so cannot drag the pointer back. */
void r7f_set_mouse_xy(float x, float y)
{
    if(!_r7f_mouse_state)
        return;
    // Converts view to display coordinates: with scale 2 and offset 10, x = 50 becomes 110.
    // Without a current view the arguments are taken as display pixels.
    if(r7f_current_view)
        al_transform_coordinates(&r7f_current_view->transform, &x, &y);
    int ix = static_cast<int>(x);
    int iy = static_cast<int>(y);
    if(r7f_display && al_is_mouse_installed())
        al_set_mouse_xy(r7f_display, ix, iy);
    // Stored directly, so the new position holds at once, even with no display or installed mouse.
    _r7f_mouse_state->x = ix;
    _r7f_mouse_state->y = iy;
    _r7f_update_real_touch_pos(0, ix, iy);
    r7f_select_input_view(r7f_current_view);
    // Read after the move, so motion events stamped before this moment fail _r7f_after_warp.
    _r7f_mouse_state->warp_time = al_get_time();
}

// Also zeroes the view coordinates, the warp time and in_display, which stays false until the next
// enter event.
void r7f_clear_mouse_state(void)
{
    if(_r7f_mouse_state)
        memset(_r7f_mouse_state, 0, sizeof(R7F_MOUSE_STATE));
}

// Inverse of a scale followed by an offset: pixel 110 with offset 10 and scale 2 gives 50. Both
// scales must be nonzero.
void _r7f_update_mouse_pos(float x_offset, float x_scale, float y_offset, float y_scale)
{
    if(!_r7f_mouse_state)
        return;
    _r7f_mouse_state->view_x = (static_cast<float>(_r7f_mouse_state->x) - x_offset) / x_scale;
    _r7f_mouse_state->view_y = (static_cast<float>(_r7f_mouse_state->y) - y_offset) / y_scale;
}

double _r7f_get_mouse_warp_time(void)
{
    return _r7f_mouse_state ? _r7f_mouse_state->warp_time : 0.0;
}

// The time must come from the al_get_time clock, since it is compared with event timestamps; a
// later value rejects more queued positions.
void _r7f_update_mouse_warp_time(double time)
{
    if(_r7f_mouse_state)
        _r7f_mouse_state->warp_time = time;
}
