/* platform: no store or mobile platform exists here, so these hooks do nothing. */
#include "r7f/platform.h"

#include <cstdarg>
#include <cstdio>

bool r7f_init_steam_integration(void)
{
    return false;
}

void r7f_shutdown_steam_integration(void)
{
}

bool r7f_show_steam_text_input(void)
{
    return true;
}

const char *r7f_get_steam_user_display_name(void)
{
    return nullptr;
}

void r7f_reset_steam_stats(void)
{
}

void r7f_steam_integration_logic(void)
{
}

void r7f_android_support_helper(void)
{
}

void r7f_open_edit_box(void)
{
}

void r7f_show_soft_keyboard(void)
{
}

bool r7f_run_url(void)
{
    return false;
}

void r7f_set_windows_icon(const char *)
{
}

/* Stand-in for the debug log: the message, cut to 1023 characters, goes to standard output. */
void r7f_debug_message(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    printf("%s", text);
}
