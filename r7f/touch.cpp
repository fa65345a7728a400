/* touch: the eighteen slots, fed by Allegro touch events and, for slot 0, by mouse
   button and motion events. */
#include "r7f/touch.h"
#include "r7f/touch_internal.h"
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"

#include <cstdlib>

// Turns Allegro touch and mouse events into slots that the rest of the program polls.
// _r7f_handle_touch_event stores raw positions and raises the active, pressed and released flags;
// the queries read those flags, and the use calls also clear the one they report. View positions
// are a second step: _r7f_update_touch_pos derives them from the raw ones, so it has to run after
// the events before r7f_get_touch_x and r7f_get_touch_y show the new place. The slot array is
// shared state that exists from _r7f_initialize_touch_data until _r7f_uninitialize_touch_data.
R7F_TOUCH_SLOT *_r7f_touch_state = nullptr;
// The real slot that the next touch takes.
int32_t _r7f_touch_slot = R7F_TOUCH_FIRST_REAL;

static void _r7f_free_slot(R7F_TOUCH_SLOT *slot)
{
    *slot = R7F_TOUCH_SLOT{};
    // A zeroed id would match a touch numbered 0 in _r7f_find_touch, so an empty slot carries -1.
    slot->id = -1;
}

// A repeated call keeps the array it has and just empties it; false means the allocation failed.
bool _r7f_initialize_touch_data(void)
{
    if(!_r7f_touch_state)
        _r7f_touch_state = static_cast<R7F_TOUCH_SLOT *>(calloc(R7F_TOUCH_SLOTS, sizeof(R7F_TOUCH_SLOT)));
    if(!_r7f_touch_state)
        return false;
    // Needed even right after calloc, which leaves every id at 0 instead of -1.
    r7f_clear_touch_state();
    return true;
}

void _r7f_uninitialize_touch_data(void)
{
    free(_r7f_touch_state);
    // With the pointer null the queries and the event handler return early, and a later
    // initialization allocates afresh.
    _r7f_touch_state = nullptr;
}

// Independent of the slot data: when this fails, slot 0 can still follow the mouse.
bool _r7f_initialize_touch(void)
{
    return al_install_touch_input();
}

void _r7f_uninitialize_touch(void)
{
    if(al_is_system_installed() && al_is_touch_input_installed())
        al_uninstall_touch_input();
}

static R7F_TOUCH_SLOT *_r7f_slot(int slot)
{
    if(!_r7f_touch_state || slot < 0 || slot >= R7F_TOUCH_SLOTS)
        return nullptr;
    return &_r7f_touch_state[slot];
}

/* The slot holding a touch id: real slots first, then the two mirrors. */
static R7F_TOUCH_SLOT *_r7f_find_touch(int id)
{
    // The mirrors carry the same id as the primary touch's real slot. Searching them first would
    // return a mirror, and the real slot would then never be moved or ended.
    for(int i = R7F_TOUCH_FIRST_REAL; i < R7F_TOUCH_SLOTS; i++)
    {
        if(_r7f_touch_state[i].id == id)
            return &_r7f_touch_state[i];
    }
    // Reached for a primary touch whose real slot the round robin has since given to a newer
    // touch.
    for(int i = 0; i < R7F_TOUCH_FIRST_REAL; i++)
    {
        if(_r7f_touch_state[i].id == id)
            return &_r7f_touch_state[i];
    }
    return nullptr;
}

static void _r7f_set_real_position(R7F_TOUCH_SLOT *slot, float x, float y)
{
    slot->real_x = x;
    slot->real_y = y;
}

static void _r7f_begin_slot(R7F_TOUCH_SLOT *slot, int id, float x, float y, bool primary)
{
    slot->id = id;
    slot->active = true;
    slot->pressed = true;
    slot->primary = primary;
    _r7f_set_real_position(slot, x, y);
}

// The press flag stays as it is, so a tap that begins and ends between two polls is still
// reported. Dropping the id keeps later events from finding the finished touch.
static void _r7f_end_slot(R7F_TOUCH_SLOT *slot, float x, float y)
{
    slot->active = false;
    slot->released = true;
    slot->id = -1;
    _r7f_set_real_position(slot, x, y);
}

static void _r7f_touch_begin(const ALLEGRO_TOUCH_EVENT *touch)
{
    // The cursor is visible outside this source, so its range is checked before it is used as an
    // index.
    if(_r7f_touch_slot < R7F_TOUCH_FIRST_REAL || _r7f_touch_slot >= R7F_TOUCH_SLOTS)
        _r7f_touch_slot = R7F_TOUCH_FIRST_REAL;
    R7F_TOUCH_SLOT *slot = &_r7f_touch_state[_r7f_touch_slot];
    _r7f_begin_slot(slot, touch->id, touch->x, touch->y, touch->primary);
    // After slot 16 comes 17; after 17 the sum is 18, which is no slot, so the cursor returns to
    // 2.
    _r7f_touch_slot = _r7f_touch_slot + 1 < R7F_TOUCH_SLOTS ? _r7f_touch_slot + 1 : R7F_TOUCH_FIRST_REAL;
    if(touch->primary)
    {
        for(int i = 0; i < R7F_TOUCH_FIRST_REAL; i++)
            _r7f_begin_slot(&_r7f_touch_state[i], touch->id, touch->x, touch->y, true);
    }
}

static void _r7f_touch_end(const ALLEGRO_TOUCH_EVENT *touch)
{
    R7F_TOUCH_SLOT *slot = _r7f_find_touch(touch->id);
    if(!slot)
        return;
    bool primary = slot->primary;
    if(slot->active)
        _r7f_end_slot(slot, touch->x, touch->y);
    if(primary)
    {
        for(int i = 0; i < R7F_TOUCH_FIRST_REAL; i++)
            _r7f_end_slot(&_r7f_touch_state[i], touch->x, touch->y);
    }
}

static void _r7f_touch_move(const ALLEGRO_TOUCH_EVENT *touch)
{
    R7F_TOUCH_SLOT *slot = _r7f_find_touch(touch->id);
    if(!slot || !slot->active)
        return;
    _r7f_set_real_position(slot, touch->x, touch->y);
    if(slot->primary)
    {
        for(int i = 0; i < R7F_TOUCH_FIRST_REAL; i++)
            _r7f_set_real_position(&_r7f_touch_state[i], touch->x, touch->y);
    }
}

/* Slot 0 follows the mouse: any button makes it the primary pointer. */
static void _r7f_touch_mouse_event(ALLEGRO_EVENT *event)
{
    R7F_TOUCH_SLOT *slot = &_r7f_touch_state[0];
    float x = static_cast<float>(event->mouse.x);
    float y = static_cast<float>(event->mouse.y);
    switch(event->type)
    {
        case ALLEGRO_EVENT_MOUSE_AXES:
        case ALLEGRO_EVENT_MOUSE_WARPED:
            // Motion without a held button leaves the position alone, and so does motion stamped
            // before the warp time, which would bring back a place from before the warp.
            if(slot->active && event->any.timestamp >= _r7f_get_mouse_warp_time())
                _r7f_set_real_position(slot, x, y);
            break;
        case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
            slot->active = true;
            slot->pressed = true;
            slot->primary = true;
            _r7f_set_real_position(slot, x, y);
            break;
        case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
            // A button that comes up after r7f_clear_touch_state finds the slot inactive and
            // reports no release.
            if(slot->active)
            {
                slot->active = false;
                slot->released = true;
                _r7f_set_real_position(slot, x, y);
            }
            break;
        default:
            break;
    }
}

void _r7f_handle_touch_event(ALLEGRO_EVENT *event)
{
    if(!event || !_r7f_touch_state)
        return;
    switch(event->type)
    {
        case ALLEGRO_EVENT_TOUCH_BEGIN:
            _r7f_touch_begin(&event->touch);
            break;
        case ALLEGRO_EVENT_TOUCH_END:
        // A cancelled touch ends like a lifted finger and raises the released flag too.
        case ALLEGRO_EVENT_TOUCH_CANCEL:
            _r7f_touch_end(&event->touch);
            break;
        case ALLEGRO_EVENT_TOUCH_MOVE:
            _r7f_touch_move(&event->touch);
            break;
        default:
            _r7f_touch_mouse_event(event);
            break;
    }
}

typedef bool R7F_TOUCH_SLOT::*R7F_TOUCH_FLAG;

/* The first real slot with the flag set; none when no finger has it. */
static R7F_TOUCH_SLOT *_r7f_first_real_with(R7F_TOUCH_FLAG flag)
{
    if(!_r7f_touch_state)
        return nullptr;
    // The lowest slot number wins, which need not be the oldest touch.
    for(int i = R7F_TOUCH_FIRST_REAL; i < R7F_TOUCH_SLOTS; i++)
    {
        if(_r7f_touch_state[i].*flag)
            return &_r7f_touch_state[i];
    }
    return nullptr;
}

/* The slot a query names: that slot, or the first real one with the flag. */
static R7F_TOUCH_SLOT *_r7f_query_slot(int slot, R7F_TOUCH_FLAG flag)
{
    return slot < 0 ? _r7f_first_real_with(flag) : _r7f_slot(slot);
}

static bool _r7f_touch_flag(int slot, R7F_TOUCH_FLAG flag)
{
    R7F_TOUCH_SLOT *touch = _r7f_query_slot(slot, flag);
    return touch && touch->*flag;
}

// With a negative slot each call takes one finger's flag: if slots 3 and 5 are pressed, the first
// call clears 3, the second clears 5 and the third returns false.
static bool _r7f_use_touch_flag(int slot, R7F_TOUCH_FLAG flag)
{
    R7F_TOUCH_SLOT *touch = _r7f_query_slot(slot, flag);
    if(!touch || !(touch->*flag))
        return false;
    touch->*flag = false;
    return true;
}

bool r7f_touch_active(int slot)
{
    return _r7f_touch_flag(slot, &R7F_TOUCH_SLOT::active);
}

bool r7f_touch_pressed(int slot)
{
    return _r7f_touch_flag(slot, &R7F_TOUCH_SLOT::pressed);
}

bool r7f_use_touch_press(int slot)
{
    return _r7f_use_touch_flag(slot, &R7F_TOUCH_SLOT::pressed);
}

bool r7f_touch_released(int slot)
{
    return _r7f_touch_flag(slot, &R7F_TOUCH_SLOT::released);
}

bool r7f_use_touch_release(int slot)
{
    return _r7f_use_touch_flag(slot, &R7F_TOUCH_SLOT::released);
}

// A named slot answers with its last position even after the touch has ended; only a negative slot
// requires an active finger.
float r7f_get_touch_x(int slot)
{
    R7F_TOUCH_SLOT *touch = _r7f_query_slot(slot, &R7F_TOUCH_SLOT::active);
    return touch ? touch->x : R7F_TOUCH_NO_POSITION;
}

float r7f_get_touch_y(int slot)
{
    R7F_TOUCH_SLOT *touch = _r7f_query_slot(slot, &R7F_TOUCH_SLOT::active);
    return touch ? touch->y : R7F_TOUCH_NO_POSITION;
}

// The round robin cursor is not reset, so the next touch continues from where it stood.
void r7f_clear_touch_state(void)
{
    if(!_r7f_touch_state)
        return;
    for(int i = 0; i < R7F_TOUCH_SLOTS; i++)
        _r7f_free_slot(&_r7f_touch_state[i]);
}

// Sets only the raw position; the view position follows with the next _r7f_update_touch_pos.
void _r7f_update_real_touch_pos(int slot, int x, int y)
{
    if(R7F_TOUCH_SLOT *touch = _r7f_slot(slot))
        _r7f_set_real_position(touch, static_cast<float>(x), static_cast<float>(y));
}

// Undoes the view's offset and scale: a raw x of 740 with offset 100 and scale 2 gives 320.
// Neither scale may be zero.
static void _r7f_update_view_position(R7F_TOUCH_SLOT *touch, float x_offset, float x_scale, float y_offset,
                                      float y_scale)
{
    touch->x = (touch->real_x - x_offset) / x_scale;
    touch->y = (touch->real_y - y_offset) / y_scale;
}

/* View positions from real ones: one slot, or slots 1 to 17 for a negative slot
   (slot 0 is updated together with the mouse). */
void _r7f_update_touch_pos(int slot, float x_offset, float x_scale, float y_offset, float y_scale)
{
    if(!_r7f_touch_state)
        return;
    if(slot >= 0)
    {
        if(R7F_TOUCH_SLOT *touch = _r7f_slot(slot))
            _r7f_update_view_position(touch, x_offset, x_scale, y_offset, y_scale);
        return;
    }
    for(int i = 1; i < R7F_TOUCH_SLOTS; i++)
        _r7f_update_view_position(&_r7f_touch_state[i], x_offset, x_scale, y_offset, y_scale);
}
