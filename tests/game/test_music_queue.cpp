// The music queue: queueing, the fades tick by tick and the volumes they set, checked
// through the queue's own fields and the music player's volumes with sound off (every
// start then fails, which the queue treats like a started song); and on the launcher's
// PulseAudio null sink that a queued song really starts at the base volume.
#include "game/music_queue.h"
#include "r7f/music.h"
#include "r7f/music_internal.h"
#include "support/audio.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Gives QueuePtr ownership of a queue: it goes back through qb_destroy_music_queue even when a
// failed ASSERT leaves the test early. unique_ptr skips the deleter while it holds null.
struct QueueDeleter
{
    void operator()(QB_MUSIC_QUEUE *queue) const
    {
        qb_destroy_music_queue(queue);
    }
};
typedef std::unique_ptr<QB_MUSIC_QUEUE, QueueDeleter> QueuePtr;

// Each test gets a fresh fixture and with it a queue of its own, but the player's flags and volume
// are globals that outlive a test, so SetUp puts both into a known state before it creates the
// queue.
class MusicQueue : public ::testing::Test
{
protected:
    QueuePtr queue;

    void SetUp() override
    {
        r7f_flags &= ~R7F_INIT_SOUND;
        r7f_set_music_volume(1.0f);
        queue.reset(qb_create_music_queue());
        // A fatal failure here keeps the test body from running, so the bodies can read the
        // queue's fields without checking the pointer.
        ASSERT_NE(queue, nullptr);
    }

    // Queues a song and lets the queue start it on the next tick.
    void start_song(const char *path)
    {
        // The queue must be idle on entry: while a song plays, a tick leaves the new path waiting.
        // An ASSERT that fails in this helper returns only from the helper, not from the calling
        // test.
        ASSERT_EQ(qb_queue_music(queue.get(), path), 1);
        qb_process_music_queue(queue.get());
        ASSERT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_PLAYING);
    }

    // Ticks until the fade is over; the number of ticks it took, or -1 after limit.
    int ticks_until_fade_ends(int limit)
    {
        // Counting from 1 makes the result the number of process calls, including the one that
        // ended the fade.
        for(int tick = 1; tick <= limit; tick++)
        {
            qb_process_music_queue(queue.get());
            if(qb_get_music_queue_state(queue.get()) != QB_MUSIC_QUEUE_FADING)
                return tick;
            // Compared only while the fade still runs, because the tick that ends it may already
            // have started the next song at the full base volume. EXPECT is needed since ASSERT
            // cannot be used in a function that returns a value.
            EXPECT_FLOAT_EQ(r7f_get_music_volume(), queue->base_volume * queue->fade_level) << "tick " << tick;
        }
        return -1;
    }
};

TEST_F(MusicQueue, ANewQueueIsIdleAtFullLevelWithTheDefaultSpeed)
{
    EXPECT_EQ(queue->count, 0);
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_IDLE);
    EXPECT_FLOAT_EQ(queue->fade_level, 1.0f);
    // The level lost per tick, so a default fade from 1 to 0 takes about 240 ticks.
    EXPECT_FLOAT_EQ(queue->fade_speed, 1.0f / 240.0f);
    // The base volume stays 0 until it is set, and every faded volume is a multiple of it. Tests
    // that look at volumes therefore set it first.
    EXPECT_FLOAT_EQ(queue->base_volume, 0.0f);
}

TEST_F(MusicQueue, EightSongsAreQueuedAndANinthIsRefused)
{
    // No tick runs between these calls, so no song leaves the queue and each path stays in the
    // slot of its number.
    for(int i = 0; i < QB_MUSIC_QUEUE_SIZE; i++)
        EXPECT_EQ(qb_queue_music(queue.get(), ("song" + std::to_string(i) + ".ogg").c_str()), 1);
    EXPECT_EQ(qb_queue_music(queue.get(), "ninth.ogg"), 0);
    EXPECT_EQ(queue->count, QB_MUSIC_QUEUE_SIZE);
    // Read again after the refused call, to show that it overwrote none of the waiting paths.
    for(int i = 0; i < QB_MUSIC_QUEUE_SIZE; i++)
        EXPECT_STREQ(queue->paths[i], ("song" + std::to_string(i) + ".ogg").c_str());
}

// A song's path is never cut: one that fits a slot exactly is queued whole, one more
// character is refused and nothing is queued.
TEST_F(MusicQueue, APathThatFitsIsQueuedWholeAndALongerOneIsRefused)
{
    // One character less than the slot leaves room for the terminating null.
    std::string fits(QB_MUSIC_QUEUE_PATH_SIZE - 1, 'm');
    EXPECT_EQ(qb_queue_music(queue.get(), fits.c_str()), 1);
    EXPECT_EQ(std::string(queue->paths[0]), fits);
    std::string longer(QB_MUSIC_QUEUE_PATH_SIZE, 'm');
    EXPECT_EQ(qb_queue_music(queue.get(), longer.c_str()), 0);
    EXPECT_EQ(queue->count, 1);
}

TEST_F(MusicQueue, AnIdleQueueStartsTheFirstSongOnTheNextTickAtTheBaseVolume)
{
    qb_set_music_base_volume(queue.get(), 0.7f);
    qb_queue_music(queue.get(), "a.ogg");
    qb_queue_music(queue.get(), "b.ogg");
    qb_queue_music(queue.get(), "c.ogg");
    qb_process_music_queue(queue.get());
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_PLAYING);
    EXPECT_FLOAT_EQ(r7f_new_music_volume, 0.7f);
    ASSERT_EQ(queue->count, 2);
    // Starting a song takes its path out of the front and moves the others up one place: b goes
    // from slot 1 to 0, c from slot 2 to 1.
    EXPECT_STREQ(queue->paths[0], "b.ogg");
    EXPECT_STREQ(queue->paths[1], "c.ogg");
    EXPECT_STREQ(queue->paths[2], "");

    // playing: the rest waits until the song is asked to finish
    for(int i = 0; i < 100; i++)
        qb_process_music_queue(queue.get());
    EXPECT_EQ(queue->count, 2);
}

// A fade of a playing song, tick by tick: the volume follows base x level, and the
// fade takes its length in ticks or one more (float steps).
TEST_F(MusicQueue, AFinishedSongFadesOverItsTicks)
{
    // The rate is the level lost per tick. 0.5 goes 1, 0.5, 0 in two ticks, and 2.0 passes zero on
    // the first. Zero and negative rates select the default of 1/240. With nothing queued the fade
    // ends in the idle state instead of a new song.
    struct
    {
        float rate;
        bool queued;
        int ticks;
        int state_after;
    } cases[] = {
        {0.0f, true, 240, QB_MUSIC_QUEUE_PLAYING},
        {-1.0f, true, 240, QB_MUSIC_QUEUE_PLAYING},
        {1.0f / 60.0f, true, 60, QB_MUSIC_QUEUE_PLAYING},
        {0.5f, true, 2, QB_MUSIC_QUEUE_PLAYING},
        {2.0f, true, 1, QB_MUSIC_QUEUE_PLAYING},
        {1.0f / 60.0f, false, 60, QB_MUSIC_QUEUE_IDLE},
        {0.0f, false, 240, QB_MUSIC_QUEUE_IDLE},
    };
    for(const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << (c.queued ? " queued" : " alone"));
        // The case before may have left a song playing. Without this, start_song's tick would not
        // start old.ogg and its path would remain in the queue.
        qb_clear_music_queue(queue.get());
        qb_set_music_base_volume(queue.get(), 0.8f);
        start_song("old.ogg");
        if(c.queued)
            qb_queue_music(queue.get(), "new.ogg");
        qb_finish_current_song(queue.get(), c.rate);
        EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_FADING);
        // Finishing only begins the fade; the level first drops on the next process call.
        EXPECT_FLOAT_EQ(queue->fade_level, 1.0f);

        int ticks = ticks_until_fade_ends(1000);
        // Repeated subtraction of a step such as 1/60 can leave a tiny positive rest, which costs
        // one more tick.
        EXPECT_TRUE(ticks == c.ticks || ticks == c.ticks + 1) << ticks << " ticks";
        EXPECT_EQ(qb_get_music_queue_state(queue.get()), c.state_after);
        EXPECT_EQ(queue->count, 0);
        if(c.queued)
        {
            // The new song starts at the base volume, not at the faded level of the old one.
            EXPECT_FLOAT_EQ(r7f_new_music_volume, 0.8f);
        }
    }
}

TEST_F(MusicQueue, FinishingAnIdleQueueDoesNothing)
{
    qb_finish_current_song(queue.get(), 0.0f);
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_IDLE);
    EXPECT_FLOAT_EQ(queue->fade_speed, 1.0f / 240.0f);
}

// Finishing again during a fade makes the rest of it take a whole fade's time.
TEST_F(MusicQueue, FinishingAgainScalesTheSpeedByWhatIsLeft)
{
    // From the level of 0.25 reached below, 0.75/240 per tick needs 80 more ticks and 0.75/60
    // needs 20.
    struct
    {
        float rate;
        float speed;
    } cases[] = {
        {0.0f, 0.75f / 240.0f},
        {1.0f / 60.0f, 0.75f / 60.0f},
    };
    for(const auto &c : cases)
    {
        qb_clear_music_queue(queue.get());
        start_song("old.ogg");
        // One tick at this rate takes the level from 1 to 0.25, which puts the second finish in
        // the middle of a fade.
        qb_finish_current_song(queue.get(), 0.75f);
        qb_process_music_queue(queue.get());
        ASSERT_FLOAT_EQ(queue->fade_level, 0.25f);
        qb_finish_current_song(queue.get(), c.rate);
        EXPECT_FLOAT_EQ(queue->fade_speed, c.speed) << "rate " << c.rate;
        // The second finish changes the speed but leaves the level alone, so the volume does not
        // jump back up.
        EXPECT_FLOAT_EQ(queue->fade_level, 0.25f);
        EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_FADING);
    }
}

// Two finishes before the fade's first step would leave the speed at 0 and the queued
// song waiting for ever; the fade still ends.
TEST_F(MusicQueue, FinishingTwiceInOneTickStillFinishes)
{
    start_song("old.ogg");
    qb_queue_music(queue.get(), "new.ogg");
    qb_finish_current_song(queue.get(), 1.0f / 60.0f);
    qb_finish_current_song(queue.get(), 1.0f / 60.0f);
    EXPECT_GT(queue->fade_speed, 0.0f);
    int ticks = ticks_until_fade_ends(1000);
    // The pair of calls lasts as long as a single finish at 1/60 would.
    EXPECT_TRUE(ticks == 60 || ticks == 61) << ticks << " ticks";
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_PLAYING);
    EXPECT_EQ(queue->count, 0);
}

TEST_F(MusicQueue, ASpeedOfZeroHoldsTheFadeUntilResumed)
{
    // With a base of 1 the volume equals the fade level. At the default base of 0 the held volume
    // would be 0 whatever the fade did.
    qb_set_music_base_volume(queue.get(), 1.0f);
    start_song("old.ogg");
    qb_finish_current_song(queue.get(), 0.0f);
    for(int i = 0; i < 60; i++)
        qb_process_music_queue(queue.get());
    float held = r7f_get_music_volume();
    // Zero means hold here, whereas a zero rate given to qb_finish_current_song means the default
    // speed.
    qb_set_music_fade_speed(queue.get(), 0.0f);
    for(int i = 0; i < 1000; i++)
        qb_process_music_queue(queue.get());
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_FADING);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), held);
    qb_set_music_fade_speed(queue.get(), 1.0f / 240.0f);
    int ticks = ticks_until_fade_ends(1000);
    // The first 60 ticks took 60/240 off the level, so 0.75 is left, which is 180 ticks at 1/240.
    EXPECT_TRUE(ticks == 180 || ticks == 181) << ticks << " ticks";
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_IDLE);
}

TEST_F(MusicQueue, TheBaseVolumeAppliesAtOnceScaledByARunningFade)
{
    qb_set_music_base_volume(queue.get(), 0.9f);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.9f);
    start_song("old.ogg");
    qb_finish_current_song(queue.get(), 0.6f);
    qb_process_music_queue(queue.get());
    ASSERT_FLOAT_EQ(queue->fade_level, 0.4f);
    qb_set_music_base_volume(queue.get(), 0.5f);
    EXPECT_FLOAT_EQ(queue->base_volume, 0.5f);
    // The new base times the level already reached: 0.5 x 0.4 = 0.2.
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.2f);
}

TEST_F(MusicQueue, PlayingAtOnceEmptiesTheQueueAndSetsTheBaseVolume)
{
    qb_set_music_base_volume(queue.get(), 0.3f);
    start_song("old.ogg");
    qb_queue_music(queue.get(), "next.ogg");
    // Moves the player away from the base volume, so the 0.3 read below must have been set again
    // by qb_play_music.
    r7f_set_music_volume(1.0f);
    qb_play_music(queue.get(), "theme.ogg");
    EXPECT_EQ(queue->count, 0);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.3f);
    // sound is off, so the song cannot start
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_IDLE);
}

TEST_F(MusicQueue, ClearingStopsEverything)
{
    start_song("old.ogg");
    qb_queue_music(queue.get(), "next.ogg");
    qb_clear_music_queue(queue.get());
    EXPECT_EQ(queue->count, 0);
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_IDLE);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    // A further tick shows that the cleared path does not come back to start a song.
    qb_process_music_queue(queue.get());
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_IDLE);
}

TEST(MusicQueueNone, EveryCallAcceptsNoQueue)
{
    qb_process_music_queue(nullptr);
    qb_set_music_fade_speed(nullptr, 0.0f);
    qb_finish_current_song(nullptr, 0.0f);
    qb_set_music_base_volume(nullptr, 1.0f);
    qb_clear_music_queue(nullptr);
    qb_play_music(nullptr, "a.ogg");
    qb_destroy_music_queue(nullptr);
    // Without a queue the result is the same 0 as for a full queue or a path that is too long.
    EXPECT_EQ(qb_queue_music(nullptr, "a.ogg"), 0);
    EXPECT_EQ(qb_get_music_queue_state(nullptr), QB_MUSIC_QUEUE_IDLE);
}

// ---- on the null sink ------------------------------------------------------

class MusicQueueOnSink : public ::testing::Test
{
protected:
    QueuePtr queue;

    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(qb_install_test_audio(&why)) << why;
        queue.reset(qb_create_music_queue());
        ASSERT_NE(queue, nullptr);
    }

    // Runs even if SetUp failed, and before the fixture's members are destroyed, so the player
    // shuts down while the queue still exists. Clearing the global flag keeps sound off for tests
    // that follow.
    void TearDown() override
    {
        _r7f_shut_down_music();
        r7f_flags &= ~R7F_INIT_SOUND;
    }

    // The queue reports playing as soon as the call returns, but the player's own state is waited
    // for, up to a limit, before a test relies on it.
    static bool wait_for_playing()
    {
        return qb_wait_until([] { return r7f_get_music_state() == R7F_MUSIC_PLAYING; }, 10.0);
    }
};

TEST_F(MusicQueueOnSink, PlayingAtOnceStartsTheSong)
{
    std::string theme = qb_write_tone_wav("queue_theme.wav", 2.0);
    qb_set_music_base_volume(queue.get(), 0.6f);
    qb_play_music(queue.get(), theme.c_str());
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_PLAYING);
    ASSERT_TRUE(wait_for_playing());
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.6f);

    // A song that cannot be opened must still end the one playing: the player comes to a stop
    // instead of carrying on with the theme.
    qb_play_music(queue.get(), qb_audio_scratch("no_such_song.wav").c_str());
    ASSERT_TRUE(qb_wait_until([] { return r7f_get_music_state() == R7F_MUSIC_STOPPED; }, 10.0));
}

TEST_F(MusicQueueOnSink, AQueuedSongFollowsTheFadeAtTheBaseVolume)
{
    std::string first = qb_write_tone_wav("queue_first.wav", 2.0);
    std::string second = qb_write_tone_wav("queue_second.wav", 2.0);
    qb_set_music_base_volume(queue.get(), 0.5f);
    qb_play_music(queue.get(), first.c_str());
    ASSERT_TRUE(wait_for_playing());

    qb_queue_music(queue.get(), second.c_str());
    // Steps of 0.25 are exact in float, so the fade takes exactly four ticks. After three the
    // level is 0.25 and the volume 0.5 x 0.25 = 0.125, with the first song still current.
    qb_finish_current_song(queue.get(), 0.25f);
    for(int i = 0; i < 3; i++)
        qb_process_music_queue(queue.get());
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.125f);
    EXPECT_STREQ(r7f_music_thread_fn, first.c_str());
    // The fourth tick brings the level to 0 and starts the second song within the same call, with
    // no idle tick between them.
    qb_process_music_queue(queue.get());
    EXPECT_EQ(qb_get_music_queue_state(queue.get()), QB_MUSIC_QUEUE_PLAYING);
    EXPECT_STREQ(r7f_music_thread_fn, second.c_str());
    ASSERT_TRUE(wait_for_playing());
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.5f);
}

}  // namespace
