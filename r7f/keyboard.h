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

/* true while the key (0: any key) is down */
bool r7f_key_held(int key);
/* true when the key went down and that press has not been used yet */
bool r7f_key_pressed(int key);
/* takes the key's unused press: true once per press */
bool r7f_use_key_press(int key);
/* true when the key came up and that release has not been used yet */
bool r7f_key_released(int key);
/* takes the key's unused release: true once per release */
bool r7f_use_key_release(int key);
/* forgets every key's held, pressed and released flags */
void r7f_clear_key_states(void);

/* appends a typed character to the buffer; false for no character or a full buffer */
bool r7f_put_char(int character);
/* true when typed characters wait in the buffer */
bool r7f_char_in_buffer(void);
/* takes the oldest typed character, in lower or upper case when the flags ask; 0 when none waits */
int r7f_get_char(int flags);
/* throws away every typed character */
void r7f_clear_chars(void);

#endif
