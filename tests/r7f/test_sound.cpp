// Sound effects, streamed samples, the sample queue, positional sound and the settings
// files, on the launcher's PulseAudio null sink; and the same calls without any server.
#include "r7f/sound.h"
#include "r7f/sound_internal.h"
#include "r7f/music.h"
#include "support/audio.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

// One row of the settings table: the text of an .ini file and what the reader must make of it. The
// expected values are those after clamping and defaulting, so gain=25 expects 10 and gain=nan
// expects 1.
struct SettingsCase
{
    // Serves as the file stem and as the suffix of the test's name, so it must be unique in the
    // table and hold just letters, digits and underscores, as GoogleTest demands.
    const char *name;
    const char *ini;            // nullptr: no settings file
    float start, end;
    bool disabled;
    float gain;
};

// Outputs start as -1, -1, false, 7 so that "kept the caller's default" shows.
const SettingsCase kSettings[] = {
    {"no_file", nullptr, -1.0f, -1.0f, false, 7.0f},
    {"empty", "", 0.0f, 0.0f, false, 1.0f},
    {"points", "[loop]\nstart=4.5\nend=60\n", 4.5f, 60.0f, false, 1.0f},
    {"reversed", "[loop]\nstart=2\nend=1\n", 2.0f, 1.0f, false, 1.0f},
    {"upper_true", "[loop]\ndisabled=TRUE\n", 0.0f, 0.0f, true, 1.0f},
    {"mixed_true", "[loop]\ndisabled=True\n", 0.0f, 0.0f, true, 1.0f},
    {"lower_true", "[loop]\ndisabled=true\n", 0.0f, 0.0f, true, 1.0f},
    {"yes", "[loop]\ndisabled=yes\n", 0.0f, 0.0f, false, 1.0f},
    {"truthy", "[loop]\ndisabled=truex\n", 0.0f, 0.0f, false, 1.0f},
    {"false", "[loop]\ndisabled=false\n", 0.0f, 0.0f, false, 1.0f},
    {"gain", "[settings]\ngain=2.5\n", 0.0f, 0.0f, false, 2.5f},
    {"gain_high", "[settings]\ngain=25\n", 0.0f, 0.0f, false, 10.0f},
    {"gain_negative", "[settings]\ngain=-3\n", 0.0f, 0.0f, false, 0.0f},
    {"gain_nan", "[settings]\ngain=nan\n", 0.0f, 0.0f, false, 1.0f},
    {"gain_inf", "[settings]\ngain=inf\n", 0.0f, 0.0f, false, 1.0f},
    {"gain_text", "[settings]\ngain=loud\n", 0.0f, 0.0f, false, 0.0f},
    {"gain_trailing", "[settings]\ngain= 3.5dB\n", 0.0f, 0.0f, false, 3.5f},
    {"loop_negative", "[loop]\nstart=-2\nend=nan\n", 0.0f, 0.0f, false, 1.0f},
    {"wrong_section", "[settings]\nstart=1\nend=2\ndisabled=true\n", 0.0f, 0.0f, false, 1.0f},
};

// Carries no state of its own; it exists so that TEST_P can take its rows from kSettings.
class SoundSettings : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(SoundSettings, ReadsTheFileBesideTheSound)
{
    const SettingsCase &c = GetParam();
    // The test writes no .ogg; the path is there for the reader to derive the .ini name from.
    std::string sound = qb_audio_scratch(std::string(c.name) + ".ogg");
    if(c.ini)
        qb_write_text_file(qb_audio_scratch(std::string(c.name) + ".ini"), c.ini);
    // These start values differ from the defaults 0, 0 and 1 that an existing file gives for
    // missing keys. An absent file thus leaves -1, -1 and 7, while an empty one must overwrite
    // them.
    float start = -1.0f, end = -1.0f, gain = 7.0f;
    bool disabled = false;
    _r7f_get_sample_settings(sound.c_str(), &start, &end, &disabled, &gain);
    EXPECT_FLOAT_EQ(start, c.start);
    EXPECT_FLOAT_EQ(end, c.end);
    EXPECT_EQ(disabled, c.disabled);
    EXPECT_FLOAT_EQ(gain, c.gain);
    // every output may be left out
    _r7f_get_sample_settings(sound.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// The generator puts the row's name into the test's name, so a failure reads as ".../gain_high"
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Table, SoundSettings, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<SettingsCase> &info) { return std::string(info.param.name); });

TEST(SoundSettingsPath, ReplacesTheExtensionOfTheLastComponent)
{
    // The extension is looked for after the last slash, so the dot in "v1.0" is no extension and
    // "voice" gains one. With several dots the last one counts: "b.tar.gz" becomes "b.tar.ini".
    const char *cases[][2] = {
        {"data/music/theme.ogg", "data/music/theme.ini"},
        {"data/v1.0/voice", "data/v1.0/voice.ini"},
        {"song", "song.ini"},
        {"a/b.tar.gz", "a/b.tar.ini"},
    };
    for(auto &c : cases)
    {
        char out[256];
        ASSERT_TRUE(_r7f_get_sample_settings_path(c[0], out, sizeof(out))) << c[0];
        EXPECT_STREQ(out, c[1]);
    }
    // "long_name.ini" needs 14 bytes with its terminator, so 8 must be refused rather than cut
    // short. The empty path is refused for want of a name, whatever the room.
    char tiny[8];
    EXPECT_FALSE(_r7f_get_sample_settings_path("long_name.ogg", tiny, sizeof(tiny)));
    EXPECT_FALSE(_r7f_get_sample_settings_path("", tiny, sizeof(tiny)));
}

TEST(SoundSettingsLocale, NumbersUseAPointUnderACommaLocale)
{
    // Under this locale strtod takes a comma as the decimal sign and would stop at the point,
    // reading 4.5 as 4 and 60.25 as 60. The test values have fractions so that such a reading
    // shows.
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 (package locales-all) missing";
    std::string sound = qb_audio_scratch("comma.wav");
    qb_write_text_file(qb_audio_scratch("comma.ini"), "[loop]\nstart=4.5\nend=60.25\n[settings]\ngain=2.5\n");
    float start = 0.0f, end = 0.0f, gain = 0.0f;
    _r7f_get_sample_settings(sound.c_str(), &start, &end, nullptr, &gain);
    // The locale belongs to the whole process, so it goes back to "C" before the checks and before
    // later tests parse or print numbers.
    setlocale(LC_NUMERIC, "C");
    EXPECT_FLOAT_EQ(start, 4.5f);
    EXPECT_FLOAT_EQ(end, 60.25f);
    EXPECT_FLOAT_EQ(gain, 2.5f);
}

// A listener at lx, ly, a source at sx, sy and the expected pan, from -1 for left to 1 for right.
// A source straight above or below is centred, and so is one at the listener, where there is no
// direction to normalise.
struct PanCase
{
    float lx, ly, sx, sy, pan;
};

TEST(SoundPosition, PansBySide)
{
    const PanCase cases[] = {
        {100, 100, 200, 100, 1.0f},     // right
        {100, 100, 0, 100, -1.0f},      // left
        {100, 100, 100, 0, 0.0f},       // above
        {100, 100, 100, 300, 0.0f},     // below
        {144, 96, 144, 96, 0.0f},       // at the listener: centred
        {0, 0, 0, 0, 0.0f},
    };
    for(const PanCase &c : cases)
        EXPECT_NEAR(r7f_get_sound_position(c.lx, c.ly, c.sx, c.sy), c.pan, 1e-6)
            << c.lx << "," << c.ly << " -> " << c.sx << "," << c.sy;
}

TEST(SoundPosition, GainFallsWithDistance)
{
    // The gain is the volume times 1 - distance / reach. The offset 30, 40 lies 50 away, so with a
    // reach of 100 it gives 0.8 * 0.5 = 0.4.
    r7f_set_sound_volume(0.8f);
    EXPECT_FLOAT_EQ(r7f_get_sound_gain(0, 0, 0, 0, 100), 0.8f);
    EXPECT_FLOAT_EQ(r7f_get_sound_gain(0, 0, 30, 40, 100), 0.4f);
    EXPECT_FLOAT_EQ(r7f_get_sound_gain(0, 0, 60, 80, 100), 0.0f);
    // This source is about 100.6 away; without a floor at 0 the formula would turn negative.
    EXPECT_FLOAT_EQ(r7f_get_sound_gain(0, 0, 61, 80, 100), 0.0f);
    // A reach of 0 or less is silent even at the listener, where the distance is 0 as well.
    EXPECT_FLOAT_EQ(r7f_get_sound_gain(5, 5, 5, 5, 0), 0.0f);
    EXPECT_FLOAT_EQ(r7f_get_sound_gain(5, 5, 5, 5, -1), 0.0f);
    // The volume is global state, so full volume is put back for whatever runs next.
    r7f_set_sound_volume(1.0f);
    EXPECT_FLOAT_EQ(r7f_get_sound_volume(), 1.0f);
}

// ---- on the null sink -------------------------------------------------------

class SoundOnSink : public ::testing::Test
{
protected:
    // A failed assertion here makes GoogleTest skip the test body, so the tests below can count on
    // a working sink. The volume is reset because some of them change it.
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(qb_install_test_audio(&why)) << why;
        r7f_set_sound_volume(1.0f);
    }

    // Runs after a failed body too, so no queued sample, open stream or playing voice carries over
    // into the next test.
    void TearDown() override
    {
        r7f_clear_sample_queue();
        _r7f_clean_up_sound_data();
        al_stop_samples();
    }
};

TEST_F(SoundOnSink, PlaysSamplesUntilTheVoicesAreBusy)
{
    // Three seconds is long enough that no voice falls free while the loop starts sixteen of them;
    // a short tone could let the seventeenth call succeed.
    ALLEGRO_SAMPLE *sample = al_load_sample(qb_write_tone_wav("long.wav", 3.0).c_str());
    ASSERT_NE(sample, nullptr);
    EXPECT_FALSE(r7f_play_sample(nullptr, 1.0f, 0.0f, 1.0f));
    for(int i = 0; i < 16; i++)
        EXPECT_TRUE(r7f_play_sample(sample, 0.5f, 0.0f, 1.0f)) << i;
    EXPECT_FALSE(r7f_play_sample(sample, 0.5f, 0.0f, 1.0f));
    al_stop_samples();
    // Stopping the samples gives the voices back, so the same call that was just refused now
    // works.
    EXPECT_TRUE(r7f_play_sample(sample, 0.5f, -1.0f, 2.0f));
    al_stop_samples();
    al_destroy_sample(sample);
}

TEST_F(SoundOnSink, StreamsTakeGainPanAndTheirLoop)
{
    std::string once = qb_write_tone_wav("once.wav", 0.2);
    // The loop points are the wrong way round, which the settings reader hands on unchanged; the
    // stream has to treat them as no loop.
    qb_write_text_file(qb_audio_scratch("once.ini"), "[loop]\nstart=2\nend=1\n[settings]\ngain=4\n");
    std::string looped = qb_write_tone_wav("looped.wav", 0.2);
    qb_write_text_file(qb_audio_scratch("looped.ini"), "[loop]\nstart=0\nend=0.1\n");
    std::string plain = qb_write_tone_wav("plain.wav", 0.2);
    r7f_set_sound_volume(0.5f);
    ALLEGRO_AUDIO_STREAM *a = r7f_stream_sample(once.c_str(), 0.5f, -0.25f);
    ALLEGRO_AUDIO_STREAM *b = r7f_stream_sample(looped.c_str(), 1.0f, 0.5f);
    ALLEGRO_AUDIO_STREAM *c = r7f_stream_sample(plain.c_str(), 1.0f, 0.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // Three factors multiply: the global volume 0.5, the call's gain 0.5 and the file's gain 4,
    // giving 1.0. The second stream has no gain in its file, so its factor is 1 and the result
    // 0.5.
    EXPECT_FLOAT_EQ(al_get_audio_stream_gain(a), 0.5f * 0.5f * 4.0f);
    EXPECT_FLOAT_EQ(al_get_audio_stream_pan(a), -0.25f);
    EXPECT_FLOAT_EQ(al_get_audio_stream_gain(b), 0.5f);
    EXPECT_TRUE(al_get_audio_stream_attached(a));
    // reversed loop points and no loop points both play once; a real loop goes on
    EXPECT_TRUE(qb_wait_until([&] { return !al_get_audio_stream_playing(a) && !al_get_audio_stream_playing(c); }, 15.0));
    // By now the two other streams of the same 0.2 second length have run out, so a stream still
    // playing must have gone back to its loop start.
    EXPECT_TRUE(al_get_audio_stream_playing(b));
}

TEST_F(SoundOnSink, TheRingReplacesTheOldestStream)
{
    std::string tone = qb_write_tone_wav("ring.wav", 0.1);
    // One more than the ring holds: the last start comes round to slot 0 and displaces streams[0],
    // which must not be used afterwards.
    ALLEGRO_AUDIO_STREAM *streams[R7F_MAX_SAMPLE_STREAMS + 1];
    for(int i = 0; i <= R7F_MAX_SAMPLE_STREAMS; i++)
    {
        streams[i] = r7f_stream_sample(tone.c_str(), 1.0f, 0.0f);
        ASSERT_NE(streams[i], nullptr) << i;
    }
    EXPECT_EQ(_r7f_sample_stream[0], streams[R7F_MAX_SAMPLE_STREAMS]);
    EXPECT_EQ(_r7f_sample_stream[R7F_MAX_SAMPLE_STREAMS - 1], streams[R7F_MAX_SAMPLE_STREAMS - 1]);
    // The index names the slot the next stream will take, so after wrapping through slot 0 it
    // stands at 1.
    EXPECT_EQ(_r7f_sample_stream_slot, 1);
    // a file that cannot be opened still frees its slot, and the ring stays there
    EXPECT_EQ(r7f_stream_sample(qb_audio_scratch("missing.wav").c_str(), 1.0f, 0.0f), nullptr);
    // The old stream was dropped before the open failed. Since the index did not move, the next
    // successful start fills this gap.
    EXPECT_EQ(_r7f_sample_stream[1], nullptr);
    EXPECT_EQ(_r7f_sample_stream_slot, 1);
    EXPECT_EQ(r7f_stream_sample(nullptr, 1.0f, 0.0f), nullptr);
    _r7f_clean_up_sound_data();
    for(ALLEGRO_AUDIO_STREAM *stream : _r7f_sample_stream)
        EXPECT_EQ(stream, nullptr);
}

TEST_F(SoundOnSink, TheQueuePlaysSamplesInOrder)
{
    ALLEGRO_SAMPLE *first = al_load_sample(qb_write_tone_wav("q1.wav", 0.05).c_str());
    // told apart by their lengths
    ALLEGRO_SAMPLE *second = al_load_sample(qb_write_tone_wav("q2.wav", 0.08).c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(r7f_queue_sample(nullptr));
    EXPECT_EQ(r7f_queued_samples, 0);
    EXPECT_TRUE(r7f_queue_sample(first));
    EXPECT_TRUE(r7f_queue_sample(second));
    // Queueing by itself starts nothing; a poll has to move the front sample into the playing
    // instance.
    EXPECT_EQ(r7f_get_queue_sample(), nullptr);

    r7f_poll_sound_queue();
    ASSERT_NE(r7f_queue_sample_instance, nullptr);
    EXPECT_EQ(al_get_sample_instance_length(r7f_queue_sample_instance), al_get_sample_length(first));
    // The poll took the front entry, moved the rest down by one and cleared the place left at the
    // end, so the count went from 2 to 1.
    EXPECT_EQ(r7f_queued_samples, 1);
    EXPECT_EQ(r7f_sample_queue[0], second);
    EXPECT_EQ(r7f_sample_queue[1], nullptr);
    ALLEGRO_SAMPLE_INSTANCE *playing = r7f_queue_sample_instance;
    r7f_poll_sound_queue();     // still playing: nothing moves
    EXPECT_EQ(r7f_queue_sample_instance, playing);
    EXPECT_EQ(r7f_queued_samples, 1);

    // The wait has to poll by itself, because the queue moves on just when polled. It ends on the
    // poll that takes the second sample off the queue, so the instance read next belongs to that
    // sample.
    ASSERT_TRUE(qb_wait_until([] { r7f_poll_sound_queue(); return r7f_queued_samples == 0; }, 15.0));
    EXPECT_EQ(al_get_sample_instance_length(r7f_queue_sample_instance), al_get_sample_length(second));
    // One more poll after the last sample ends finds nothing waiting and drops the instance.
    ASSERT_TRUE(qb_wait_until([] { r7f_poll_sound_queue(); return !r7f_queue_sample_instance; }, 15.0));

    for(int i = 0; i < R7F_MAX_QUEUED_SAMPLES; i++)
        EXPECT_TRUE(r7f_queue_sample(first));
    // The refused sample must not overwrite an entry: the last place still holds the first sample.
    EXPECT_FALSE(r7f_queue_sample(second));
    EXPECT_EQ(r7f_queued_samples, R7F_MAX_QUEUED_SAMPLES);
    EXPECT_EQ(r7f_sample_queue[R7F_MAX_QUEUED_SAMPLES - 1], first);
    // Gets one sample playing while others wait, so that the clear has to drop the instance as
    // well as the entries.
    r7f_poll_sound_queue();
    r7f_clear_sample_queue();
    EXPECT_EQ(r7f_queued_samples, 0);
    EXPECT_EQ(r7f_queue_sample_instance, nullptr);
    EXPECT_EQ(r7f_sample_queue[0], nullptr);
    // The queue holds plain pointers to the samples, so they are destroyed after it has been
    // emptied.
    al_destroy_sample(first);
    al_destroy_sample(second);
}

// ---- without any audio server ----------------------------------------------

// Start-up asks for sound, finds no server, and every sound call is then a no-op.
void _run_sound_without_server(void)
{
    // Must come before start-up, which is where the sound facility looks for a server.
    qb_remove_audio_server();
    qb_child_check(r7f_initialize("Sound", 854, 480, 60.0, nullptr, nullptr, R7F_INIT_SOUND | R7F_INIT_NO_DISPLAY, nullptr),
                   "start-up");
    // Start-up itself succeeds; the missing facility shows in the cleared flag.
    qb_child_check(!(r7f_flags & R7F_INIT_SOUND), "no sound facility");
    std::string tone = qb_write_tone_wav("silent.wav", 0.1);
    ALLEGRO_SAMPLE *sample = al_load_sample(tone.c_str());
    qb_child_check(sample != nullptr, "samples still load");
    qb_child_check(!r7f_play_sample(sample, 1.0f, 0.0f, 1.0f), "play is refused");
    qb_child_check(r7f_stream_sample(tone.c_str(), 1.0f, 0.0f) == nullptr, "streaming is refused");
    qb_child_check(_r7f_sample_stream_slot == 0, "the ring stays");
    qb_child_check(!r7f_queue_sample(sample), "queueing is refused");
    // These calls return nothing to check, so getting past them without a crash is the test.
    r7f_poll_sound_queue();
    r7f_clear_sample_queue();
    r7f_set_sound_volume(0.5f);
    _r7f_clean_up_sound_data();
    r7f_finish();
    al_destroy_sample(sample);
}

// The server is removed in a child process, so the other tests keep their sink. GoogleTest runs
// suites whose names end in DeathTest ahead of the others.
TEST(SoundWithoutServerDeathTest, EveryCallIsAHarmlessNoOp)
{
    QB_EXPECT_CHILD_SUCCEEDS(_run_sound_without_server);
}

}  // namespace
