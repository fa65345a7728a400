// A window asked to close before the main loop runs: the framework sees the
// request between start-up steps, also on a display made anew meanwhile, and the
// main queue keeps every event it holds.
#include "r7f/r7f.h"
#include "support/program.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

// Asks until the framework reports the request; false after the limit.
bool close_seen_within(double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while(std::chrono::steady_clock::now() < until)
    {
        if(r7f_close_requested_during_start())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int close_events_waiting(void)
{
    int closes = 0;
    ALLEGRO_EVENT event;
    while(al_get_next_event(r7f_queue, &event))
        closes += event.type == ALLEGRO_EVENT_DISPLAY_CLOSE;
    return closes;
}

} // namespace

TEST(StartUpClose, ARequestBeforeTheLoopIsSeenOnAReplacedDisplayAndStaysQueued)
{
    std::string dir = qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    qb_write_file(dir + "/settings.ini", "[R7F]\nforce_window=true\n");
    ASSERT_TRUE(r7f_initialize("Close Test", 640, 480, 60.0, nullptr, nullptr, 0x255F, nullptr));
    ASSERT_NE(r7f_display, nullptr);
    EXPECT_FALSE(r7f_close_requested_during_start());

    // a change of resizability makes a new display, as a mode change during start-up can
    XID before = al_get_x_window_id(r7f_display);
    ASSERT_EQ(r7f_set_gfx_mode(640, 480, R7F_INIT_RESIZABLE), 1);
    ASSERT_NE(al_get_x_window_id(r7f_display), before) << "the display was not made anew";
    EXPECT_FALSE(r7f_close_requested_during_start());

    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    qb_send_close_request(x, al_get_x_window_id(r7f_display));
    XCloseDisplay(x);
    EXPECT_TRUE(close_seen_within(qb_test_seconds(10.0)));
    EXPECT_TRUE(r7f_quit);
    EXPECT_NE(al_get_config_value(r7f_config, "R7F", "window_pos_x"), nullptr);
    EXPECT_TRUE(r7f_close_requested_during_start()) << "the request is remembered";
    EXPECT_EQ(close_events_waiting(), 1) << "the main queue lost the request";
    r7f_finish();
}
