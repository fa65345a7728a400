// The music mode's tick over a fake music stream (state, position, length and the
// speeds asked for) and a fake level loader (levels that load, fail or are still
// loading): the end of a track moving on to the next entry once, fast-forward, the
// fade to the title after the last entry, the scene pause and its resume, an empty
// playlist and entries whose level cannot be loaded.
#include "game/level.h"
#include "game/menu_dialog.h"
#include "game/music_mode.h"
#include "game/music_mode_internal.h"
#include "game/overlays.h"
#include "game/scoring.h"
#include "game/session.h"
#include "r7f/music.h"
#include "support/menu_instance.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

struct FakeStream
{
    int state = R7F_MUSIC_PLAYING;
    double position = 0.0;
    double length = 10.0;
    std::vector<float> speeds;
} stream;

int fake_state(void)
{
    return stream.state;
}

double fake_position(void)
{
    return stream.position;
}

double fake_length(void)
{
    return stream.length;
}

void fake_speed(float speed)
{
    stream.speeds.push_back(speed);
}

std::set<int> failing_levels;   // levels the fake loader cannot load
std::vector<int> loads;         // every level asked for, in order
bool loads_pending = false;     // new levels are still loading their pictures

QB_LEVEL *make_level(int index)
{
    QB_LEVEL *level = static_cast<QB_LEVEL *>(calloc(1, sizeof(QB_LEVEL)));
    char text[32];
    snprintf(text, sizeof(text), "L%02d", index);
    level->name = strdup(text);
    snprintf(text, sizeof(text), "track%02d.ogg", index);
    level->music_path = strdup(text);
    level->artist = strdup("");
    level->music_artist = strdup("");
    level->music_title = strdup("");
    level->level_index = index;
    level->shape_placed = true;
    level->zoom = 1.0f;
    return level;
}

QB_LEVEL *fake_load(int index, int flags, QB_INSTANCE *)
{
    loads.push_back(index);
    EXPECT_EQ(flags, QB_LEVEL_LOAD_ASYNC);
    if(failing_levels.count(index))
        return nullptr;
    QB_LEVEL *level = make_level(index);
    level->shapes_pending = loads_pending;
    return level;
}

class MusicMode : public QbMenuInstance
{
protected:
    QB_MUSIC_MODE_CALLS saved_calls{};

    void SetUp() override
    {
        QbMenuInstance::SetUp();
        saved_calls = qb_music_mode_calls;
        qb_music_mode_calls = {fake_state, fake_position, fake_length, fake_speed, fake_load};
        stream = FakeStream{};
        failing_levels.clear();
        loads.clear();
        loads_pending = false;
        instance->game_particles = qb_create_particle_list(8);
        instance->menu[QB_MENU_MUSIC_OVERLAY] = qb_create_music_overlay_menu(instance);
        instance->menu[QB_MENU_SCENE_PAUSED] = qb_create_scene_paused_menu(instance);
        make_levels({}, 4);
    }

    void TearDown() override
    {
        qb_destroy_level(instance->level);
        qb_destroy_level(instance->next_level);
        qb_destroy_particle_list(instance->game_particles);
        qb_music_mode_calls = saved_calls;
        QbMenuInstance::TearDown();
    }

    // the mode playing entry `position` of a playlist of the given levels, its song
    // playing from the start
    void play(const std::vector<int> &levels, int position, int shown_level)
    {
        qb_destroy_level(instance->level);
        qb_destroy_level(instance->next_level);
        instance->next_level = nullptr;
        qb_clear_playlist(instance->playlist);
        for(int level : levels)
            qb_add_level_to_playlist(instance->playlist, level);
        instance->playlist_position = position;
        instance->game.mode = QB_MODE_MUSIC;
        qb_game_setup_type(instance);
        instance->game.transition_running = false;
        instance->game.transition_timer = 0;
        instance->state = QB_STATE_MUSIC;
        instance->level = make_level(shown_level);
        instance->music_queue->state = QB_MUSIC_QUEUE_PLAYING;
        stream.position = 0.0;
    }

    // one logic tick as the program runs it: the music queue, then the state
    void tick(int n = 1)
    {
        for(int i = 0; i < n && instance->state == QB_STATE_MUSIC; i++)
        {
            qb_process_music_queue(instance->music_queue);
            qb_game_music_logic(instance);
            qb_process_effects(instance->effects);
            instance->tick++;
        }
    }

    // the song plays on to `seconds`, then starts over: one finished track
    void loop_song(double seconds = 9.0)
    {
        stream.position = seconds;
        tick();
        stream.position = 0.5;
        tick();
    }

    // ticks until the next song has started after a change (the old one's fade is over)
    void until_next_song_plays()
    {
        for(int i = 0; i < 400 && instance->music_queue->state != QB_MUSIC_QUEUE_PLAYING; i++)
            tick();
        ASSERT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_PLAYING);
    }

    std::string shown()
    {
        return instance->level && instance->level->name ? instance->level->name : "(none)";
    }
};

TEST_F(MusicMode, AFinishedTrackMovesOnToTheNextEntryWithItsTrack)
{
    play({0, 1, 2, 3}, 0, 0);
    tick();
    EXPECT_EQ(loads, (std::vector<int>{1}));
    stream.position = 4.0;
    tick();
    EXPECT_EQ(instance->playlist_position, 0);

    loop_song();
    EXPECT_EQ(instance->playlist_position, 1);
    EXPECT_EQ(shown(), "L01");
    ASSERT_NE(instance->next_level, nullptr);
    EXPECT_STREQ(instance->next_level->name, "L00"); // the old scenery fades out
    EXPECT_TRUE(instance->game.transition_running);
    EXPECT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_FADING);
    ASSERT_EQ(instance->music_queue->count, 1);
    EXPECT_STREQ(instance->music_queue->paths[0], "track01.ogg");

    // once the scenery has changed the old level goes and the next one loads
    tick(QB_LEVEL_TRANSITION_TICKS + 1);
    EXPECT_FALSE(instance->game.transition_running);
    ASSERT_NE(instance->next_level, nullptr);
    EXPECT_STREQ(instance->next_level->name, "L02");
    EXPECT_EQ(loads, (std::vector<int>{1, 2}));
}

TEST_F(MusicMode, ATrackThatStartsOverCountsOnceWhileTheSceneryCatchesUp)
{
    play({0, 1, 2, 3}, 0, 0);
    instance->level->shape_placed = false; // the level's shapes are not all out yet
    loop_song();
    loop_song();
    EXPECT_EQ(instance->playlist_position, 0);

    instance->level->shape_placed = true;
    stream.position = 1.0;
    tick();
    EXPECT_EQ(instance->playlist_position, 1);

    // the old song starting over while it fades out, and the new stream starting at
    // 0 on the tick the queue starts it, are no further ends
    for(int i = 0; i < 50; i++)
        loop_song(3.0);
    stream.position = 9.0;
    QB_MUSIC_QUEUE *queue = instance->music_queue;
    while(queue->state == QB_MUSIC_QUEUE_FADING && queue->fade_level - queue->fade_speed > 0.0f)
        tick();
    stream.position = 0.05;
    tick();
    ASSERT_EQ(queue->state, QB_MUSIC_QUEUE_PLAYING);
    stream.position = 0.1;
    tick();
    EXPECT_EQ(instance->playlist_position, 1);
}

TEST_F(MusicMode, TheEndOfATrackIsItsLengthOnceTheLengthIsKnown)
{
    struct
    {
        double length, position;
        bool ends;
    } const cases[] = {
        {10.0, 10.0, true}, {10.0, 12.5, true}, {10.0, 9.99, false}, {0.0, 3.0, false}, {0.0, 0.0, false},
    };
    for(const auto &c : cases)
    {
        play({0, 1}, 0, 0);
        stream.length = c.length;
        stream.position = c.position;
        tick();
        EXPECT_EQ(instance->playlist_position == 1, c.ends) << "length " << c.length << " at " << c.position;
    }
}

TEST_F(MusicMode, NothingMovesWhileTheStreamDoesNotPlay)
{
    play({0, 1}, 0, 0);
    stream.position = 6.0;
    tick();
    EXPECT_DOUBLE_EQ(instance->game.music_position, 6.0);
    EXPECT_DOUBLE_EQ(instance->game.music_track_length, 10.0);
    for(int state : {R7F_MUSIC_LOADING, R7F_MUSIC_PAUSED, R7F_MUSIC_STOPPED})
    {
        stream.state = state;
        stream.position = 1.0;
        tick();
        EXPECT_DOUBLE_EQ(instance->game.music_position, 0.0) << state;
        EXPECT_DOUBLE_EQ(instance->game.music_previous_position, 0.0) << state;
        EXPECT_DOUBLE_EQ(instance->game.music_track_length, 0.0) << state;
        EXPECT_EQ(instance->playlist_position, 0) << state;
    }
    EXPECT_TRUE(stream.speeds.size() == 1) << "the speed is set only while the stream plays";
}

TEST_F(MusicMode, TheNextLevelIsTakenOnlyOnceItHasLoaded)
{
    loads_pending = true;
    play({0, 1, 2}, 0, 0);
    loop_song();
    EXPECT_EQ(instance->playlist_position, 0);
    tick(5);
    EXPECT_EQ(instance->playlist_position, 0);
    instance->next_level->shapes_pending = false;
    tick();
    EXPECT_EQ(instance->playlist_position, 1);
    EXPECT_EQ(shown(), "L01");
}

TEST_F(MusicMode, AnEntryThatCannotBeLoadedIsSkipped)
{
    failing_levels = {1};
    play({0, 1, 2, 3}, 0, 0);
    tick(120);
    EXPECT_EQ(loads, (std::vector<int>{1, 2})) << "the broken entry is not asked for again every tick";
    loop_song();
    EXPECT_EQ(instance->playlist_position, 2);
    EXPECT_EQ(shown(), "L02");

    // with every later entry broken the track that ends is the last one
    failing_levels = {3};
    tick(QB_LEVEL_TRANSITION_TICKS + 1);
    until_next_song_plays();
    loop_song();
    EXPECT_EQ(instance->playlist_position, 2);
    EXPECT_TRUE(instance->game.music_ending);
}

TEST_F(MusicMode, AnEmptyPlaylistPreloadsNothingAndEndsWithItsTrack)
{
    play({}, 0, 2);
    tick(30);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(instance->next_level, nullptr);
    loop_song();
    EXPECT_TRUE(instance->game.music_ending);
    EXPECT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_FADING);
}

TEST_F(MusicMode, FastForwardRunsEightTimesAsFastUntilSelectIsLetGo)
{
    play({0, 1}, 0, 0);
    tick();
    EXPECT_EQ(stream.speeds.back(), 1.0f);
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 1.0f / 240.0f);

    instance->game.music_fast_forward = true;
    instance->user_input.select.held = true;
    float depth = instance->level->depth;
    tick();
    EXPECT_EQ(stream.speeds.back(), 8.0f);
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(instance->level->depth, depth - 8.0f) << "the scenery takes eight steps";

    // a level change while fast: the cross-fade counts down eight ticks at a time
    loop_song();
    EXPECT_EQ(instance->playlist_position, 1);
    EXPECT_EQ(instance->game.transition_timer, QB_LEVEL_TRANSITION_TICKS - 8);

    // select let go: off from the next tick on
    instance->user_input.select.held = false;
    tick();
    EXPECT_FALSE(instance->game.music_fast_forward);
    depth = instance->level->depth;
    tick();
    EXPECT_EQ(stream.speeds.back(), 1.0f);
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 1.0f / 240.0f);
    EXPECT_FLOAT_EQ(instance->level->depth, depth - 1.0f);
}

TEST_F(MusicMode, AfterTheLastTrackTheScreenFadesToTheTitle)
{
    struct
    {
        bool fast;
        int fewest, most; // ticks from the end of the track to the title
    } const cases[] = {{false, 240, 241}, {true, 30, 31}};
    for(const auto &c : cases)
    {
        play({0, 1, 2}, 2, 2);
        stream.position = 9.0;
        tick();
        instance->game.music_fast_forward = c.fast;
        instance->user_input.select.held = c.fast;
        stream.position = 0.5;
        int ticks = 0;
        while(instance->state == QB_STATE_MUSIC && ticks < 1000)
        {
            tick();
            ticks++;
            if(ticks == 1)
            {
                EXPECT_TRUE(instance->game.music_ending);
                EXPECT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_FADING);
            }
        }
        EXPECT_GE(ticks, c.fewest) << (c.fast ? "fast" : "normal");
        EXPECT_LE(ticks, c.most) << (c.fast ? "fast" : "normal");
        EXPECT_EQ(instance->state, QB_STATE_TITLE);
        EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
        EXPECT_EQ(instance->level, nullptr);
        EXPECT_TRUE(fading(1.0f, 0.0f)) << "the title fades in from black";
        EXPECT_EQ(instance->playlist_position, 2);
        instance->user_input = QB_USER_INPUT{};
    }
}

TEST_F(MusicMode, BackPausesTheSceneAndContinueResumesIt)
{
    play({0, 1}, 0, 0);
    stream.position = 3.0;
    tick();
    instance->user_input.back.pressed = true;
    tick();
    instance->user_input = QB_USER_INPUT{};
    EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);
    EXPECT_EQ(instance->paused_from_state, QB_STATE_MUSIC);
    EXPECT_EQ(instance->current_menu, QB_MENU_SCENE_PAUSED);
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 0.0f);

    choose("CONTINUE", QB_MENU_SCENE_PAUSED);
    EXPECT_EQ(instance->state, QB_STATE_MUSIC);
    EXPECT_GT(instance->music_queue->fade_speed, 0.0f);
    stream.position = 4.0;
    tick();
    EXPECT_DOUBLE_EQ(instance->game.music_position, 4.0);
    EXPECT_EQ(instance->playlist_position, 0);
}

TEST_F(MusicMode, QuitInTheScenePauseFadesToTheTitle)
{
    play({0, 1}, 0, 0);
    instance->user_input.back.pressed = true;
    tick();
    instance->user_input = QB_USER_INPUT{};
    choose("QUIT", QB_MENU_SCENE_PAUSED);
    ASSERT_EQ(instance->state, QB_STATE_MUSIC_QUIT);
    int ticks = 0;
    while(instance->state == QB_STATE_MUSIC_QUIT && ticks < 200)
    {
        qb_process_music_queue(instance->music_queue);
        qb_game_music_quit_logic(instance);
        qb_process_effects(instance->effects);
        ticks++;
    }
    EXPECT_EQ(ticks, 61) << "the screen fade of 60 ticks, then the title";
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_TRUE(fading(1.0f, 0.0f));
}

} // namespace
