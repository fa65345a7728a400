/* keyboard: key triples fed by Allegro keyboard events, and the typed characters. */
#include "r7f/keyboard.h"
#include "r7f/keyboard_internal.h"
#include "r7f/input_internal.h"

#include <cstdlib>
#include <cstring>

// Turns Allegro keyboard events into flags that can be polled and a queue of typed characters.
// Both live in heap blocks that exist only between start-up and shutdown, so pointers are tested
// before use. Down and up events change the key's own triple and the shared one at index 0, while
// character events fill the buffer. Readers look up a triple and name the wanted flag by member
// pointer, so one helper serves them all.
R7F_KEY_STATE *_r7f_key_state = nullptr;
R7F_KEY_BUFFER *_r7f_key_buffer = nullptr;

static const int R7F_MAX_CODE_POINT = 0x10FFFF;

bool _r7f_initialize_keyboard_state(void)
{
    // Blocks that already exist keep their contents, so a second call resets nothing. New ones
    // come zeroed from calloc: every flag lowered, no characters waiting.
    if(!_r7f_key_state)
        _r7f_key_state = static_cast<R7F_KEY_STATE *>(calloc(1, sizeof(R7F_KEY_STATE)));
    if(!_r7f_key_buffer)
        _r7f_key_buffer = static_cast<R7F_KEY_BUFFER *>(calloc(1, sizeof(R7F_KEY_BUFFER)));
    if(_r7f_key_state && _r7f_key_buffer)
        return true;
    // One block without the other is of no use, so a half-finished start is undone, the installed
    // keyboard included.
    _r7f_uninitialize_keyboard();
    return false;
}

bool _r7f_initialize_keyboard(void)
{
    if(!al_install_keyboard())
        return false;
    return _r7f_initialize_keyboard_state();
}

void _r7f_uninitialize_keyboard(void)
{
    free(_r7f_key_buffer);
    free(_r7f_key_state);
    _r7f_key_buffer = nullptr;
    _r7f_key_state = nullptr;
    // The system is asked about first because the state part can be set up without Allegro
    // running.
    if(al_is_system_installed() && al_is_keyboard_installed())
        al_uninstall_keyboard();
}

/* The triple of a key code (0 is any key); none for codes outside the table. */
static R7F_KEY_TRIPLE *_r7f_key(int key)
{
    if(!_r7f_key_state || key < 0 || key >= R7F_KEY_COUNT)
        return nullptr;
    return &_r7f_key_state->key[key];
}

static void _r7f_key_down(int key)
{
    // Code 0 belongs to the any-key triple, so an event carrying it is dropped here. A triple
    // found also proves the state exists, which is why _r7f_key(0) is used below without a null
    // test.
    R7F_KEY_TRIPLE *triple = key > 0 ? _r7f_key(key) : nullptr;
    if(!triple)
        return;
    _r7f_triple_down(triple);
    R7F_KEY_TRIPLE *any = _r7f_key(0);
    any->held = true;
    any->pressed = true;
    any->released = false;
}

static void _r7f_key_up(int key)
{
    R7F_KEY_TRIPLE *triple = key > 0 ? _r7f_key(key) : nullptr;
    // An up event for a key that is not held, for example after r7f_clear_key_states, ends here
    // and raises no any-key release.
    if(!triple || !_r7f_triple_up(triple))
        return;
    R7F_KEY_TRIPLE *any = _r7f_key(0);
    any->released = true;
    any->held = false;
    any->pressed = false;
}

void _r7f_handle_keyboard_event(ALLEGRO_EVENT *event)
{
    if(!event)
        return;
    switch(event->type)
    {
        case ALLEGRO_EVENT_KEY_DOWN:
            _r7f_key_down(event->keyboard.keycode);
            break;
        case ALLEGRO_EVENT_KEY_UP:
            _r7f_key_up(event->keyboard.keycode);
            break;
        case ALLEGRO_EVENT_KEY_CHAR:
            r7f_put_char(event->keyboard.unichar);
            // Auto-repeat raises pressed again, so r7f_use_key_press can succeed repeatedly during
            // one long hold.
            if(event->keyboard.repeat)
                _r7f_key_down(event->keyboard.keycode);
            break;
        default:
            break;
    }
}

static bool _r7f_key_flag(int key, bool R7F_KEY_TRIPLE::*flag, bool use)
{
    return _r7f_read_triple_flag(_r7f_key(key), flag, use);
}

bool r7f_key_held(int key)
{
    return _r7f_key_flag(key, &R7F_KEY_TRIPLE::held, false);
}

bool r7f_key_pressed(int key)
{
    return _r7f_key_flag(key, &R7F_KEY_TRIPLE::pressed, false);
}

bool r7f_use_key_press(int key)
{
    return _r7f_key_flag(key, &R7F_KEY_TRIPLE::pressed, true);
}

bool r7f_key_released(int key)
{
    return _r7f_key_flag(key, &R7F_KEY_TRIPLE::released, false);
}

bool r7f_use_key_release(int key)
{
    return _r7f_key_flag(key, &R7F_KEY_TRIPLE::released, true);
}

void r7f_clear_key_states(void)
{
    if(_r7f_key_state)
        memset(_r7f_key_state, 0, sizeof(R7F_KEY_STATE));
}

/* Appends a typed character. Code point 0 (a key without a character) and values
   that are no code point are not stored, so 0 always means "no character". */
bool r7f_put_char(int character)
{
    if(!_r7f_key_buffer || character <= 0 || character > R7F_MAX_CODE_POINT)
        return false;
    // A full buffer refuses the new character and keeps the 256 older ones.
    if(_r7f_key_buffer->count >= R7F_KEY_BUFFER_SIZE)
        return false;
    _r7f_key_buffer->character[_r7f_key_buffer->count++] = character;
    return true;
}

bool r7f_char_in_buffer(void)
{
    return _r7f_key_buffer && _r7f_key_buffer->count > 0;
}

/* Removes and returns the oldest character, so text arrives in typing order; case
   conversion touches ASCII letters only. 0 when the buffer is empty. */
int r7f_get_char(int flags)
{
    if(!r7f_char_in_buffer())
        return 0;
    int character = _r7f_key_buffer->character[0];
    // Lowered first, the count is also the number of entries to shift: with 3 waiting it becomes
    // 2, and entries 1 and 2 move to 0 and 1. The ranges overlap, hence memmove.
    _r7f_key_buffer->count--;
    memmove(&_r7f_key_buffer->character[0], &_r7f_key_buffer->character[1],
            sizeof(int32_t) * static_cast<size_t>(_r7f_key_buffer->count));
    if((flags & R7F_CHAR_LOWER) && character >= 'A' && character <= 'Z')
        return character - 'A' + 'a';
    // Lower case wins when both flags are set.
    if(!(flags & R7F_CHAR_LOWER) && (flags & R7F_CHAR_UPPER) && character >= 'a' && character <= 'z')
        return character - 'a' + 'A';
    return character;
}

void r7f_clear_chars(void)
{
    if(_r7f_key_buffer)
        _r7f_key_buffer->count = 0;
}
