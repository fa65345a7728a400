/* desktop: on X11 a window manager announces itself through the root window's
   _NET_SUPPORTING_WM_CHECK, naming a window of its own that carries the same
   property; a stale property left by a manager that has gone names a window that
   no longer exists or no longer says so. A made window is put full screen by asking
   the manager through the root window (EWMH _NET_WM_STATE) and watching the window's
   state property until the manager has changed it. */
#include "r7f/desktop.h"
#include "r7f/log.h"
#include "r7f/platform_internal.h"

#include <allegro5/allegro.h>

#if defined(ALLEGRO_UNIX) && !defined(ALLEGRO_ANDROID) && !defined(ALLEGRO_MACOSX) && defined(R7F_HAVE_X11)
#include <allegro5/allegro_x.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <algorithm>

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

/* An X server whose last client has left resets, and turns connections away until
   it is done (a third of a second on a loaded machine); one that is still starting
   does the same. Allegro connects once, at its start, and without a connection it
   has no display to make, so the first connection is waited for here and held
   until Allegro has its own: letting go of it earlier would start another reset. */
static Display *_r7f_held_connection = nullptr;
static bool _r7f_window_system_refused = false;

/* Reads what was written to the pipe, as one line: control characters become '?'
   and the trailing line break goes. */
static std::string _r7f_read_caught_text(int fd)
{
    std::string text;
    char block[512];
    ssize_t count;
    while(text.size() < 4096 && (count = read(fd, block, sizeof(block))) > 0)
        text.append(block, static_cast<size_t>(count));
    while(!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    for(char &c : text)
        if(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

/* Connects as XOpenDisplay does, catching what the X library prints meanwhile: the
   reason a server that answered gives for turning the client away goes straight to
   standard error, with no other way to have it. A server that is not there yet or
   that resets closes the connection without a word. Only for a single-threaded
   start: standard error is another file for that moment. */
static Display *_r7f_open_display_catching_reason(std::string *reason)
{
    int caught[2];
    if(pipe2(caught, O_CLOEXEC | O_NONBLOCK) != 0)
        return XOpenDisplay(nullptr);
    int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if(saved < 0 || dup2(caught[1], STDERR_FILENO) < 0)
    {
        if(saved >= 0)
            close(saved);
        close(caught[0]);
        close(caught[1]);
        return XOpenDisplay(nullptr);
    }
    Display *x = XOpenDisplay(nullptr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(caught[1]);
    *reason = _r7f_read_caught_text(caught[0]);
    close(caught[0]);
    return x;
}

/* A test holds the start after a refused connection until its server takes one. */
static bool _r7f_window_system_answers(void)
{
    Display *x = XOpenDisplay(nullptr);
    if(x)
        XCloseDisplay(x);
    return x != nullptr;
}

bool r7f_hold_window_system(double timeout)
{
    _r7f_window_system_refused = false;
    const char *name = getenv("DISPLAY");
    if(!name || !name[0] || _r7f_held_connection)
        return true;
    /* before Allegro starts, so its clock is not there yet */
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    std::string reason;
    /* a refusal with a reason (no authorization, too many clients) will not pass by waiting */
    while(!(_r7f_held_connection = _r7f_open_display_catching_reason(&reason)) && reason.empty() &&
          std::chrono::steady_clock::now() < deadline)
    {
        _r7f_test_hold("window system refused", _r7f_window_system_answers);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if(!_r7f_held_connection && !reason.empty())
    {
        _r7f_window_system_refused = true;
        r7f_log(R7F_LOG_ERROR, "The X server %s refused the connection: %s", name, reason.c_str());
    }
    return _r7f_held_connection != nullptr;
}

bool r7f_window_system_refused(void)
{
    return _r7f_window_system_refused;
}

void r7f_release_window_system(void)
{
    if(_r7f_held_connection)
        XCloseDisplay(_r7f_held_connection);
    _r7f_held_connection = nullptr;
}

bool r7f_can_request_fullscreen_window(void)
{
    return true;
}

/* The display whose full screen was asked of the window manager, with its window so
   that a later display made at the same address is not taken for it. */
static ALLEGRO_DISPLAY *_r7f_requested_display = nullptr;
static XID _r7f_requested_window = 0;

static bool _r7f_window_has_state(Display *x, Window window, Atom state, Atom wanted)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if(XGetWindowProperty(x, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
       data && type == XA_ATOM && format == 32)
    {
        const Atom *atoms = reinterpret_cast<const Atom *>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if(data)
        XFree(data);
    return found;
}

static void _r7f_send_fullscreen_change(Display *x, Window window, Atom state, Atom fullscreen, bool on)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0; /* add or remove, never toggle */
    event.xclient.data.l[1] = static_cast<long>(fullscreen);
    event.xclient.data.l[3] = 1; /* asked by a normal application */
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

/* The window's place on the root window. */
static void _r7f_window_rect(Display *x, Window window, int *left, int *top, int *width, int *height)
{
    Window root, child;
    unsigned int w = 0, h = 0, border, depth;
    *left = *top = 0;
    if(XGetGeometry(x, window, &root, left, top, &w, &h, &border, &depth))
        XTranslateCoordinates(x, window, root, 0, 0, left, top, &child);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

static bool _r7f_window_covers_a_monitor(Display *x, Window window)
{
    int left, top, width, height;
    _r7f_window_rect(x, window, &left, &top, &width, &height);
    ALLEGRO_MONITOR_INFO monitor;
    for(int i = 0; i < al_get_num_video_adapters(); i++)
        if(al_get_monitor_info(i, &monitor) && monitor.x1 == left && monitor.y1 == top &&
           monitor.x2 - monitor.x1 == width && monitor.y2 - monitor.y1 == height)
            return true;
    return false;
}

/* Whether the manager has finished the change: the state says so and a full-screen
   window has been moved and sized over its monitor (a manager may set the state
   before it configures the window). */
static bool _r7f_fullscreen_change_done(Display *x, Window window, Atom state, Atom fullscreen, bool on)
{
    return _r7f_window_has_state(x, window, state, fullscreen) == on && (!on || _r7f_window_covers_a_monitor(x, window));
}

/* Reads the connection's events until the change is done or the deadline passes. */
static bool _r7f_await_fullscreen_change(Display *x, Window window, Atom state, Atom fullscreen, bool on,
                                         double deadline)
{
    while(!_r7f_fullscreen_change_done(x, window, state, fullscreen, on))
    {
        double left = deadline - al_get_time();
        if(left <= 0.0)
            return false;
        pollfd wake = {ConnectionNumber(x), POLLIN, 0};
        poll(&wake, 1, std::min(10, static_cast<int>(left * 1000.0) + 1));
        while(XPending(x))
        {
            XEvent event;
            XNextEvent(x, &event);
        }
    }
    return true;
}

/* The display takes the window's new size once Allegro has seen the resize that made
   it, so no resize is left for the queues that listen later. */
static void _r7f_take_window_size(Display *x, Window window, ALLEGRO_DISPLAY *display, ALLEGRO_EVENT_QUEUE *resizes,
                                  double deadline)
{
    int left, top, width, height;
    _r7f_window_rect(x, window, &left, &top, &width, &height);
    if(width == al_get_display_width(display) && height == al_get_display_height(display))
        return;
    ALLEGRO_TIMEOUT timeout;
    ALLEGRO_EVENT event;
    al_init_timeout(&timeout, std::max(0.0, deadline - al_get_time()));
    while(al_wait_for_event_until(resizes, &event, &timeout))
        if(event.type == ALLEGRO_EVENT_DISPLAY_RESIZE && event.display.width == width && event.display.height == height)
            break;
    al_acknowledge_resize(display);
}

bool r7f_request_fullscreen_window(ALLEGRO_DISPLAY *display, bool on, double timeout)
{
    Display *x = display ? XOpenDisplay(nullptr) : nullptr;
    if(!x)
        return false;
    double deadline = al_get_time() + timeout;
    Window window = al_get_x_window_id(display);
    Atom state = XInternAtom(x, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False);
    ALLEGRO_EVENT_QUEUE *resizes = al_create_event_queue();
    if(resizes)
        al_register_event_source(resizes, al_get_display_event_source(display));
    XSelectInput(x, window, PropertyChangeMask | StructureNotifyMask);
    _r7f_send_fullscreen_change(x, window, state, fullscreen, on);
    if(!_r7f_await_fullscreen_change(x, window, state, fullscreen, on, deadline))
        r7f_log(R7F_LOG_WARNING, "The window manager did not %s full screen within %.1f s.", on ? "grant" : "leave",
                timeout);
    else if(resizes)
        _r7f_take_window_size(x, window, display, resizes, deadline);
    if(resizes)
        al_destroy_event_queue(resizes);
    XCloseDisplay(x);
    _r7f_requested_display = on ? display : nullptr;
    _r7f_requested_window = on ? window : 0;
    return true;
}

bool r7f_is_requested_fullscreen_window(ALLEGRO_DISPLAY *display)
{
    return display && display == _r7f_requested_display && al_get_x_window_id(display) == _r7f_requested_window;
}

#else

bool r7f_hold_window_system(double)
{
    return true;
}

bool r7f_window_system_refused(void)
{
    return false;
}

void r7f_release_window_system(void)
{
}

bool r7f_window_manager_running(void)
{
    return true;
}

bool r7f_can_request_fullscreen_window(void)
{
    return false;
}

bool r7f_request_fullscreen_window(ALLEGRO_DISPLAY *, bool, double)
{
    return false;
}

bool r7f_is_requested_fullscreen_window(ALLEGRO_DISPLAY *)
{
    return false;
}

#endif
