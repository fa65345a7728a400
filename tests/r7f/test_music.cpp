// The music player: its play-mode decision, and on the launcher's PulseAudio null sink
// real streaming, looping, pause, volumes, the fade and the load workers (driven through
// the framework's file open, made to hold every open until the test lets it through); and the same
// calls without any audio server.
#include "r7f/file_internal.h"
#include "r7f/music.h"
#include "r7f/music_internal.h"
#include "r7f/sound.h"
#include "r7f/sound_internal.h"
#include "support/audio.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// ---- the play-mode decision -------------------------------------------------

struct ModeCase
{
    const char *filename;
    bool disabled;
    float start, end;
    R7F_MUSIC_PLAY_MODE mode;
    // The expected loop range, compared only for R7F_MUSIC_LOOP_POINTS; the zeros in the other
    // rows are not checked.
    double from, to;
};

TEST(MusicPlayMode, DecidesFromSettingsAndName)
{
    const double length = 93.5;
    // Disabled looping wins over everything. Next comes a range whose end lies after its start,
    // even for a tracker module. Without such a range, names ending in .xm, .it, .mod or .s3m loop
    // on their own and others loop over the full length. The last rows show that the match is
    // case-sensitive, needs the dot and must be at the very end of the name.
    const ModeCase cases[] = {
        {"data/music/theme.ogg", false, 4.5f, 60.0f, R7F_MUSIC_LOOP_POINTS, 4.5, 60.0},
        {"data/music/theme.ogg", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"data/music/theme.ogg", false, 0.0f, 0.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"data/music/theme.ogg", false, 2.0f, 1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"data/music/theme.ogg", true, 4.5f, 60.0f, R7F_MUSIC_PLAY_ONCE, 0.0, 0.0},
        {"song.xm", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_OWN, 0.0, 0.0},
        {"song.it", false, 0.0f, 0.0f, R7F_MUSIC_LOOP_OWN, 0.0, 0.0},
        {"song.mod", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_OWN, 0.0, 0.0},
        {"song.s3m", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_OWN, 0.0, 0.0},
        {"song.xm", false, 1.0f, 2.0f, R7F_MUSIC_LOOP_POINTS, 1.0, 2.0},
        {"song.xm", true, -1.0f, -1.0f, R7F_MUSIC_PLAY_ONCE, 0.0, 0.0},
        {"song.XM", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"song.xml", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"song", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"a.xm/c", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
        {"xm", false, -1.0f, -1.0f, R7F_MUSIC_LOOP_POINTS, 0.0, length},
    };
    for(const ModeCase &c : cases)
    {
        // No row expects -5, so a result left unwritten shows up as a mismatch.
        double from = -5.0, to = -5.0;
        EXPECT_EQ(_r7f_music_play_mode(c.filename, c.disabled, c.start, c.end, length, &from, &to), c.mode)
            << c.filename << " " << c.start << ".." << c.end;
        if(c.mode == R7F_MUSIC_LOOP_POINTS)
        {
            EXPECT_DOUBLE_EQ(from, c.from) << c.filename;
            EXPECT_DOUBLE_EQ(to, c.to) << c.filename;
        }
    }
}

// Needs no audio and no fixture. It holds in any test order because the MusicOnSink tear-down also
// leaves the player stopped and without a stream.
TEST(MusicState, ReadsStoppedBeforeAnyRequest)
{
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    EXPECT_EQ(r7f_stream, nullptr);
}

// ---- a file open that holds every open ---------------------------------------

struct Gate
{
    // Guards all the fields below. The one condition variable serves both directions: workers
    // announce that they have arrived, and the test announces that the gate is open.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;
    // Set when a held open gave up waiting. gate_still_closed then returns false, so a call that
    // did wait for a load cannot pass as one that returned at once.
    bool timed_out = false;
};

Gate gate;
// Taken before any test swaps the hook. gated_open forwards to it and the fixture's tear-down puts
// it back.
int (*const real_open)(const char *, int) = _r7f_open_proc;

// Counts itself in, waits for the gate, then does the real open after releasing the lock, so that
// several loads can go on at once when the gate opens.
int gated_open(const char *path, int flags)
{
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.entered++;
        gate.changed.notify_all();
        // The limit keeps a worker from hanging for good if a test never opens the gate. The open
        // then goes ahead and the time-out is recorded.
        if(!gate.changed.wait_for(lock, std::chrono::seconds(30), [] { return gate.open; }))
            gate.timed_out = true;
    }
    return real_open(path, flags);
}

// Every open made by loads requested from now on waits until open_gate.
void close_gate(void)
{
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = false;
        gate.entered = 0;
        gate.timed_out = false;
    }
    _r7f_open_proc = gated_open;
}

// Waits until at least this many opens have arrived since close_gate. Tests call it so that a load
// is known to be inside its open, and not merely requested, before they go on.
bool wait_for_entered(int count)
{
    std::unique_lock<std::mutex> lock(gate.mutex);
    return gate.changed.wait_for(lock, std::chrono::seconds(20), [count] { return gate.entered >= count; });
}

// True while no load has got through: whatever returned so far did not wait for one.
bool gate_still_closed(void)
{
    std::lock_guard<std::mutex> lock(gate.mutex);
    return !gate.open && !gate.timed_out;
}

// Leaves the hook installed: later opens still pass through gated_open but find the gate open and
// go straight on. Opening an already open gate does no harm.
void open_gate(void)
{
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = true;
    gate.changed.notify_all();
}

// ---- on the null sink -------------------------------------------------------

const double kWait = 20.0;

// Takes the music mutex because a load worker may swap r7f_stream at any moment. The pointer
// outlives the lock, so callers only compare it and do not use the stream through it.
ALLEGRO_AUDIO_STREAM *current_stream(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream;
}

// Lookup and query happen under one lock, so the stream cannot be swapped between them. Without a
// stream the result is -1, which no real position equals, so waiting for a position above zero
// keeps waiting.
double stream_position(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream ? al_get_audio_stream_position_secs(r7f_stream) : -1.0;
}

double stream_length(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream ? al_get_audio_stream_length_secs(r7f_stream) : -1.0;
}

float stream_gain(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream ? al_get_audio_stream_gain(r7f_stream) : -1.0f;
}

// False both for a stream that has stopped and for no stream at all. Tests that care about the
// difference check current_stream as well.
bool stream_playing(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream && al_get_audio_stream_playing(r7f_stream);
}

bool wait_for_state(int state)
{
    return qb_wait_until([state] { return r7f_get_music_state() == state; }, kWait);
}

// The mixer starts pulling some time after its first stream is attached.
bool wait_for_position_above(double seconds)
{
    return qb_wait_until([seconds] { return stream_position() > seconds; }, kWait);
}

// Watches a looping track until its position jumps back; reports the range it covered.
struct LoopTrace
{
    bool wrapped = false;
    double highest = 0.0;
    // Starts high so that the first sample after the wrap replaces it. It stays at 1e9 if no wrap
    // was seen, so it means something only together with wrapped.
    double lowest_after_wrap = 1e9;
};

// Samples the position until about twenty readings after the first jump back, or until the time is
// up. The caller has to check wrapped to tell the two apart.
LoopTrace trace_loop(double seconds)
{
    LoopTrace trace;
    double previous = stream_position();
    int samples_after_wrap = 0;
    qb_wait_until(
        [&] {
            double position = stream_position();
            trace.highest = std::max(trace.highest, position);
            // Only a fall of more than 0.05 s counts as a wrap, so small backward steps in the
            // reported position do not. A loop from 0.6 back to 0.2 falls by about 0.4.
            if(position < previous - 0.05)
                trace.wrapped = true;
            if(trace.wrapped)
            {
                trace.lowest_after_wrap = std::min(trace.lowest_after_wrap, position);
                samples_after_wrap++;
            }
            previous = position;
            return samples_after_wrap > 20;
        },
        seconds);
    return trace;
}

// A one-pattern, one-sample tracker module made from nothing.
std::string write_tracker_module(const std::string &name)
{
    // The parts follow each other without gaps: 20 bytes of title, 31 headers of 30, two single
    // bytes, 128 of play order, the 4-byte tag, 1024 of pattern and 1000 of sample, 3108 in all. A
    // part of the wrong size would shift everything after it.
    std::string file(20, '\0');
    file.replace(0, 4, "test");
    const int sample_bytes = 1000;
    for(int i = 0; i < 31; i++)
    {
        std::string header(30, '\0');
        // Lengths are counted in 16-bit words, high byte first: 1000 bytes are 500 words, stored
        // as 0x01 and 0xF4. The other thirty samples are empty.
        int words = i == 0 ? sample_bytes / 2 : 0;
        header[22] = char(words >> 8);
        header[23] = char(words & 0xFF);
        header[25] = char(i == 0 ? 64 : 0);
        header[29] = 1;     // loop length of one word: no loop
        file += header;
    }
    file += char(1);        // song length
    file += char(0);
    file += std::string(128, '\0');
    file += "M.K.";
    std::string pattern(1024, '\0');
    // Period 428 is 0x1AC: its top digit goes into the low half of this byte and 0xAC into the
    // next. The sample number is split as well, with its low digit in the high half of the third
    // byte.
    pattern[0] = char(0x01);    // sample 1, period 428
    pattern[1] = char(428 & 0xFF);
    pattern[2] = char(0x10);
    file += pattern;
    // A square wave, ten bytes at -60 and then ten at 60, so that the module has something audible
    // to play.
    for(int i = 0; i < sample_bytes; i++)
        file += char((i / 10) % 2 ? 60 : -60);
    std::string path = qb_audio_scratch(name);
    qb_write_text_file(path, file);
    return path;
}

// Each test gets the test audio set-up and full volume, and has to end with the player stopped and
// no stream, since the player's state is global and the next test starts from it.
class MusicOnSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(qb_install_test_audio(&why)) << why;
        r7f_set_music_volume(1.0f);
    }

    void TearDown() override
    {
        // The gate opens before the shutdown, because the shutdown waits for load workers and one
        // still held would block it until its time-out. This also covers a test that left early
        // through a failed ASSERT.
        open_gate();
        _r7f_open_proc = real_open;
        _r7f_shut_down_music();
        // A global switch that one test turns on; left set, it would make the tracks of later
        // tests play only once.
        r7f_music_looping_disabled = false;
        EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
        EXPECT_EQ(r7f_stream, nullptr);
    }
};

TEST_F(MusicOnSink, RefusesNamesThatDoNotFit)
{
    // As long as the whole buffer, which leaves no room for the terminating zero. One character
    // less is accepted.
    std::string name(R7F_MUSIC_FILENAME_SIZE, 'a');
    EXPECT_FALSE(r7f_play_music(name.c_str()));
    name.resize(R7F_MUSIC_FILENAME_SIZE - 1);
    EXPECT_TRUE(r7f_play_music(name.c_str()));     // fits; the load then fails
    EXPECT_TRUE(wait_for_state(R7F_MUSIC_STOPPED));
    EXPECT_FALSE(r7f_play_music(nullptr));
}

TEST_F(MusicOnSink, StreamGainIsVolumeTimesTrackGain)
{
    std::string first = qb_write_tone_wav("gain_first.wav", 1.0);
    qb_write_text_file(qb_audio_scratch("gain_first.ini"), "[settings]\ngain=2.5\n");
    std::string second = qb_write_tone_wav("gain_second.wav", 1.0);
    // A gain of 25 is cut to 10, so at volume 0.2 the stream gets 2.0 and not 5.0.
    qb_write_text_file(qb_audio_scratch("gain_second.ini"), "[settings]\ngain=25\n");

    r7f_set_music_volume(0.5f);
    ASSERT_TRUE(r7f_play_music(first.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    // Volume 0.5 times the track's gain of 2.5.
    EXPECT_FLOAT_EQ(stream_gain(), 1.25f);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.5f);

    r7f_set_new_music_volume(0.2f);     // only the next track
    EXPECT_FLOAT_EQ(stream_gain(), 1.25f);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.5f);

    ASSERT_TRUE(r7f_play_music(second.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    EXPECT_FLOAT_EQ(r7f_music_gain, 10.0f);
    EXPECT_FLOAT_EQ(stream_gain(), 2.0f);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.2f);

    // Applies to the playing track at once: 0.1 times the limited gain of 10 is 1.0.
    r7f_set_music_volume(0.1f);
    EXPECT_FLOAT_EQ(stream_gain(), 1.0f);
}

// With loop points the position stays between them; without, it wraps at the end.
TEST_F(MusicOnSink, APlayingTrackWrapsAtItsLoopEnd)
{
    // The first track loops inside its 2 seconds through its ini file. The second has no ini file
    // and so loops over its full half second.
    struct
    {
        const char *name;
        double length;
        const char *ini;
        double loop_start, loop_end;
    } cases[] = {
        {"theme", 2.0, "[loop]\nstart=0.2\nend=0.6\n", 0.2, 0.6},
        {"plain_loop", 0.5, nullptr, 0.0, 0.5},
    };
    for(auto &c : cases)
    {
        std::string track = qb_write_tone_wav(std::string(c.name) + ".wav", c.length);
        if(c.ini)
            qb_write_text_file(qb_audio_scratch(std::string(c.name) + ".ini"), c.ini);
        ASSERT_TRUE(r7f_play_music(track.c_str()));
        ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
        // PLAYING is reported before the mixer has moved the stream, so the trace starts only once
        // the position advances.
        ASSERT_TRUE(wait_for_position_above(0.0));
        LoopTrace trace = trace_loop(kWait);
        EXPECT_TRUE(trace.wrapped) << c.name;
        // The hundredth of a second is slack for the reported position around the loop points.
        EXPECT_LE(trace.highest, c.loop_end + 0.01) << c.name;
        EXPECT_GE(trace.lowest_after_wrap, c.loop_start - 0.01) << c.name;
        EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
        EXPECT_TRUE(stream_playing());
    }
}

TEST_F(MusicOnSink, DisabledLoopingPlaysOnce)
{
    std::string track = qb_write_tone_wav("once.wav", 0.3);
    // The switch wins over the range given beside it, and the upper-case TRUE is understood.
    qb_write_text_file(qb_audio_scratch("once.ini"), "[loop]\ndisabled=TRUE\nstart=0\nend=0.2\n");
    ASSERT_TRUE(r7f_play_music(track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    EXPECT_TRUE(qb_wait_until([] { return !stream_playing(); }, kWait));

    std::string plain = qb_write_tone_wav("once_plain.wav", 0.3);
    r7f_disable_music_looping();
    ASSERT_TRUE(r7f_play_music(plain.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    // stream_playing is also false without a stream, so this makes sure there is one whose end can
    // be waited for.
    ASSERT_NE(current_stream(), nullptr);
    EXPECT_TRUE(qb_wait_until([] { return !stream_playing(); }, kWait));
}

TEST_F(MusicOnSink, PauseHoldsThePosition)
{
    std::string track = qb_write_tone_wav("pause.wav", 3.0);
    ASSERT_TRUE(r7f_play_music(track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    ASSERT_TRUE(wait_for_position_above(0.5));
    r7f_pause_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PAUSED);
    EXPECT_FALSE(stream_playing());
    // Gives the mixer time to finish what it was doing when the pause came; only then is the
    // position taken as the one to hold.
    al_rest(0.2);
    double held = stream_position();
    al_rest(0.5);
    EXPECT_DOUBLE_EQ(stream_position(), held);
    r7f_resume_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    // Compares for a difference and not for a larger value, because the track loops and its
    // position may go back.
    EXPECT_TRUE(qb_wait_until([held] { return stream_position() != held; }, kWait));
}

TEST_F(MusicOnSink, AFailedLoadLeavesNoMusic)
{
    std::string track = qb_write_tone_wav("before_missing.wav", 1.0);
    ASSERT_TRUE(r7f_play_music(track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    // The request itself succeeds, since the file is opened later on a worker. The failure shows
    // only as the state going to STOPPED, and the earlier track is gone too.
    ASSERT_TRUE(r7f_play_music(qb_audio_scratch("missing.ogg").c_str()));
    EXPECT_TRUE(wait_for_state(R7F_MUSIC_STOPPED));
    EXPECT_EQ(current_stream(), nullptr);
    // With no stream there is nothing to pause or resume, and neither call may move the state away
    // from STOPPED.
    r7f_pause_music();
    r7f_resume_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
}

TEST_F(MusicOnSink, TheNewestOfTwoRequestsPlays)
{
    std::string first = qb_write_tone_wav("first.wav", 1.0);
    std::string second = qb_write_tone_wav("second.wav", 0.7);
    ASSERT_TRUE(r7f_play_music(first.c_str()));
    ASSERT_TRUE(r7f_play_music(second.c_str()));
    // The two workers may finish in either order. After the join both are done, and the 0.7 second
    // length shows that the later request won.
    _r7f_join_music_threads();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    EXPECT_NEAR(stream_length(), 0.7, 0.001);
}

TEST_F(MusicOnSink, StopDuringASlowLoadWins)
{
    std::string old_track = qb_write_tone_wav("old.wav", 3.0);
    std::string new_track = qb_write_tone_wav("new.wav", 1.0);
    ASSERT_TRUE(r7f_play_music(old_track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    ALLEGRO_AUDIO_STREAM *old_stream = current_stream();

    close_gate();
    ASSERT_TRUE(r7f_play_music(new_track.c_str()));
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_LOADING);
    ASSERT_TRUE(wait_for_entered(1));
    // the old track plays on while the new one loads
    EXPECT_EQ(current_stream(), old_stream);
    EXPECT_TRUE(stream_playing());

    // Has to return while the worker is still held in its open. It drops the old track at once and
    // makes the pending load void.
    r7f_stop_music();
    EXPECT_TRUE(gate_still_closed());
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    EXPECT_EQ(current_stream(), nullptr);

    open_gate();
    // Now the held worker finishes after the stop. Its track must be thrown away and not
    // installed.
    _r7f_join_music_threads();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    EXPECT_EQ(current_stream(), nullptr);
}

TEST_F(MusicOnSink, TheMainThreadNeverWaitsForALoad)
{
    std::string a = qb_write_tone_wav("wait_a.wav", 1.0);
    std::string b = qb_write_tone_wav("wait_b.wav", 0.9);
    std::string c = qb_write_tone_wav("wait_c.wav", 0.8);
    // Three loads end up held together. Each call before open_gate has to return without waiting
    // for one of them, which the closed gate proves further down.
    close_gate();
    ASSERT_TRUE(r7f_play_music(a.c_str()));
    ASSERT_TRUE(wait_for_entered(1));
    // Sets the volume in force now, while the next call only stores one for the next track. The
    // getter therefore still says 0.7, and 0.6 takes over when a track starts.
    r7f_set_music_volume(0.7f);
    r7f_set_new_music_volume(0.6f);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.7f);
    r7f_pause_music();
    r7f_resume_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_LOADING);
    ASSERT_TRUE(r7f_play_music(b.c_str()));
    ASSERT_TRUE(wait_for_entered(2));
    // Voids both held loads, yet must not affect the request that follows it.
    r7f_stop_music();
    ASSERT_TRUE(r7f_play_music(c.c_str()));
    ASSERT_TRUE(wait_for_entered(3));
    r7f_fade_out_music(1.0f);   // nothing to fade yet
    EXPECT_TRUE(gate_still_closed());
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_LOADING);

    open_gate();
    _r7f_join_music_threads();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    // Only the third track is 0.8 seconds long, so neither of the voided loads was installed.
    EXPECT_NEAR(stream_length(), 0.8, 0.001);
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.6f);
    EXPECT_FLOAT_EQ(stream_gain(), 0.6f);
}

// A pause during a load leaves the new track paused, unless a resume followed it.
TEST_F(MusicOnSink, PauseAndResumeDuringALoadDecideHowItStarts)
{
    // The first round leaves its track paused. The second therefore also shows that a load can
    // follow a paused track and start playing.
    for(bool resumed : {false, true})
    {
        std::string track = qb_write_tone_wav(resumed ? "resumed_load.wav" : "paused_load.wav", 1.0);
        close_gate();
        ASSERT_TRUE(r7f_play_music(track.c_str()));
        ASSERT_TRUE(wait_for_entered(1));
        r7f_pause_music();
        EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_LOADING);
        if(resumed)
            r7f_resume_music();
        open_gate();
        _r7f_join_music_threads();
        EXPECT_EQ(r7f_get_music_state(), resumed ? R7F_MUSIC_PLAYING : R7F_MUSIC_PAUSED) << resumed;
        ASSERT_NE(current_stream(), nullptr);
        EXPECT_EQ(stream_playing(), resumed);
    }
    // The last round left the track playing, so this resume must change nothing.
    r7f_resume_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    EXPECT_TRUE(stream_playing());
}

TEST_F(MusicOnSink, FadeOutStopsTheTrack)
{
    std::string track = qb_write_tone_wav("fade.wav", 2.0);
    ASSERT_TRUE(r7f_play_music(track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    // Refused speeds must start no fade. NaN fails every ordered comparison, so a check for speed
    // <= 0 alone would let it through.
    for(float speed : {0.0f, -1.0f, NAN})
        r7f_fade_out_music(speed);
    al_rest(0.2);
    EXPECT_FLOAT_EQ(stream_gain(), 1.0f);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);

    r7f_fade_out_music(4.0f);   // a quarter of a second from full
    EXPECT_TRUE(qb_wait_until([] { return stream_gain() < 1.0f; }, kWait));
    EXPECT_TRUE(wait_for_state(R7F_MUSIC_STOPPED));
    EXPECT_EQ(current_stream(), nullptr);
}

// Reads the target volume under the lock instead of asking for the state, because the main
// thread's next player call may free the stream that the test still wants to look at.
bool fade_reached_zero(void)
{
    return qb_wait_until(
        [] {
            std::lock_guard<std::mutex> lock(r7f_music_mutex);
            return r7f_music_target_volume <= 0.0f;
        },
        kWait);
}

// The header lets the main thread use the stream it saw while PLAYING without the
// lock, so a fade may silence that stream but never free it on its own thread.
TEST_F(MusicOnSink, AFadeLeavesTheStreamToTheMainThread)
{
    std::string track = qb_write_tone_wav("fade_kept.wav", 3.0);
    ASSERT_TRUE(r7f_play_music(track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    // Read without the lock on purpose: the state is PLAYING and no load is under way, so no other
    // thread may replace or free the stream.
    ALLEGRO_AUDIO_STREAM *seen = r7f_stream;
    r7f_fade_out_music(50.0f);  // from full to nothing in a tick or two
    ASSERT_TRUE(fade_reached_zero());
    // These two checks use the stream pointer and must come before the state call below, after
    // which the stream may be gone.
    EXPECT_FALSE(al_get_audio_stream_playing(seen));
    EXPECT_FLOAT_EQ(al_get_audio_stream_gain(seen), 0.0f);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    EXPECT_EQ(current_stream(), nullptr) << "the main thread's next call frees it";
    // A faded track counts as stopped, not paused, so a resume must not bring it back.
    r7f_resume_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
}

// A fade of the old track that ends while the next one loads silences the old track
// only: the newer request is still under way and plays when its load is done.
TEST_F(MusicOnSink, AFadeEndingDuringALoadLeavesTheLoadToFinish)
{
    std::string old_track = qb_write_tone_wav("fade_old.wav", 3.0);
    std::string new_track = qb_write_tone_wav("fade_new.wav", 1.0);
    ASSERT_TRUE(r7f_play_music(old_track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    close_gate();
    ASSERT_TRUE(r7f_play_music(new_track.c_str()));
    ASSERT_TRUE(wait_for_entered(1));
    // The new track is not installed yet, so this fade can only act on the old one.
    r7f_fade_out_music(50.0f);
    ASSERT_TRUE(fade_reached_zero());
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_LOADING);
    EXPECT_FALSE(stream_playing()) << "the old track is silent";
    r7f_resume_music();
    EXPECT_FALSE(stream_playing()) << "and stays silent";
    EXPECT_TRUE(gate_still_closed());

    open_gate();
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    EXPECT_NEAR(stream_length(), 1.0, 0.001);
    // The new track starts at the set volume and not at the zero the fade ended on.
    EXPECT_FLOAT_EQ(stream_gain(), 1.0f);
    EXPECT_TRUE(stream_playing());
}

TEST_F(MusicOnSink, AFadeNeverTouchesTheNextTrack)
{
    std::string first = qb_write_tone_wav("fade_first.wav", 2.0);
    std::string second = qb_write_tone_wav("fade_second.wav", 2.0);
    ASSERT_TRUE(r7f_play_music(first.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    r7f_set_music_volume(0.8f);
    // From 0.8 at 2.0 per second the fade would need 0.4 s. The new track is requested as soon as
    // the gain is seen to fall.
    r7f_fade_out_music(2.0f);
    EXPECT_TRUE(qb_wait_until([] { return stream_gain() < 0.8f; }, kWait));
    ASSERT_TRUE(r7f_play_music(second.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    al_rest(0.7);   // longer than what was left of the fade
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    // Still the set volume of 0.8: the fade changed only the old stream's gain, not the volume the
    // next track starts with.
    EXPECT_FLOAT_EQ(stream_gain(), 0.8f);
}

float stream_speed(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_stream ? al_get_audio_stream_speed(r7f_stream) : -1.0f;
}

// How far the playing track moves in a fifth of a second of wall time.
double advance_over_a_fifth(void)
{
    double from = r7f_get_music_position();
    al_rest(0.2);
    return r7f_get_music_position() - from;
}

TEST_F(MusicOnSink, ThePlayingTrackTellsItsPositionAndLengthAndTakesASpeed)
{
    EXPECT_EQ(r7f_get_music_position(), 0.0);
    EXPECT_EQ(r7f_get_music_length(), 0.0);
    // Long enough not to loop during the measurements: at speed 8 a fifth of a second moves the
    // track by about 1.6 s, and a wrap would make the difference negative.
    std::string track = qb_write_tone_wav("speed.wav", 12.0);
    ASSERT_TRUE(r7f_play_music(track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    EXPECT_NEAR(r7f_get_music_length(), 12.0, 0.001);
    ASSERT_TRUE(qb_wait_until([] { return r7f_get_music_position() > 0.1; }, kWait));

    double normal = advance_over_a_fifth();
    r7f_set_music_speed(8.0f);
    EXPECT_FLOAT_EQ(stream_speed(), 8.0f);
    double fast = advance_over_a_fifth();
    // Asks for twice the distance and not eight times, because the position moves in steps and
    // al_rest may oversleep.
    EXPECT_GT(fast, 2.0 * normal) << "normal " << normal << " s, fast " << fast << " s";
    // Zero, negative, NaN and infinite speeds are ignored, and the stream keeps the 8.0 set
    // before.
    for(float refused : {0.0f, -1.0f, NAN, INFINITY})
    {
        r7f_set_music_speed(refused);
        EXPECT_FLOAT_EQ(stream_speed(), 8.0f) << refused;
    }
    r7f_set_music_speed(1.0f);
    EXPECT_FLOAT_EQ(stream_speed(), 1.0f);

    // a paused track reads as none and keeps its speed
    r7f_pause_music();
    EXPECT_EQ(r7f_get_music_position(), 0.0);
    EXPECT_EQ(r7f_get_music_length(), 0.0);
    // Without a playing track the call is dropped and not kept for later: the stream still has
    // speed 1.0.
    r7f_set_music_speed(4.0f);
    EXPECT_FLOAT_EQ(stream_speed(), 1.0f);
}

// While a worker may still swap its track in, the old stream is not touched.
TEST_F(MusicOnSink, NothingIsReadOrSetWhileATrackLoads)
{
    std::string old_track = qb_write_tone_wav("loading_old.wav", 3.0);
    std::string new_track = qb_write_tone_wav("loading_new.wav", 1.0);
    ASSERT_TRUE(r7f_play_music(old_track.c_str()));
    ASSERT_TRUE(wait_for_state(R7F_MUSIC_PLAYING));
    ALLEGRO_AUDIO_STREAM *old_stream = current_stream();
    close_gate();
    ASSERT_TRUE(r7f_play_music(new_track.c_str()));
    ASSERT_TRUE(wait_for_entered(1));
    // The gate is opened from another thread so that this one can keep reading and setting right
    // up to the moment the swap lands.
    std::thread open_later([] {
        al_rest(0.05);
        open_gate();
    });
    bool untouched = true;
    int reads = 0;
    // Ends when the worker installs its track. The position and length must read as 0 until then,
    // although the old track is still there.
    while(r7f_get_music_state() == R7F_MUSIC_LOADING)
    {
        r7f_set_music_speed(2.0f);
        double position = r7f_get_music_position(), length = r7f_get_music_length();
        // the swap may land between the reads; only reads made while loading count
        if(r7f_get_music_state() != R7F_MUSIC_LOADING)
            break;
        untouched = untouched && position == 0.0 && length == 0.0;
        reads++;
    }
    // Without a single counted read the untouched flag would still be true and would prove
    // nothing.
    EXPECT_GT(reads, 0);
    // Joined before the ASSERT below, which returns on failure: destroying a thread that is still
    // joinable ends the whole program.
    open_later.join();
    EXPECT_TRUE(untouched);
    ASSERT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    EXPECT_NE(current_stream(), old_stream);
    EXPECT_NEAR(r7f_get_music_length(), 1.0, 0.001);
}

// Allegro's module decoder keeps a few bytes of every module stream for good, so this
// runs in a process of its own that ends without the leak check.
void _run_tracker_module(void)
{
    std::string why;
    qb_child_check(qb_install_test_audio(&why), why.c_str());
    std::string module = write_tracker_module("song.mod");
    qb_child_check(r7f_play_music(module.c_str()), "request");
    qb_child_check(wait_for_state(R7F_MUSIC_PLAYING), "the module plays");
    qb_child_check(stream_playing() && stream_length() > 0.0, "a module stream");
    _r7f_shut_down_music();
    // Leaves without running the exit handlers, and so without the leak check that runs from them.
    _exit(0);
}

TEST(MusicModuleDeathTest, PlaysATrackerModule)
{
    QB_EXPECT_CHILD_SUCCEEDS(_run_tracker_module);
}

// ---- start-up and shutdown, each in a process of its own --------------------

// A load still under way when the framework finishes is waited for, and what it loaded
// is discarded, before audio goes away.
void _run_finish_during_a_load(void)
{
    _qb_start_allegro_audio_driver();
    // The framework's own start of the sound system, with the test's deadline: start-up
    // gives a server five seconds, which a loaded machine can take to let a client in.
    qb_child_check(_r7f_install_audio_within(16, qb_test_seconds(30.0)), "sound on the null sink");
    qb_child_check(r7f_initialize("Music", 854, 480, 60.0, nullptr, nullptr, R7F_INIT_SOUND | R7F_INIT_NO_DISPLAY, nullptr),
                   "start-up");
    qb_child_check(r7f_flags & R7F_INIT_SOUND, "sound on the null sink");
    std::string track = qb_write_tone_wav("finish.wav", 1.0);
    close_gate();
    qb_child_check(r7f_play_music(track.c_str()), "request");
    qb_child_check(wait_for_entered(1), "load started");
    // Opens the gate only after r7f_finish has had time to begin, so the finish meets a load that
    // is still held.
    std::thread opener([] {
        al_rest(0.3);
        open_gate();
    });
    r7f_finish();
    // The opener uses the gate, so it has to be done before the child goes on to its end.
    opener.join();
    qb_child_check(!gate_still_closed(), "finish waited for the load");
    qb_child_check(r7f_stream == nullptr, "nothing plays after finish");
    qb_child_check(r7f_get_music_state() == R7F_MUSIC_STOPPED, "stopped after finish");
}

TEST(MusicShutdownDeathTest, FinishWaitsForALoadUnderWay)
{
    QB_EXPECT_CHILD_SUCCEEDS(_run_finish_during_a_load);
}

void _run_music_without_server(void)
{
    qb_remove_audio_server();
    qb_child_check(r7f_initialize("Music", 854, 480, 60.0, nullptr, nullptr, R7F_INIT_SOUND | R7F_INIT_NO_DISPLAY, nullptr),
                   "start-up");
    // Start-up as a whole still succeeds without a server; only the sound flag is missing from the
    // result.
    qb_child_check(!(r7f_flags & R7F_INIT_SOUND), "no sound facility");
    std::string track = qb_write_tone_wav("silent_music.wav", 0.5);
    qb_child_check(!r7f_play_music(track.c_str()), "play is refused");
    qb_child_check(r7f_get_music_state() == R7F_MUSIC_STOPPED, "stopped");
    // Each of these has to return without creating a stream or changing the state, so that a
    // program without sound need not check before every call.
    r7f_pause_music();
    r7f_resume_music();
    r7f_set_music_volume(0.5f);
    r7f_set_new_music_volume(0.25f);
    r7f_fade_out_music(1.0f);
    r7f_stop_music();
    qb_child_check(r7f_stream == nullptr, "no stream");
    qb_child_check(r7f_get_music_state() == R7F_MUSIC_STOPPED, "still stopped");
    r7f_finish();
    // Runs after r7f_finish on purpose: shutting the player down must also work when there is
    // nothing left to shut down.
    _r7f_shut_down_music();
}

TEST(MusicWithoutServerDeathTest, EveryCallIsAHarmlessNoOp)
{
    QB_EXPECT_CHILD_SUCCEEDS(_run_music_without_server);
}

}  // namespace
