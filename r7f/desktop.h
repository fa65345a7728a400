/* desktop: what the window system around the program offers. */
#ifndef R7F_DESKTOP_H
#define R7F_DESKTOP_H

/* Whether a window manager runs that can grant a full-screen window; on a platform
   without that question, true. */
bool r7f_window_manager_running(void);

#endif
