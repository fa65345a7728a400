// Desktop: telling whether a window manager runs from the root window's check
// property (present, stale, absent), and the start-up display that follows from
// it: a full-screen window asked for only where a manager can grant it. Under a
// real manager: the start-up window covers the monitor with no resize left for
// after loading, and leaves and regains full screen.
#include "r7f/core.h"
#include "r7f/desktop.h"
#include "support/window_manager.h"

// GoogleTest before Xlib, whose macros (None, Bool) clash with it
#include <gtest/gtest.h>

#include <allegro5/allegro_x.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x = XOpenDisplay(nullptr);
        if(!x)
            GTEST_SKIP() << "no display";
        if(r7f_window_manager_running())
            GTEST_SKIP() << "a real window manager runs here";
        check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        manager = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XSync(x, False);
    }
    void TearDown() override
    {
        if(!x)
            return;
        if(check)
            XDeleteProperty(x, DefaultRootWindow(x), check);
        if(manager)
            XDestroyWindow(x, manager);
        XCloseDisplay(x);
    }
    void name_window(Window on, Window named)
    {
        XChangeProperty(x, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&named), 1);
        XSync(x, False);
    }
    Display *x = nullptr;
    Atom check = 0;
    Window manager = 0;
};

TEST_F(DesktopTest, AManagerIsSeenOnlyWhileItsWindowNamesItself)
{
    EXPECT_FALSE(r7f_window_manager_running());
    name_window(DefaultRootWindow(x), manager);
    EXPECT_FALSE(r7f_window_manager_running()) << "the named window does not confirm";
    name_window(manager, manager);
    EXPECT_TRUE(r7f_window_manager_running());
    XDestroyWindow(x, manager);
    manager = 0;
    XSync(x, False);
    EXPECT_FALSE(r7f_window_manager_running()) << "a stale property names a window that has gone";
}

TEST_F(DesktopTest, FullScreenWindowIsAskedForOnlyWhereAManagerRuns)
{
    for(bool with_manager : {false, true})
    {
        SCOPED_TRACE(with_manager ? "with a manager" : "without one");
        if(with_manager)
        {
            name_window(DefaultRootWindow(x), manager);
            name_window(manager, manager);
        }
        ASSERT_TRUE(r7f_initialize("Quorblex test", 854, 480, 60.0, nullptr, nullptr,
                                   R7F_INIT_FULLSCREEN | R7F_INIT_FIXED_PIPELINE, nullptr));
        EXPECT_NE(r7f_flags & R7F_INIT_FULLSCREEN, 0u) << "the request stands either way";
        EXPECT_EQ(r7f_is_requested_fullscreen_window(r7f_display), with_manager);
        EXPECT_EQ(al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW, 0)
            << "asked of the manager, not through Allegro's switch";
        ALLEGRO_MONITOR_INFO monitor;
        ASSERT_TRUE(al_get_monitor_info(0, &monitor));
        EXPECT_EQ(al_get_display_width(r7f_display), with_manager ? monitor.x2 - monitor.x1 : 854);
        EXPECT_EQ(al_get_display_height(r7f_display), with_manager ? monitor.y2 - monitor.y1 : 480);
        r7f_finish();
        r7f_flags = 0;
    }
}

// ---- under a real window manager --------------------------------------------

struct WINDOW_RECT
{
    int x, y, width, height;
};

WINDOW_RECT window_rect(Display *x, Window window)
{
    WINDOW_RECT rect = {};
    Window root, child;
    unsigned int width = 0, height = 0, border, depth;
    XGetGeometry(x, window, &root, &rect.x, &rect.y, &width, &height, &border, &depth);
    XTranslateCoordinates(x, window, root, 0, 0, &rect.x, &rect.y, &child);
    rect.width = static_cast<int>(width);
    rect.height = static_cast<int>(height);
    return rect;
}

bool window_state_has(Display *x, Window window, const char *name)
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    Atom wanted = XInternAtom(x, name, False);
    bool found = false;
    if(XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                          &count, &after, &data) == Success &&
       data)
    {
        const Atom *atoms = reinterpret_cast<const Atom *>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if(data)
        XFree(data);
    return found;
}

std::string window_title(Display *x, Window window)
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    std::string title;
    if(XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 256, False,
                          XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
       data)
        title.assign(reinterpret_cast<const char *>(data), count);
    if(data)
        XFree(data);
    return title;
}

class ManagedDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x = XOpenDisplay(nullptr);
        if(!x)
            GTEST_SKIP() << "no display";
        if(r7f_window_manager_running())
            GTEST_SKIP() << "another window manager runs here";
        manager = qb_start_window_manager();
        if(manager < 0)
            GTEST_SKIP() << "openbox could not be started";
        monitor_width = DisplayWidth(x, DefaultScreen(x));
        monitor_height = DisplayHeight(x, DefaultScreen(x));
    }
    void TearDown() override
    {
        if(started)
            finish();
        r7f_flags = 0;
        r7f_quit = false;
        qb_stop_window_manager(manager);
        if(x)
            XCloseDisplay(x);
    }
    void start(int flags)
    {
        // Allegro waits inside for the manager to map the new window
        QB_WATCHDOG watchdog("the framework's display to be made and mapped by the window manager", 60.0);
        ASSERT_TRUE(r7f_initialize("Quorblex test", 854, 480, 60.0, nullptr, nullptr, flags, nullptr));
        started = true;
    }
    void finish(void)
    {
        QB_WATCHDOG watchdog("the framework to close its display under the window manager", 60.0);
        r7f_finish();
        started = false;
        r7f_flags = 0;
    }
    // The display is a full-screen window over the whole monitor, and says so.
    void expect_fullscreen(void)
    {
        Window window = al_get_x_window_id(r7f_display);
        WINDOW_RECT rect = window_rect(x, window);
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.y, 0);
        EXPECT_EQ(rect.width, monitor_width);
        EXPECT_EQ(rect.height, monitor_height);
        EXPECT_TRUE(window_state_has(x, window, "_NET_WM_STATE_FULLSCREEN"));
        EXPECT_NE(r7f_flags & R7F_INIT_FULLSCREEN, 0u);
        EXPECT_EQ(al_get_display_width(r7f_display), monitor_width);
        EXPECT_EQ(al_get_display_height(r7f_display), monitor_height);
    }
    void expect_window(int width, int height)
    {
        Window window = al_get_x_window_id(r7f_display);
        WINDOW_RECT rect = window_rect(x, window);
        EXPECT_EQ(rect.width, width);
        EXPECT_EQ(rect.height, height);
        EXPECT_FALSE(window_state_has(x, window, "_NET_WM_STATE_FULLSCREEN"));
        EXPECT_EQ(r7f_flags & R7F_INIT_FULLSCREEN, 0u);
        EXPECT_EQ(al_get_display_width(r7f_display), width);
        EXPECT_EQ(al_get_display_height(r7f_display), height);
    }
    Display *x = nullptr;
    pid_t manager = -1;
    bool started = false;
    int monitor_width = 0, monitor_height = 0;
};

TEST_F(ManagedDesktopTest, StartUpWindowCoversTheMonitorWithNoResizeLeft)
{
    for(int extra : {0, R7F_INIT_RESIZABLE})
    {
        SCOPED_TRACE(extra ? "resizable" : "fixed size");
        start(R7F_INIT_FULLSCREEN | R7F_INIT_KEYBOARD | extra);
        expect_fullscreen();
        EXPECT_EQ(window_title(x, al_get_x_window_id(r7f_display)), "Quorblex test");
        EXPECT_EQ(al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW, 0)
            << "asked of the manager, not through Allegro's switch";
        // a resize the manager still had to send would come within a moment
        ALLEGRO_EVENT event;
        while(al_wait_for_event_timed(r7f_queue, &event, static_cast<float>(qb_test_seconds(0.3))))
            EXPECT_NE(event.type, ALLEGRO_EVENT_DISPLAY_RESIZE) << "a resize would reload every resource";
        finish();
    }
}

TEST_F(ManagedDesktopTest, LeavesAndRegainsFullScreen)
{
    for(int extra : {0, R7F_INIT_RESIZABLE})
    {
        SCOPED_TRACE(extra ? "resizable" : "fixed size");
        start(R7F_INIT_FULLSCREEN | R7F_INIT_KEYBOARD | extra);
        ALLEGRO_DISPLAY *first = r7f_display;
        for(int round = 0; round < 2; round++)
        {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_EQ(r7f_set_gfx_mode(854, 480, extra), 1);
            EXPECT_EQ(r7f_display, first) << "switched in place";
            expect_window(854, 480);
            ASSERT_EQ(r7f_set_gfx_mode(854, 480, R7F_INIT_FULLSCREEN | extra), 1);
            EXPECT_EQ(r7f_display, first);
            expect_fullscreen();
        }
        finish();
    }
}

} // namespace
