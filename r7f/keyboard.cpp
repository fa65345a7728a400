/* keyboard: stand-in until the input state modules are complete. */
#include "r7f/keyboard.h"

bool _r7f_initialize_keyboard(void)
{
    return al_install_keyboard();
}

void _r7f_uninitialize_keyboard(void)
{
    if(al_is_keyboard_installed())
        al_uninstall_keyboard();
}

void _r7f_handle_keyboard_event(ALLEGRO_EVENT *)
{
}

bool r7f_key_held(int)
{
    return false;
}

bool r7f_key_pressed(int)
{
    return false;
}

bool r7f_use_key_press(int)
{
    return false;
}

bool r7f_key_released(int)
{
    return false;
}

bool r7f_use_key_release(int)
{
    return false;
}

void r7f_clear_key_states(void)
{
}
