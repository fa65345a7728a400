// Helpers for the sound and music tests: generated WAV tones and settings files in the
// launcher's scratch directory, the real mixer of the launcher's PulseAudio null sink,
// and a start without any audio server.
#ifndef QB_TEST_AUDIO_H
#define QB_TEST_AUDIO_H

#include "r7f/core.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

inline std::string qb_audio_scratch(const std::string &name)
{
    const char *scratch = std::getenv("QB_TEST_SCRATCH");
    return std::string(scratch && scratch[0] ? scratch : "/tmp") + "/" + name;
}

inline void qb_write_text_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

static inline void _qb_put16(std::string &out, uint32_t value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

static inline void _qb_put32(std::string &out, uint32_t value)
{
    _qb_put16(out, value & 0xFFFF);
    _qb_put16(out, value >> 16);
}

// A mono 16-bit PCM WAV file holding a quiet 440 Hz tone of the given length.
inline std::string qb_write_tone_wav(const std::string &name, double seconds, int rate = 44100)
{
    uint32_t frames = uint32_t(seconds * rate);
    std::string data;
    for(uint32_t i = 0; i < frames; i++)
        _qb_put16(data, uint16_t(int16_t(3000.0 * std::sin(i * 2.0 * M_PI * 440.0 / rate))));
    std::string file = "RIFF";
    _qb_put32(file, 36 + uint32_t(data.size()));
    file += "WAVEfmt ";
    _qb_put32(file, 16);
    _qb_put16(file, 1);
    _qb_put16(file, 1);
    _qb_put32(file, rate);
    _qb_put32(file, rate * 2);
    _qb_put16(file, 2);
    _qb_put16(file, 16);
    file += "data";
    _qb_put32(file, uint32_t(data.size()));
    file += data;
    std::string path = qb_audio_scratch(name);
    qb_write_text_file(path, file);
    return path;
}

// Polls until the condition holds or the time is up (seconds of an idle machine,
// stretched by qb_test_time_scale); true when it held.
inline bool qb_wait_until(const std::function<bool()> &condition, double seconds)
{
    return qb_poll_until(qb_test_seconds(seconds), condition, 5);
}

static inline void _qb_start_allegro_audio_driver(void)
{
    al_init();
    al_init_acodec_addon();
    // Only the PulseAudio driver: a machine's own sound card never stands in for the sink.
    al_set_config_value(al_get_system_config(), "audio", "driver", "pulseaudio");
}

// Installs audio on the launcher's null sink once per process, as start-up does, and
// sets R7F_INIT_SOUND. Fails (never skips) when the server is there but cannot be used.
inline bool qb_install_test_audio(std::string *why)
{
    static bool installed = false;
    if(installed)
    {
        r7f_flags |= R7F_INIT_SOUND;
        return true;
    }
    const char *server = std::getenv("PULSE_SERVER");
    if(!server || !server[0])
    {
        *why = "no PULSE_SERVER: the test must be registered with AUDIO";
        return false;
    }
    _qb_start_allegro_audio_driver();
    if(!al_install_audio() || !al_reserve_samples(16))
    {
        *why = std::string("Allegro cannot open the PulseAudio server at ") + server;
        return false;
    }
    installed = true;
    r7f_flags |= R7F_INIT_SOUND;
    return true;
}

// Points the PulseAudio client at a server that does not exist (with autospawn off), as
// on a machine without any sound server. Call in a process that never installed audio.
inline void qb_remove_audio_server(void)
{
    std::string config = qb_audio_scratch("no-server-client.conf");
    qb_write_text_file(config, "autospawn = no\n");
    setenv("PULSE_CLIENTCONFIG", config.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + qb_audio_scratch("no-such-server/native")).c_str(), 1);
    _qb_start_allegro_audio_driver();
}

// Runs the procedure in a child process of its own (a fresh start of the test program)
// and expects it to end with status 0.
#define QB_EXPECT_CHILD_SUCCEEDS(proc)                                   \
    do                                                                   \
    {                                                                    \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                  \
        EXPECT_EXIT(                                                     \
            {                                                            \
                proc();                                                  \
                exit(0);                                                 \
            },                                                           \
            ::testing::ExitedWithCode(0), "");                           \
    } while(0)

// A check inside a child process of a death test: a failure ends it with status 1.
inline void qb_child_check(bool condition, const char *what)
{
    if(condition)
        return;
    fprintf(stderr, "failed: %s\n", what);
    fflush(stderr);
    _exit(1);
}

#endif
