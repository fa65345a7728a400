/* platform: store-platform and mobile hooks (no such platform here), opening a web
   page, the debug log, a primitives cache and the window icon. */
#ifndef R7F_PLATFORM_H
#define R7F_PLATFORM_H

bool r7f_init_steam_integration(void);
void r7f_shutdown_steam_integration(void);
bool r7f_show_steam_text_input(void);
const char *r7f_get_steam_user_display_name(void);
void r7f_reset_steam_stats(void);
void r7f_steam_integration_logic(void);
void r7f_android_support_helper(void);
void r7f_open_edit_box(void);
void r7f_show_soft_keyboard(void);
bool r7f_run_url(void);
void r7f_set_windows_icon(const char *resource_name);
void r7f_debug_message(const char *format, ...);

#endif
