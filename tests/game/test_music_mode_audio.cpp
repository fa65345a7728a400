// The music mode on the launcher's PulseAudio null sink with the real music player:
// levels on disk with short tracks of their own play one after another, the end of
// the first track really moves the mode on to the second level, and fast-forward
// plays the last track at eight times its speed until the mode fades to the title.
#include "game/effects.h"
#include "game/music_mode.h"
#include "game/music_queue.h"
#include "game/playlist.h"
#include "game/scoring.h"
#include "r7f/music.h"
#include "r7f/music_internal.h"
#include "support/audio.h"
#include "support/session_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace
{

float playing_speed(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream ? al_get_audio_stream_speed(r7f_stream) : 0.0f;
}

class MusicModeOnSink : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        std::string why;
        ASSERT_TRUE(qb_install_test_audio(&why)) << why;
        r7f_set_music_volume(1.0f);
        instance->music_queue = qb_create_music_queue();
        instance->effects = qb_create_effects_data();
        instance->playlist = qb_create_playlist(3);
        qb_set_music_base_volume(instance->music_queue, 1.0f);
        for(int i = 0; i < 2; i++)
        {
            std::string name = "track" + std::to_string(i) + ".wav";
            qb_write_tone_wav("session/data/levels/" + name, 0.6);
            qb_write_file(root + "/data/levels/level" + std::to_string(i) + ".ini",
                          "[Level Data]\nname = Level " + std::to_string(i) + "\nbg = bg.ini\nmusic = " + name +
                              "\nshapes = 1\nbitmap = shapes.png\n[shape 0]\nx = 0\ny = 0\nw = 100\nh = 50\n");
            qb_add_level_to_playlist(instance->playlist, i);
        }
    }

    void TearDown() override
    {
        _r7f_shut_down_music();
        qb_destroy_playlist(instance->playlist);
        qb_destroy_effects_data(instance->effects);
        qb_destroy_music_queue(instance->music_queue);
        SessionTest::TearDown();
    }

    // runs the program's tick about sixty times a second until the condition holds,
    // for seconds of an idle machine (scaled)
    bool run_until(const std::function<bool()> &condition, double seconds, const std::function<void()> &each = {})
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(qb_test_seconds(seconds));
        while(!condition())
        {
            if(std::chrono::steady_clock::now() > until)
                return false;
            if(each)
                each();
            qb_process_music_queue(instance->music_queue);
            if(instance->state == QB_STATE_MUSIC)
                qb_game_music_logic(instance);
            qb_process_effects(instance->effects);
            instance->tick++;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return true;
    }
};

TEST_F(MusicModeOnSink, TheTracksReallyPlayOneAfterAnother)
{
    instance->playlist_position = 0;
    ASSERT_TRUE(start(QB_MODE_MUSIC, 0, 0));
    ASSERT_EQ(instance->state, QB_STATE_MUSIC);
    EXPECT_TRUE(run_until([this] { return instance->game.music_position > 0.0; }, 20.0))
        << "the first track never played";
    EXPECT_NEAR(instance->game.music_track_length, 0.6, 0.01);
    EXPECT_TRUE(run_until([this] { return instance->playlist_position == 1; }, 20.0))
        << "the end of the first track did not move on";
    ASSERT_NE(instance->level, nullptr);
    EXPECT_STREQ(instance->level->name, "Level 1");

    // select held on fast-forward: the last track plays eight times as fast, then the title
    float fastest = 0.0f;
    bool ended = run_until([this] { return instance->state == QB_STATE_TITLE; }, 40.0, [&] {
        instance->game.music_fast_forward = true;
        instance->user_input.select.held = true;
        fastest = std::max(fastest, playing_speed());
    });
    EXPECT_TRUE(ended) << "the mode did not end after the last track";
    EXPECT_FLOAT_EQ(fastest, 8.0f);
}

} // namespace
