/* keyboard: polled key state with held, pressed and released flags (key 0 is any
   key) and the buffer of typed characters. */
#ifndef R7F_KEYBOARD_H
#define R7F_KEYBOARD_H

#include <allegro5/allegro.h>

bool _r7f_initialize_keyboard(void);
void _r7f_uninitialize_keyboard(void);
void _r7f_handle_keyboard_event(ALLEGRO_EVENT *event);
bool r7f_key_held(int key);
bool r7f_key_pressed(int key);
bool r7f_use_key_press(int key);
bool r7f_key_released(int key);
bool r7f_use_key_release(int key);
void r7f_clear_key_states(void);

#endif
