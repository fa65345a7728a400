// Cut-scene scripts without a display: the reader's timeline (deltas, gaps, generated
// end events, limits), the entity and camera machine, scenes, music and sound calls,
// and skipping. Pictures, music and sounds go through recording fakes.
#include "modules/cinema.h"
#include "modules/cinema_internal.h"
#include "r7f/core.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Runs small cut-scene scripts through the reader and the tick machine and compares the resulting
// state with expected values. A test writes script text to a scratch file, loads it, advances it
// tick by tick, then reads the cinema's fields directly. Music, sound and picture requests land in
// the shared list of calls, and a shared flag stands in for the select button, so both are reset
// before each test. Loading already applies the events of tick 0, so the fakes must be in place
// before it. The system install below runs during static initialisation, ahead of the tests, and
// SetUp checks its result.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr);

/* What the fakes saw, in order: "queue FILE", "finish RATE", "play FILE", "sound FILE PAN", "picture NAME". */
std::vector<std::string> calls;
// The fake host hands this out as the select button's state; tests flip it between calls to make
// presses and releases.
bool select_held = false;

// An opaque non-null handle, needed because host calls are skipped for a null instance. It really
// points at the call list, so nothing reached from these tests may dereference it.
QB_INSTANCE *const instance = reinterpret_cast<QB_INSTANCE *>(&calls);

// Uses %g, which keeps six significant digits, so 1/120 becomes 0.00833333. The expected call
// strings depend on exactly this rounding.
std::string number(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// The entries are matched by position, so their order must follow the struct's members. They
// capture nothing, which lets them convert to plain function pointers. The sound entry leaves its
// first float unrecorded and keeps only the pan.
const QB_CINEMA_HOST fake_host = {
    [](QB_INSTANCE *, const char *path) { calls.push_back(std::string("queue ") + path); },
    [](QB_INSTANCE *, float rate) { calls.push_back("finish " + number(rate)); },
    [](QB_INSTANCE *, const char *path) { calls.push_back(std::string("play ") + path); },
    [](QB_INSTANCE *, const char *path, float, float pan) {
        calls.push_back(std::string("sound ") + path + " " + number(pan));
    },
    [](QB_INSTANCE *) { return select_held; },
};

// The request is recorded before the outcome is decided, so failed loads show up in the list too.
// Any name containing "missing" fails; others get a fresh empty animation.
R7F_ANIMATION *fake_picture(const char *name)
{
    calls.push_back(std::string("picture ") + name);
    return std::string(name).find("missing") == std::string::npos ? r7f_create_animation() : nullptr;
}

// Holds one cinema at a time. Tests may assign the cinema member themselves, and whatever it
// points to at the end is destroyed in TearDown.
class Cinema : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        calls.clear();
        select_held = false;
        // This counter is global and outlasts a cinema, so a press or a block left over from one
        // test would otherwise change how the next one skips.
        _qb_cinema_click_count = 0;
        qb_set_cinema_host(&fake_host);
        _qb_set_cinema_picture_loader(fake_picture);
        dir = qb_scratch_dir() + "/cinema";
        mkdir(dir.c_str(), 0700);
    }

    // The cinema goes first, while the fakes are still installed. The pointer is still null here
    // when a test never loaded a script.
    void TearDown() override
    {
        qb_destroy_cinema(cinema);
        qb_set_cinema_host(nullptr);
        _qb_set_cinema_picture_loader(nullptr);
        r7f_current_view = nullptr;
    }

    // Replaces the previous cinema and reuses the same file, so a loop over cases can call it
    // repeatedly. The fixture keeps ownership of the result, and references obtained from entity()
    // must not be used after the next load.
    QB_CINEMA *load(const std::string &text)
    {
        qb_destroy_cinema(cinema);
        path = dir + "/test.script";
        qb_write_file(path, text);
        cinema = qb_load_cinema_script(path.c_str(), 1.0f);
        return cinema;
    }

    // Ignores the finished result, so it goes on ticking past the end of a script. Starting from a
    // fresh load, run(n) handles ticks 0 to n - 1.
    void run(int ticks)
    {
        for(int i = 0; i < ticks; i++)
            qb_process_cinema(cinema, instance);
    }

    // Does no bounds check; compare the index with cinema->entities first when the count is in
    // doubt.
    const QB_CINEMA_ENTITY &entity(int index)
    {
        return cinema->entity[index];
    }

    std::string dir, path;
    QB_CINEMA *cinema = nullptr;
};

/* An event section: "[event N]" and its keys. */
std::string event(int n, const std::string &keys)
{
    // The number sets the section's place in the script, while the tick key inside is a delta from
    // the sections before it.
    return "[event " + std::to_string(n) + "]\n" + keys + "\n";
}

// Expected events are listed in storage order, not sorted by tick: a generated end event stands
// right after the event that caused it.
struct TimelineCase
{
    const char *name;
    std::string script;
    std::vector<std::vector<int>> events; /* tick, type, break point */
    int end_tick;
};

// Deltas add up across missing section numbers, so 0, 30, 0 gives ticks 0, 30, 30. Types 3, 4 and
// 5 generate ends of type 16, 17 and 6. A duration does not shift later events: a move at 10
// lasting 20 ends at 30, yet the next event with delta 0 is again at 10.
TEST_F(Cinema, ScriptsBecomeTimelines)
{
    // Section 9000 follows the low-numbered ones but is still read, unlike 10000. Its delta of 0
    // puts the end on the tick reached so far, 6 in the case that uses it.
    const std::string end = event(9000, "tick = 0\ntype = 255");
    // In the overflow case the running sum goes 2147483647, 4294967294, 2147483646, 6. The first
    // three lie past the limit and are dropped, including the type 255, so the end tick stays 0
    // and only the event at 6 survives.
    const TimelineCase cases[] = {
        {"deltas and gaps; section 10000 unread",
         event(0, "tick = 0\ntype = 21") + event(5, "tick = 30\ntype = 21") + event(6, "tick = 0\ntype = 21") +
             event(10000, "tick = 5\ntype = 21"),
         {{0, 21, 0}, {30, 21, 0}, {30, 21, 0}},
         0},
        {"tick without type is a clear; no tick, no event",
         event(1, "tick = 4") + event(2, "type = 21") + event(3, "tick = 1\ntype = 255"),
         {{4, 0, 0}, {5, 255, 0}},
         5},
        {"moves, camera moves and fades make their end events",
         event(0, "tick = 10\ntype = 3\ntarget_tick = 20\nbreak_point = True") +
             event(1, "tick = 0\ntype = 4\ntarget_tick = 5") + event(2, "tick = 0\ntype = 5\ntarget_tick = 7"),
         {{10, 3, 1}, {30, 16, 0}, {10, 4, 0}, {15, 17, 0}, {10, 5, 0}, {17, 6, 0}},
         0},
        {"unreadable types make nothing but their ticks count",
         event(0, "tick = 1\ntype = 6") + event(1, "tick = 1\ntype = 16") + event(2, "tick = 1\ntype = 17") +
             event(3, "tick = 1\ntype = 200") + event(4, "tick = 1\ntype = -1") +
             event(5, "tick = 1\ntype = 21\nbreak_point = TRUE") + end,
         {{6, 21, 1}, {6, 255, 0}},
         6},
        {"a sound needs a file; music may have none",
         event(0, "tick = 0\ntype = 20") + event(1, "tick = 0\ntype = 19\ns = 30"),
         {{0, 19, 0}},
         0},
        {"a negative duration ends where it starts",
         event(0, "tick = 8\ntype = 3\ntarget_tick = -50"),
         {{8, 3, 0}, {8, 16, 0}},
         0},
        {"ticks beyond the limit are dropped, even when the deltas would overflow 32 bits",
         event(0, "tick = 2147483647\ntype = 21") + event(1, "tick = 2147483647\ntype = 255") +
             event(2, "tick = -2147483648\ntype = 21") + event(3, "tick = -2147483640\ntype = 21"),
         {{6, 21, 0}},
         0},
        {"a duration past the limit ends at the limit",
         event(0, "tick = 100\ntype = 5\ntarget_tick = 2147483647"),
         {{100, 5, 0}, {QB_CINEMA_MAX_TICK, 6, 0}},
         0},
    };
    for(const TimelineCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.script));
        std::vector<std::vector<int>> got;
        // Counted again from the stored flags, to check that the cinema's own total agrees with
        // its events.
        int break_points = 0;
        for(int i = 0; i < cinema->events; i++)
        {
            got.push_back({cinema->event[i].tick, cinema->event[i].type, cinema->event[i].break_point});
            break_points += cinema->event[i].break_point;
        }
        EXPECT_EQ(got, c.events);
        EXPECT_EQ(cinema->end_tick, c.end_tick);
        EXPECT_EQ(cinema->break_points, break_points);
    }
}

// Three calls fail but only two lines are logged: a null path returns null silently, while a file
// that is absent or cannot be decoded is reported by name.
TEST_F(Cinema, MissingOrUnreadableScriptsGiveNoneWithTheirFailureLine)
{
    QbLogCapture log;
    EXPECT_EQ(qb_load_cinema_script((dir + "/absent.script").c_str(), 1.0f), nullptr);
    EXPECT_EQ(qb_load_cinema_script(nullptr, 1.0f), nullptr);
    // These four bytes would be the UTF-8 form of U+110000, one past the last Unicode code point,
    // and they make the reader refuse the whole script rather than the one key.
    qb_write_file(dir + "/beyond.script", "[event 0]\ntick = 0\ntype = \xf4\x90\x80\x80\n");
    EXPECT_EQ(qb_load_cinema_script((dir + "/beyond.script").c_str(), 1.0f), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>({"Failed to load " + dir + "/absent.script!",
                                                   "Failed to load " + dir + "/beyond.script!"}));
}

// The last argument is the number returned when the name gives no match. A null name uses it
// without a log line, and matching is case-sensitive, so "B" does not find "b".
TEST_F(Cinema, AnUnknownNameIsReportedAndFallsBack)
{
    ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1\nname = a") + event(1, "tick = 0\ntype = 1\nname = b")));
    // Capturing starts after the load, so the expected list holds just what the lookups print.
    QbLogCapture log;
    EXPECT_EQ(_get_entity_id(cinema, "b", 0), 1);
    EXPECT_EQ(_get_entity_id(cinema, nullptr, 5), 5);
    EXPECT_EQ(_get_entity_id(cinema, "B", 0), 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error: No match for entity name B!"});
}

// Both scripts ask for more than fits, 1100 events and 70 entities. Loading still succeeds and the
// earliest entries are the ones kept, so slot 63 holds e63.
TEST_F(Cinema, CapacitiesRefuseTheRest)
{
    std::string script;
    for(int i = 0; i < 1100; i++)
        script += event(i, "tick = 0\ntype = 21");
    ASSERT_TRUE(load(script));
    EXPECT_EQ(cinema->events, QB_CINEMA_MAX_EVENTS);
    // Adding directly to a full timeline returns 0 and must not write past the array.
    EXPECT_EQ(qb_cinema_add_event(cinema, 0, QB_CINEMA_EVENT_MARK, nullptr, false, 0), 0);

    script.clear();
    for(int i = 0; i < 70; i++)
        script += event(i, "tick = 0\ntype = 1\nname = e" + std::to_string(i));
    ASSERT_TRUE(load(script));
    EXPECT_EQ(cinema->entities, QB_CINEMA_MAX_ENTITIES);
    EXPECT_STREQ(entity(63).name, "e63");
}

// The tick count has to include the call that handles an end event: a move from tick 0 lasting 60
// ends at tick 60, which is the 61st call.
struct EntityCase
{
    const char *name;
    std::string script;
    int ticks;
    int index;
    /* x, y, z, angle, scale, alpha (NAN: not checked) */
    float expected[6];
};

// In the velocity case the move gives x a speed of (110 - 100) / 10 = 1. The later event sets only
// vy and va, so after 4 ticks x is 104, y is 200 + 4 * 2 = 208 and the angle is 4 * 0.5 = 2.
// Entity -1 addresses all entities for a fade (type 5), but a colour event (type 7) with -1
// changes nothing.
TEST_F(Cinema, EntitiesFollowTheirEvents)
{
    const std::string add = event(0, "tick = 0\ntype = 1\nname = guy\nx = 100\ny = 200\nz = 10");
    const std::string two = event(0, "tick = 0\ntype = 1\nname = a") + event(1, "tick = 0\ntype = 1\nname = b");
    const EntityCase cases[] = {
        {"added as written, white, scale 1 for s = 0", add, 1, 0, {100, 200, 10, 0, 1, 1}},
        {"a move of x alone reaches it; the angle turns to a",
         add + event(1, "tick = 0\ntype = 3\nname = guy\nx = 400\na = 1.5\ntarget_tick = 60"),
         61, 0, {400, 200, 10, 1.5f, 1, NAN}},
        {"a move without a turns back to angle 0",
         event(0, "tick = 0\ntype = 1\nname = guy\na = 2") + event(1, "tick = 0\ntype = 3\nname = guy\ntarget_tick = 10"),
         11, 0, {0, 0, 0, 0, NAN, NAN}},
        {"a move of no length jumps at once",
         add + event(1, "tick = 5\ntype = 3\nname = guy\nx = 7\ny = 8\nz = 9\na = 1"),
         6, 0, {7, 8, 9, 1, NAN, NAN}},
        {"velocities: only those given are set",
         add + event(1, "tick = 0\ntype = 3\nname = guy\nx = 110\ny = 200\ntarget_tick = 10") +
             event(2, "tick = 0\ntype = 9\nname = guy\nvy = 2\nva = 0.5"),
         4, 0, {104, 208, 10, 2, NAN, NAN}},
        {"a fade of all entities", two + event(2, "tick = 0\ntype = 5\nentity = -1\nca = 0\ntarget_tick = 10"),
         11, 1, {NAN, NAN, NAN, NAN, NAN, 0}},
        {"a named fade stops at its end",
         two + event(2, "tick = 0\ntype = 5\nname = a\ncr = 1\ncg = 1\ncb = 1\nca = 0.5\ntarget_tick = 10"),
         40, 0, {NAN, NAN, NAN, NAN, NAN, 0.5f}},
        {"a fade of no length sets the colour at once",
         add + event(1, "tick = 0\ntype = 5\nname = guy\nca = 0.25"), 1, 0, {NAN, NAN, NAN, NAN, NAN, 0.25f}},
        {"a colour without ca is transparent", add + event(1, "tick = 0\ntype = 7\nname = guy\ncr = 1"),
         1, 0, {NAN, NAN, NAN, NAN, NAN, 0}},
        {"an unknown name falls back to the entity number",
         two + event(2, "tick = 0\ntype = 3\nname = nobody\nentity = 1\nx = 50"), 1, 1, {50, 0, 0, 0, NAN, NAN}},
        {"removing the first moves the second down", two + event(2, "tick = 0\ntype = 2\nname = a"),
         1, 0, {0, 0, 0, 0, 1, 1}},
        {"an event for no live entity does nothing",
         add + event(1, "tick = 0\ntype = 3\nentity = 5\nx = 999") + event(2, "tick = 0\ntype = 7\nentity = -1"),
         1, 0, {100, 200, 10, 0, 1, 1}},
    };
    for(const EntityCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.script));
        run(c.ticks);
        // Must stop the test here, because entity() would otherwise read a slot that holds no live
        // entity.
        ASSERT_LT(c.index, cinema->entities);
        const QB_CINEMA_ENTITY &e = entity(c.index);
        const float got[6] = {e.x, e.y, e.z, e.angle, e.scale, e.a};
        for(int k = 0; k < 6; k++)
        {
            // NAN marks a field the case leaves open. It needs this explicit test, since a
            // comparison with NAN fails whatever the other value is.
            if(!std::isnan(c.expected[k]))
            {
                EXPECT_NEAR(got[k], c.expected[k], 1e-3f) << "field " << k;
            }
        }
    }
}

// The expected scales follow 1 + z / 854, the display width: z = 854 gives 2. At z = -854 the
// factor reaches 0 and beyond it turns negative, so there the scale falls back to 1. The view has
// to be current before loading, because the position is converted while the entity is added.
TEST_F(Cinema, NegativeScaleShowsNaturalSizeAtAnyDepth)
{
    r7f_virtual_display_width = 854;
    r7f_virtual_display_height = 480;
    R7F_VIEW *view = r7f_create_view(0, 0, 854, 480, 427, 240, 0);
    r7f_current_view = view;
    const struct
    {
        float z, scale;
    } cases[] = {{0.0f, 1.0f}, {854.0f, 2.0f}, {-854.0f, 1.0f}, {-2000.0f, 1.0f}};
    for(const auto &c : cases)
    {
        SCOPED_TRACE(c.z);
        ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1\nx = 100\ny = 50\ns = -1\nz = " + number(c.z))));
        const QB_CINEMA_ENTITY &e = entity(0);
        EXPECT_NEAR(e.scale, c.scale, 1e-4f);
        ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y));
        // In front of the collapse the stored x and y are adjusted for depth, so projecting them
        // at z must give back the 100 and 50 written in the script.
        if(c.z > -854.0f)
        {
            EXPECT_NEAR(r7f_project_x(e.x, c.z), 100.0f, 1e-2f);
            EXPECT_NEAR(r7f_project_y(e.y, c.z), 50.0f, 1e-2f);
        }
        else
        {
            EXPECT_FLOAT_EQ(e.x, 100.0f) << "where the projection collapses nothing moves";
            EXPECT_FLOAT_EQ(e.y, 50.0f);
        }
    }
    // Cleared before the view is destroyed, so that the global never points at freed memory.
    r7f_current_view = nullptr;
    r7f_destroy_view(view);
}

// y grows downwards, so the highest point is the smallest y. A jump of -8 with gravity 0.5 rises
// about 8 * 8 / (2 * 0.5) = 64, to roughly 236, and lasts about 32 ticks. The 75 ticks therefore
// hold two full hops and part of a third.
TEST_F(Cinema, HopsRepeatOnTheStartingLineUntilTheMoveEnds)
{
    ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1\nname = guy\ny = 300") +
                     event(1, "tick = 0\ntype = 3\nname = guy\nx = 200\ny = 300\njump = -8\ngravity = 0.5\n"
                              "target_tick = 75")));
    int landings = 0;
    float highest = 300.0f;
    for(int t = 0; t < 75; t++)
    {
        qb_process_cinema(cinema, instance);
        EXPECT_LE(entity(0).y, 300.0f);
        // A landing is the tick on which y is exactly back on the line and the speed is the full
        // jump speed again, which tells it from a point in mid-flight.
        landings += entity(0).y == 300.0f && entity(0).vy == -8.0f;
        highest = std::min(highest, entity(0).y);
    }
    EXPECT_GE(landings, 2);
    EXPECT_LT(highest, 250.0f);
    // The loop handled ticks 0 to 74; this call reaches tick 75, where the generated end event
    // stops the move. It does so in mid-air, so y stays above the line instead of dropping to 300.
    run(1);
    float stopped = entity(0).y;
    run(30);
    EXPECT_EQ(entity(0).y, stopped);
    EXPECT_LT(stopped, 300.0f);
    EXPECT_NEAR(entity(0).x, 200.0f, 1e-3f);
}

// Loading leaves three entities behind, and the first tick applies the same events again. Without
// clearing them first there would be six.
TEST_F(Cinema, FirstTickRebuildsTheEntitiesOfTickZero)
{
    ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1\nname = a") + event(1, "tick = 0\ntype = 1\nname = b") +
                     event(2, "tick = 0\ntype = 1\nname = c") + event(3, "tick = 100\ntype = 255")));
    EXPECT_EQ(cinema->entities, 3);
    EXPECT_FALSE(qb_process_cinema(cinema, instance));
    EXPECT_EQ(cinema->entities, 3);
    EXPECT_EQ(cinema->tick, 1);
}

// With no type 255 event the end tick stays 0, so the first call already passes it and returns
// true.
TEST_F(Cinema, WithoutEndTheSceneFinishesAfterOneTick)
{
    ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1")));
    EXPECT_TRUE(qb_process_cinema(cinema, instance));
    EXPECT_TRUE(qb_cinema_finished(cinema));
}

// The move runs from tick 0 to 10 and the scene changes at 20. The three runs handle ticks 0 to 9,
// 10 to 14 and 15 to 20, so the last one includes the change.
TEST_F(Cinema, CameraMovesAndScenesResetIt)
{
    ASSERT_TRUE(load("[scene 2]\nbitmap 0 = sky.ini\nbitmap 3 = data/graphics/x.ini\nbitmap 4 = missing.ini\n"
                     "bitmap 5 = ../../outside.ini\n\n" +
                     event(0, "tick = 0\ntype = 1") +
                     event(1, "tick = 0\ntype = 4\nx = 100\ny = -50\nz = 20\ntarget_tick = 10") +
                     event(2, "tick = 20\ntype = 8\nscene = 2") + event(3, "tick = 0\ntype = 1") +
                     event(4, "tick = 5\ntype = 255")));
    QbLogCapture log;
    run(10);
    EXPECT_NEAR(cinema->camera_x, 100.0f, 1e-3f);
    run(5);
    EXPECT_NEAR(cinema->camera_y, -50.0f, 1e-3f);
    EXPECT_EQ(cinema->camera_vx, 0.0f);
    calls.clear();
    run(6);
    EXPECT_EQ(cinema->scene, 2);
    // The scene event has index 3, not 2, because the camera move's generated end event sits
    // between them at index 2. After the change, the one entity left is the one added by the event
    // that follows it.
    EXPECT_EQ(cinema->scan_start, 3);
    EXPECT_EQ(cinema->entities, 1);
    EXPECT_EQ(cinema->camera_x, 0.0f);
    // A bare name is looked up beside the script, a path under data/ is taken as it stands, and
    // the suffix carries the scale passed to the load. The ../../ path is refused before the
    // loader is asked, so it is missing here but has its line in the log.
    const std::vector<std::string> pictures = {"picture " + dir + "/sky.ini#Size 1.0",
                                               "picture data/graphics/x.ini#Size 1.0",
                                               "picture " + dir + "/missing.ini#Size 1.0"};
    EXPECT_EQ(calls, pictures);
    EXPECT_NE(cinema->picture[0], nullptr);
    EXPECT_NE(cinema->picture[3], nullptr);
    EXPECT_EQ(cinema->picture[4], nullptr);
    EXPECT_EQ(cinema->picture[5], nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>({"Failed to load " + dir + "/missing.ini#Size 1.0!",
                                                   "Failed to load ../../outside.ini#Size 1.0!"}));
}

// The caller's string is freed before the first tick, yet both scene events, at ticks 0 and 9,
// must still resolve a.ini against the script's directory. The load() helper would not show this,
// as its path stays alive in the fixture.
TEST_F(Cinema, ScenesKeepTheirOwnCopyOfTheScriptPath)
{
    std::string text = "[scene 1]\nbitmap 0 = a.ini\n\n" + event(0, "tick = 0\ntype = 8\nscene = 1") +
                       event(1, "tick = 9\ntype = 8\nscene = 1") + event(2, "tick = 1\ntype = 255");
    std::string script = dir + "/own.script";
    qb_write_file(script, text);
    std::string *caller = new std::string(script);
    cinema = qb_load_cinema_script(caller->c_str(), 1.0f);
    delete caller;
    ASSERT_TRUE(cinema);
    // Loading applies tick 0 as well, so its requests are dropped. What remains is one picture for
    // the replayed tick 0 and one for tick 9.
    calls.clear();
    run(11);
    EXPECT_EQ(calls, std::vector<std::string>({"picture " + dir + "/a.ini#Size 1.0",
                                               "picture " + dir + "/a.ini#Size 1.0"}));
}

// DIR in the expected calls stands for the scratch directory, which is known only at run time and
// filled in before comparing.
struct MusicCase
{
    const char *name;
    std::string keys;
    std::vector<std::string> calls;
};

// For music, s is a fade length and the host receives its inverse, so 60 gives 0.0166667; without
// s the rate is 0, and a negative s plays at once with no finish call. For a sound the same key is
// the pan.
TEST_F(Cinema, MusicAndSoundGoThroughTheHostOnTheFirstTickOnly)
{
    const MusicCase cases[] = {
        {"queued with a fade", "type = 19\nfilename = song.ogg\ns = 120", {"queue DIR/song.ogg", "finish 0.00833333"}},
        {"queued with the default fade", "type = 19\nfilename = data/music/x.ogg", {"queue data/music/x.ogg", "finish 0"}},
        {"at once", "type = 19\nfilename = song.ogg\ns = -1", {"play DIR/song.ogg"}},
        {"no file: the song just ends", "type = 19\ns = 60", {"finish 0.0166667"}},
        {"a file outside data/ plays nothing", "type = 19\nfilename = ../../../x.ogg\ns = -1", {}},
        {"a sound with its pan", "type = 20\nfilename = boom.wav\ns = -0.5", {"sound DIR/boom.wav -0.5"}},
    };
    for(const MusicCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        calls.clear();
        ASSERT_TRUE(load(event(0, "tick = 0\n" + c.keys) + event(1, "tick = 100\ntype = 255")));
        EXPECT_TRUE(calls.empty()) << "nothing plays while loading";
        // Applies the event with a null instance, which must leave the host alone.
        qb_process_cinema_event(cinema, 0, nullptr);
        EXPECT_TRUE(calls.empty()) << "nothing plays without an instance";
        // The second tick is there to show that the event does not fire again.
        run(2);
        std::vector<std::string> expected;
        for(std::string call : c.calls)
        {
            size_t at = call.find("DIR");
            expected.push_back(at == std::string::npos ? call : call.replace(at, 3, dir));
        }
        EXPECT_EQ(calls, expected);
    }
}

// Break points lie at 120 and 120 + 180 = 300, and the end at 400. A skip handles the break
// point's own tick and stops just after it, hence 121 and 301; with none left it runs to the end.
// The handler has to be called once with select released before another press counts.
TEST_F(Cinema, OnePressSkipsToTheNextBreakPoint)
{
    ASSERT_TRUE(load(event(0, "tick = 120\ntype = 21\nbreak_point = true") +
                     event(1, "tick = 180\ntype = 21\nbreak_point = true") + event(2, "tick = 100\ntype = 255")));
    run(10);
    select_held = true;
    qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, 121);
    for(int i = 0; i < 30; i++)
        qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, 121) << "holding select skips no further";
    select_held = false;
    qb_handle_cinema_skip(cinema, instance);
    select_held = true;
    qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, 301);
    select_held = false;
    qb_handle_cinema_skip(cinema, instance);
    select_held = true;
    qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, 400);
    EXPECT_TRUE(qb_cinema_finished(cinema));
}

// While blocked, a select that is held has no effect however often the handler runs. One call with
// it released lifts the block, and the next press skips past the break point at 50 to tick 51.
TEST_F(Cinema, BlockedSkipWaitsForARelease)
{
    ASSERT_TRUE(load(event(0, "tick = 50\ntype = 21\nbreak_point = true") + event(1, "tick = 50\ntype = 255")));
    qb_block_cinema_skip();
    select_held = true;
    for(int i = 0; i < 20; i++)
        qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, 0);
    select_held = false;
    qb_handle_cinema_skip(cinema, instance);
    select_held = true;
    qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, 51);
}

// Positions, velocities, scales and colours far beyond any scene's are clamped when
// read (colours to 0..1): a long scene of them leaves every entity and the camera
// finite, and the shipped scripts' numbers read as they stand.
TEST_F(Cinema, AbsurdNumbersLeaveEveryEntityFinite)
{
    // A float ends near 3.4e38, so a speed of 3e38 would overflow to infinity on its second step
    // if it were kept as written. Some keys also put nan, inf or huge values where whole numbers
    // belong.
    const std::string script =
        event(0, "tick = nan\ntype = 1\nname = a\nbitmap = 999999999\nx = 1e30\ny = -3e38\nz = 3e38\n"
                 "a = 1e30\ns = 1e30\ncr = 1e30\ncg = -1e30\ncb = nan\nca = inf\netick = 99999999999999") +
        event(1, "tick = 0\ntype = 1\nname = b\nx = 788\ny = -130\nz = 900\ns = -1\ncr = 0.5\nca = 1") +
        event(2, "tick = 1e30\ntype = 9\nname = a\nvx = 3e38\nvy = -3e38\nvz = 1e30\nva = 3e38") +
        event(3, "tick = 0\ntype = 3\nname = b\ntarget_tick = 2\nx = -3e38\ny = 3e38\na = 1e30\njump = -3e38\n"
                 "gravity = 3e38") +
        event(4, "tick = 0\ntype = 5\nentity = -1\ntarget_tick = 1\ncr = 3e38\ncg = -3e38\nca = 1e30") +
        event(5, "tick = 0\ntype = 4\ntarget_tick = 1\nx = 3e38\ny = -3e38\nz = 1e30") +
        event(6, "tick = 0\ntype = 7\nname = b\ncr = 1e30\nca = nan") +
        event(7, "tick = 2\ntype = 9\nname = b\nvx = -3e38\nvz = 3e38") + event(8, "tick = 600\ntype = 255");
    ASSERT_TRUE(load(script));
    // The length is taken from the loaded cinema, since the absurd tick values make the end hard
    // to state as a constant.
    run(cinema->end_tick + 10);
    ASSERT_EQ(cinema->entities, 2);
    for(int i = 0; i < cinema->entities; i++)
    {
        const QB_CINEMA_ENTITY &e = entity(i);
        for(float value : {e.x, e.y, e.z, e.angle, e.scale, e.vx, e.vy, e.vz, e.va, e.ground_y, e.jump, e.gravity, e.r,
                           e.g, e.b, e.a, e.vr, e.vg, e.vb, e.va_color})
            EXPECT_TRUE(std::isfinite(value)) << e.name << " " << value;
    }
    EXPECT_EQ(entity(0).r, 1.0f) << "a colour is read within 0 to 1";
    EXPECT_EQ(entity(0).g, 0.0f);
    for(float value : {cinema->camera_x, cinema->camera_y, cinema->camera_z})
        EXPECT_TRUE(std::isfinite(value)) << value;

    // These values are read straight after loading, before any tick. The events of tick 0 are
    // already applied, including the velocities, but nothing has moved yet, so y is still exactly
    // 520 despite vy = -0.9.
    ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1\nname = c\nx = -110\ny = 520\nz = 900\ns = 90\ncr = 1\ncg = 0\n"
                               "cb = 0.25\nca = 1\na = -0.75") +
                     event(1, "tick = 0\ntype = 9\nname = c\nva = -0.0165\nvy = -0.9")));
    EXPECT_EQ(entity(0).x, -110.0f);
    EXPECT_EQ(entity(0).y, 520.0f);
    EXPECT_EQ(entity(0).z, 900.0f);
    EXPECT_EQ(entity(0).scale, 90.0f);
    EXPECT_EQ(entity(0).angle, -0.75f);
    EXPECT_EQ(entity(0).b, 0.25f);
    EXPECT_EQ(entity(0).va, -0.0165f);
}

// An end exactly on the tick limit is kept, not dropped. The break point at tick 0 makes the
// script skippable, but it has passed after the first tick, so the press runs on to the end.
TEST_F(Cinema, SkippingToAFarEndStopsAtTheTickLimit)
{
    ASSERT_TRUE(load(event(0, "tick = 0\ntype = 1\nbitmap = -1") + event(1, "tick = 0\ntype = 21\nbreak_point = true") +
                     event(2, "tick = " + std::to_string(QB_CINEMA_MAX_TICK) + "\ntype = 255")));
    // Static because the callback is a plain function pointer and its lambda cannot capture a
    // local. It is set to 0 separately so that running the test again in one process starts
    // afresh.
    static int logic_calls;
    logic_calls = 0;
    qb_set_cinema_view_callbacks(cinema, [](QB_INSTANCE *) { logic_calls++; }, nullptr);
    run(1);
    select_held = true;
    qb_handle_cinema_skip(cinema, instance);
    EXPECT_EQ(cinema->tick, QB_CINEMA_MAX_TICK);
    EXPECT_TRUE(qb_cinema_finished(cinema));
    // The one normal tick plus those run inside the skip add up to the limit, which shows that
    // skipping works through the ticks one by one instead of jumping.
    EXPECT_EQ(logic_calls, QB_CINEMA_MAX_TICK) << "the live view advances once a tick";
}

} // namespace
