// Desktop: telling whether a window manager runs from the root window's check
// property (present, stale, absent), and the start-up display that follows from
// it: a full-screen window asked for only where a manager can grant it.
#include "r7f/core.h"
#include "r7f/desktop.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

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
        EXPECT_EQ((al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW) != 0, with_manager);
        r7f_finish();
        r7f_flags = 0;
    }
}

} // namespace
