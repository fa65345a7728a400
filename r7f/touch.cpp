/* touch: stand-in until the input state modules are complete. */
#include "r7f/touch.h"

bool _r7f_initialize_touch_data(void)
{
    return true;
}

void _r7f_uninitialize_touch_data(void)
{
}

bool _r7f_initialize_touch(void)
{
    return al_install_touch_input();
}

void _r7f_uninitialize_touch(void)
{
    if(al_is_touch_input_installed())
        al_uninstall_touch_input();
}

void _r7f_handle_touch_event(ALLEGRO_EVENT *)
{
}

void _r7f_update_touch_pos(int, float, float, float, float)
{
}

void r7f_clear_touch_state(void)
{
}
