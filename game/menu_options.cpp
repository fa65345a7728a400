// STAND-IN: the options menu
/* menu_options: stand-in until the options menu is complete. */
#include "game/menu_options.h"
#include "game/instance.h"

int qb_create_options_menu(const char *title, const char *back, QB_INSTANCE *instance)
{
    if(title)
        instance->options_title_caption = title;
    if(back)
        instance->options_back_caption = back;
    return 1;
}
