/* mouse: stand-in until the input state modules are complete. */
#include "r7f/mouse.h"

bool _r7f_initialize_mouse(void)
{
    return al_install_mouse();
}

void _r7f_uninitialize_mouse(void)
{
    if(al_is_mouse_installed())
        al_uninstall_mouse();
}

void _r7f_handle_mouse_event(ALLEGRO_EVENT *)
{
}

void _r7f_update_mouse_pos(float, float, float, float)
{
}

void r7f_clear_mouse_state(void)
{
}
