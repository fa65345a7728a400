// The shipped cut-scenes on a real display, inside the started game: the main story's
// intro played from its first tick to its end with screenshots at three moments
// (kept as build/artifacts/intro_*.png and checked for change), a select press through
// the game's own key handling and state logic skipping to the next break point,
// every shipped script loading all of its scene pictures, and each fade to black of the
// main story leaving nothing lit (kept halfway and at its end as
// build/artifacts/intro_fade_*.png and ending_fade_*.png).
#include "game/instance.h"
#include "game/input.h"
#include "modules/cinema.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/view.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

namespace
{

const char *const INTRO = "data/scripts/story_main/intro.script";

int live_view_draws = 0;

/* The live game view as a test pattern: a teal field with a yellow band. */
void draw_live_view(QB_INSTANCE *)
{
    live_view_draws++;
    al_draw_filled_rectangle(0, 0, 854, 480, al_map_rgb(20, 140, 130));
    al_draw_filled_rectangle(0, 200, 854, 280, al_map_rgb(250, 220, 40));
}

struct Frame
{
    int tick;
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
};

/* The cut-scene drawn over black into the back buffer, read back and kept as a PNG. */
Frame draw_and_keep(QB_CINEMA *cinema, QB_INSTANCE *instance, const std::string &name)
{
    Frame frame;
    frame.tick = cinema->tick;
    ALLEGRO_BITMAP *back = al_get_backbuffer(r7f_display);
    al_set_target_bitmap(back);
    r7f_select_view(r7f_default_view);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    qb_render_cinema(cinema, instance);
    al_hold_bitmap_drawing(false);
    mkdir((qb_build_dir() + "/artifacts").c_str(), 0755);
    al_save_bitmap((qb_build_dir() + "/artifacts/" + name + ".png").c_str(), back);
    frame.width = al_get_bitmap_width(back);
    frame.height = al_get_bitmap_height(back);
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(back, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    if(!region)
        return frame;
    for(int y = 0; y < frame.height; y++)
    {
        const uint8_t *row = static_cast<const uint8_t *>(region->data) + y * region->pitch;
        for(int x = 0; x < frame.width; x++)
            frame.rgb.insert(frame.rgb.end(), row + x * 4, row + x * 4 + 3);
    }
    al_unlock_bitmap(back);
    al_flip_display();
    return frame;
}

/* Share of pixels whose colour differs by more than a little. */
double difference(const Frame &a, const Frame &b)
{
    if(a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 0.0;
    size_t changed = 0;
    for(size_t i = 0; i < a.rgb.size(); i += 3)
        for(int c = 0; c < 3; c++)
            if(std::abs(a.rgb[i + c] - b.rgb[i + c]) > 24)
            {
                changed++;
                break;
            }
    return static_cast<double>(changed) / static_cast<double>(a.rgb.size() / 3);
}

/* Share of pixels that are not black. */
double lit(const Frame &f)
{
    size_t count = 0;
    for(size_t i = 0; i < f.rgb.size(); i += 3)
        count += f.rgb[i] + f.rgb[i + 1] + f.rgb[i + 2] > 30;
    return f.rgb.empty() ? 0.0 : static_cast<double>(count) / static_cast<double>(f.rgb.size() / 3);
}

class CinemaDisplay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        instance = qb_create_instance();
        char name[] = "quorblex";
        char *argv[] = {name, nullptr};
        started = qb_initialize(1, argv, instance);
    }

    static void TearDownTestSuite()
    {
        if(started)
            qb_exit(instance);
        r7f_finish();
        qb_destroy_instance(instance);
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "the game did not start with the shipped content";
        al_init_primitives_addon();
    }

    void TearDown() override
    {
        qb_destroy_cinema(instance->cinema);
        instance->cinema = nullptr;
    }

    static QB_INSTANCE *instance;
    static bool started;
};

QB_INSTANCE *CinemaDisplay::instance = nullptr;
bool CinemaDisplay::started = false;

TEST_F(CinemaDisplay, TheMainIntroPlaysFromItsFirstTickToItsEnd)
{
    QbLogCapture log;
    QB_CINEMA *cinema = instance->cinema = qb_load_cinema_script(INTRO, instance->resource_scale);
    ASSERT_TRUE(cinema);
    ASSERT_GT(cinema->end_tick, 600);
    qb_set_cinema_view_callbacks(cinema, nullptr, draw_live_view);
    live_view_draws = 0;
    /* the dawn hills with the hero and a caption, the trail map, the live game view closing in */
    const int moments[] = {180, 1000, cinema->end_tick - 20};
    std::vector<Frame> frames;
    int ticks = 0;
    while(!qb_cinema_finished(cinema) && ticks < cinema->end_tick + 10)
    {
        qb_process_cinema(cinema, instance);
        ticks++;
        for(int moment : moments)
            if(cinema->tick == moment)
                frames.push_back(draw_and_keep(cinema, instance, "intro_" + std::to_string(frames.size() + 1)));
    }
    EXPECT_EQ(ticks, cinema->end_tick) << "every tick from the first to the end ran once";
    EXPECT_TRUE(qb_cinema_finished(cinema));
    ASSERT_EQ(frames.size(), 3u);
    for(const Frame &f : frames)
        EXPECT_GT(lit(f), 0.9) << "the scene at tick " << f.tick << " fills the screen";
    EXPECT_GT(difference(frames[0], frames[1]), 0.5);
    EXPECT_GT(difference(frames[1], frames[2]), 0.5);
    EXPECT_GT(live_view_draws, 0) << "the last scene shows the live game";
    for(const std::string &line : log.lines)
        EXPECT_EQ(line.find("Failed to load"), std::string::npos) << line;
}

/* Start and end ticks of every fade of the entity "shade" to opaque. */
std::vector<std::pair<int, int>> shade_fades_to_black(const QB_CINEMA *cinema)
{
    std::vector<std::pair<int, int>> fades;
    for(int i = 0; i < cinema->events; i++)
    {
        const QB_CINEMA_EVENT &e = cinema->event[i];
        if(e.type == QB_CINEMA_EVENT_FADE && e.a[0].text && std::string(e.a[0].text) == "shade" &&
           e.b[2].f >= 1.0f)
            fades.push_back({e.tick, e.a[2].i});
    }
    return fades;
}

/* Halfway through each fade to black the scene is kept as a picture; once the fade
   has run its course nothing may be left lit: not the character, not a caption. */
TEST_F(CinemaDisplay, EveryFadeToBlackInTheMainStoryDarkensTheWholeScreen)
{
    for(const char *name : {"intro", "ending"})
    {
        SCOPED_TRACE(name);
        std::string path = std::string("data/scripts/story_main/") + name + ".script";
        QB_CINEMA *cinema = instance->cinema = qb_load_cinema_script(path.c_str(), instance->resource_scale);
        ASSERT_TRUE(cinema);
        qb_set_cinema_view_callbacks(cinema, nullptr, draw_live_view);
        std::vector<std::pair<int, int>> fades = shade_fades_to_black(cinema);
        ASSERT_FALSE(fades.empty());
        int ended = 0;
        while(!qb_cinema_finished(cinema) && cinema->tick <= cinema->end_tick)
        {
            qb_process_cinema(cinema, instance);
            for(size_t i = 0; i < fades.size(); i++)
            {
                std::string n = std::string(name) + "_fade_" + std::to_string(i + 1);
                if(cinema->tick == (fades[i].first + fades[i].second) / 2)
                    draw_and_keep(cinema, instance, n + "_half");
                if(cinema->tick != fades[i].second)
                    continue;
                Frame f = draw_and_keep(cinema, instance, n + "_black");
                EXPECT_LT(lit(f), 0.005) << "at tick " << f.tick << " the character and captions are dark too";
                ended++;
            }
        }
        EXPECT_EQ(ended, static_cast<int>(fades.size()));
        qb_destroy_cinema(cinema);
        instance->cinema = nullptr;
    }
}

TEST_F(CinemaDisplay, ASelectPressSkipsToTheNextBreakPoint)
{
    QB_CINEMA *cinema = instance->cinema = qb_load_cinema_script(INTRO, instance->resource_scale);
    ASSERT_TRUE(cinema);
    std::vector<int> breaks;
    for(int i = 0; i < cinema->events; i++)
        if(cinema->event[i].break_point && cinema->event[i].tick > 10)
            breaks.push_back(cinema->event[i].tick);
    std::sort(breaks.begin(), breaks.end());
    ASSERT_GE(breaks.size(), 2u);
    instance->input_type = QB_INPUT_KEYBOARD;
    auto key = [](int keycode, bool down) {
        ALLEGRO_EVENT event = {};
        event.type = down ? ALLEGRO_EVENT_KEY_DOWN : ALLEGRO_EVENT_KEY_UP;
        event.keyboard.keycode = keycode;
        event.keyboard.display = r7f_display;
        qb_process_event(&event, instance);
    };
    // the intro state runs its cut-scene one tick, then the skip
    auto tick = [&]() {
        qb_read_user_input(instance);
        qb_state_logic(QB_STATE_GAME_INTRO, instance);
    };
    for(int i = 0; i < 10; i++)
        tick();
    key(ALLEGRO_KEY_ENTER, true);
    tick();
    EXPECT_EQ(cinema->tick, breaks[0] + 1) << "skipped through the first break point";
    int held_from = cinema->tick;
    for(int i = 0; i < 5; i++)
        tick();
    EXPECT_EQ(cinema->tick, held_from + 5) << "holding select skips no further";
    key(ALLEGRO_KEY_ENTER, false);
    tick();
    key(ALLEGRO_KEY_ENTER, true);
    tick();
    auto next = std::upper_bound(breaks.begin(), breaks.end(), held_from + 5);
    ASSERT_NE(next, breaks.end());
    EXPECT_EQ(cinema->tick, *next + 1);
    key(ALLEGRO_KEY_ENTER, false);
}

TEST_F(CinemaDisplay, AScriptWithoutBreakPointsCannotBeSkipped)
{
    QB_CINEMA *cinema = instance->cinema = qb_load_cinema_script("data/scripts/story_main/pause.script",
                                                                 instance->resource_scale);
    ASSERT_TRUE(cinema);
    ASSERT_EQ(cinema->break_points, 0);
    ASSERT_GT(cinema->end_tick, 2);
    instance->input_type = QB_INPUT_KEYBOARD;
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_KEY_DOWN;
    event.keyboard.keycode = ALLEGRO_KEY_ENTER;
    event.keyboard.display = r7f_display;
    qb_process_event(&event, instance);
    qb_read_user_input(instance);
    ASSERT_TRUE(instance->user_input.select.held);
    qb_state_logic(QB_STATE_GAME_PAUSED, instance);
    ASSERT_EQ(instance->cinema, cinema);
    EXPECT_LE(cinema->tick, 1) << "at most the state's own tick ran; nothing was skipped";
    event.type = ALLEGRO_EVENT_KEY_UP;
    qb_process_event(&event, instance);
}

TEST_F(CinemaDisplay, EveryShippedScriptLoadsAllItsPictures)
{
    const char *const scripts[] = {"intro", "ending", "pause", "continue", "quit"};
    std::vector<std::string> paths;
    for(const char *name : scripts)
        paths.push_back(std::string("data/scripts/story_main/") + name + ".script");
    for(const char *name : {"intro", "ending", "game_over"})
        paths.push_back(std::string("data/scripts/story_night/") + name + ".script");
    for(const std::string &path : paths)
    {
        SCOPED_TRACE(path);
        QbLogCapture log;
        QB_CINEMA *cinema = qb_load_cinema_script(path.c_str(), instance->resource_scale);
        ASSERT_TRUE(cinema);
        for(int t = 0; t < cinema->end_tick; t++)
            qb_process_cinema(cinema, instance);
        EXPECT_TRUE(qb_cinema_finished(cinema));
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        qb_destroy_cinema(cinema);
    }
}

} // namespace
