/* keyboard: polled key state with held, pressed and released flags per Allegro key
   code (key 0 is any key) and the buffer of typed characters, read oldest first.
   The r7f_use_ readers return a flag and clear it, so only one reader acts on it. */
#ifndef R7F_KEYBOARD_H
#define R7F_KEYBOARD_H

#include "r7f/input.h"

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_KEY_COUNT       227
#define R7F_KEY_BUFFER_SIZE 256

#define R7F_CHAR_LOWER 1
#define R7F_CHAR_UPPER 2

typedef R7F_INPUT_TRIPLE R7F_KEY_TRIPLE;

typedef struct R7F_KEY_STATE
{
    R7F_KEY_TRIPLE key[R7F_KEY_COUNT];
} R7F_KEY_STATE;

typedef struct R7F_KEY_BUFFER
{
    int32_t character[R7F_KEY_BUFFER_SIZE];
    int32_t count;
} R7F_KEY_BUFFER;

bool r7f_key_held(int key);
bool r7f_key_pressed(int key);
bool r7f_use_key_press(int key);
bool r7f_key_released(int key);
bool r7f_use_key_release(int key);
void r7f_clear_key_states(void);

bool r7f_put_char(int character);
bool r7f_char_in_buffer(void);
int r7f_get_char(int flags);
void r7f_clear_chars(void);

#endif
