// The main loop leaves a picture that is already on screen alone: a frame whose
// picture key equals the shown one is neither drawn nor flipped, and anything that
// may have changed the window makes the next frames real again.
#include "r7f/core.h"
#include "r7f/core_internal.h"
#include "r7f/view.h"

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <functional>
#include <string>

namespace
{

int render_calls = 0;
bool key_given = true;
uint64_t picture_key = 1;

void counting_render(void *)
{
    render_calls++;
}

bool test_key(void *, uint64_t *key)
{
    *key = picture_key;
    return key_given;
}

ALLEGRO_EVENT display_event(unsigned int type)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.display.source = r7f_display;
    return event;
}

class PictureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(al_init());
        r7f_display = al_create_display(64, 48);
        ASSERT_NE(r7f_display, nullptr);
        r7f_queue = al_create_event_queue();
    }

    static void TearDownTestSuite()
    {
        al_destroy_event_queue(r7f_queue);
        r7f_queue = nullptr;
        al_destroy_display(r7f_display);
        r7f_display = nullptr;
    }

    void SetUp() override
    {
        r7f_render_proc = counting_render;
        r7f_logic_proc = nullptr;
        r7f_event_handler_proc = nullptr;
        r7f_current_view = nullptr;
        r7f_halted = 0;
        r7f_flags = 0;
        key_given = true;
        picture_key = 1;
        r7f_set_picture_key_proc(test_key);
        render_calls = 0;
        flips_before = _r7f_frames_flipped;
    }

    void TearDown() override
    {
        r7f_set_picture_key_proc(nullptr);
        if(view)
            r7f_destroy_view(view);
        r7f_current_view = nullptr;
    }

    // Shows frames until the ones forced after the last invalidation are over.
    void settle()
    {
        for(int i = 0; i < R7F_FRAMES_AFTER_INVALIDATION + 1; i++)
            r7f_render(true);
        render_calls = 0;
        flips_before = _r7f_frames_flipped;
    }

    // One pass of the loop with a frame due, as after a logic tick.
    void loop_pass(unsigned int event_type)
    {
        r7f_need_redraw = true;
        ALLEGRO_EVENT event = display_event(event_type);
        _r7f_run_pass(&event);
    }

    int64_t flips() const
    {
        return _r7f_frames_flipped - flips_before;
    }

    int64_t flips_before = 0;
    R7F_VIEW *view = nullptr;
};

const unsigned int NOTHING = ALLEGRO_GET_EVENT_TYPE('N', 'O', 'N', 'E');

struct SkipCase
{
    const char *name;
    std::function<void(R7F_VIEW **view)> change; // what happens after the picture settled
    unsigned int event_type;                     // the event the loop pass handles
    bool drawn;
    bool in_view = false;                        // the picture settles inside a view
};

const SkipCase SKIP_CASES[] = {
    {"same_key_is_left_alone", [](R7F_VIEW **) {}, NOTHING, false},
    {"changed_key_draws", [](R7F_VIEW **) { picture_key = 2; }, NOTHING, true},
    {"no_key_draws", [](R7F_VIEW **) { key_given = false; }, NOTHING, true},
    {"hook_removed_draws", [](R7F_VIEW **) { r7f_picture_key_proc = nullptr; }, NOTHING, true},
    {"expose_draws", [](R7F_VIEW **) {}, ALLEGRO_EVENT_DISPLAY_EXPOSE, true},
    {"switch_in_draws", [](R7F_VIEW **) {}, ALLEGRO_EVENT_DISPLAY_SWITCH_IN, true},
    {"invalidation_draws", [](R7F_VIEW **) { r7f_invalidate_picture(); }, NOTHING, true},
    {"frame_without_flip_draws_the_next", [](R7F_VIEW **) { r7f_render(false); }, NOTHING, true},
    {"view_change_draws",
     [](R7F_VIEW **view) {
         *view = r7f_create_view(0, 0, 64, 48, 32, 24, 0);
         r7f_current_view = *view;
     },
     NOTHING, true},
    {"moved_view_draws",
     [](R7F_VIEW **) {
         ALLEGRO_TRANSFORM shifted;
         al_identity_transform(&shifted);
         al_translate_transform(&shifted, 1.0f, 0.0f);
         ASSERT_NE(r7f_current_view, nullptr);
         r7f_current_view->transform = shifted;
     },
     NOTHING, true, true},
    {"discarded_events_draw",
     [](R7F_VIEW **) {
         ALLEGRO_EVENT_SOURCE source;
         al_init_user_event_source(&source);
         al_register_event_source(r7f_queue, &source);
         ALLEGRO_EVENT event = {};
         event.user.type = NOTHING;
         al_emit_user_event(&source, &event, nullptr);
         r7f_process_events(true);
         al_destroy_user_event_source(&source);
     },
     NOTHING, true},
    {"black_clear_option_draws", [](R7F_VIEW **) { r7f_option[0] = r7f_option[0] == 1 ? 0 : 1; }, NOTHING, true},
};

class PictureSkipTest : public PictureTest, public ::testing::WithParamInterface<SkipCase>
{
};

} // namespace

TEST_P(PictureSkipTest, DrawsAndFlipsExactlyWhenThePictureMayDiffer)
{
    const SkipCase &c = GetParam();
    if(c.in_view)
    {
        view = r7f_create_view(0, 0, 64, 48, 32, 24, 0);
        r7f_current_view = view;
    }
    int32_t option = r7f_option[0];
    settle();
    c.change(&view);
    int calls_in_change = render_calls;
    int64_t flips_in_change = flips();
    loop_pass(c.event_type);
    r7f_option[0] = option;
    EXPECT_EQ(render_calls - calls_in_change, c.drawn ? 1 : 0);
    EXPECT_EQ(flips() - flips_in_change, c.drawn ? 1 : 0);
    EXPECT_FALSE(r7f_need_redraw);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureSkipTest, ::testing::ValuesIn(SKIP_CASES),
                         [](const ::testing::TestParamInfo<SkipCase> &info) { return std::string(info.param.name); });

TEST_F(PictureTest, WithoutAHookEveryTickDrawsAndFlips)
{
    r7f_set_picture_key_proc(nullptr);
    settle();
    for(int i = 0; i < 5; i++)
        loop_pass(NOTHING);
    EXPECT_EQ(render_calls, 5);
    EXPECT_EQ(flips(), 5);
}

TEST_F(PictureTest, FirstFrameAndTheFramesAfterAnInvalidationAreReal)
{
    r7f_invalidate_picture();
    _r7f_shown_picture = {};
    for(int i = 0; i < R7F_FRAMES_AFTER_INVALIDATION + 3; i++)
        loop_pass(NOTHING);
    EXPECT_EQ(render_calls, R7F_FRAMES_AFTER_INVALIDATION);
}

TEST_F(PictureTest, KeyGoingBackToAnOlderValueDrawsAgain)
{
    settle();
    for(uint64_t key : {2u, 1u, 1u, 2u})
    {
        picture_key = key;
        loop_pass(NOTHING);
    }
    EXPECT_EQ(render_calls, 3);
    EXPECT_EQ(flips(), 3);
}

TEST_F(PictureTest, OnlyDisplayEventsThatLoseOrChangeTheWindowInvalidate)
{
    for(unsigned int type : {ALLEGRO_EVENT_DISPLAY_EXPOSE, ALLEGRO_EVENT_DISPLAY_RESIZE, ALLEGRO_EVENT_DISPLAY_SWITCH_IN,
                             ALLEGRO_EVENT_DISPLAY_FOUND, ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING,
                             ALLEGRO_EVENT_DISPLAY_ORIENTATION})
    {
        ALLEGRO_EVENT event = display_event(type);
        EXPECT_TRUE(_r7f_event_invalidates_picture(&event)) << type;
    }
    for(unsigned int type : {ALLEGRO_EVENT_TIMER, ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_EVENT_MOUSE_AXES,
                             ALLEGRO_EVENT_DISPLAY_SWITCH_OUT})
    {
        ALLEGRO_EVENT event = display_event(type);
        EXPECT_FALSE(_r7f_event_invalidates_picture(&event)) << type;
    }
}

TEST_F(PictureTest, HaltedDisplayDrawsNothing)
{
    settle();
    picture_key = 5;
    r7f_halted = 2;
    r7f_render(true);
    r7f_halted = 0;
    EXPECT_EQ(render_calls, 0);
    r7f_render(true);
    EXPECT_EQ(render_calls, 1);
}
