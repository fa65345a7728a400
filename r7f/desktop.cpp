/* desktop: on X11 a window manager announces itself through the root window's
   _NET_SUPPORTING_WM_CHECK, naming a window of its own that carries the same
   property; a stale property left by a manager that has gone names a window that
   no longer exists or no longer says so. */
#include "r7f/desktop.h"

#include <allegro5/allegro.h>

#if defined(ALLEGRO_UNIX) && !defined(ALLEGRO_ANDROID) && !defined(ALLEGRO_MACOSX) && defined(R7F_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

/* The window a window's check property names, or 0. */
static Window _r7f_check_window(Display *x, Window window, Atom check)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window named = 0;
    if(XGetWindowProperty(x, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
       data && type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<Window *>(data);
    if(data)
        XFree(data);
    return named;
}

static int _r7f_ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

bool r7f_window_manager_running(void)
{
    Display *x = XOpenDisplay(nullptr);
    if(!x)
        return true;
    int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(_r7f_ignore_x_error);
    Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Window named = _r7f_check_window(x, DefaultRootWindow(x), check);
    bool running = named && _r7f_check_window(x, named, check) == named;
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return running;
}

#else

bool r7f_window_manager_running(void)
{
    return true;
}

#endif
