/* desktop: what the window system around the program offers. */
#ifndef R7F_DESKTOP_H
#define R7F_DESKTOP_H

#include <allegro5/allegro.h>

/* Seconds a window manager is given to put a window in or out of full screen. */
#define R7F_FULLSCREEN_GRANT_WAIT 0.5
/* Seconds the window system is given to take the program's first connection. */
#define R7F_WINDOW_SYSTEM_WAIT 5.0

/* Waits at most timeout seconds until the window system named in the environment
   takes a connection, and holds that connection; false when none came or the system
   refused it with a reason (then at once). True at once where there is no window
   system to wait for. */
bool r7f_hold_window_system(double timeout);

/* True when the last wait ended because the window system refused the connection
   for a reason it gave (said on standard output); waiting longer would not help. */
bool r7f_window_system_refused(void);

/* Lets go of the connection r7f_hold_window_system holds. */
void r7f_release_window_system(void);

/* Whether a window manager runs that can grant a full-screen window; on a platform
   without that question, true. */
bool r7f_window_manager_running(void);

/* Whether a made window can be put full screen by asking the window manager directly. */
bool r7f_can_request_fullscreen_window(void);

/* Asks the window manager to show the display full screen (or not) and waits at most
   timeout seconds until it has; false when the request could not be sent. */
bool r7f_request_fullscreen_window(ALLEGRO_DISPLAY *display, bool on, double timeout);

/* Whether the display's full screen was asked for through r7f_request_fullscreen_window. */
bool r7f_is_requested_fullscreen_window(ALLEGRO_DISPLAY *display);

#endif
