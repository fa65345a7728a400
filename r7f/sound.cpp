/* sound: sound effects, streamed samples, the sample queue, positional sound and the
   per-file sound settings. */
#include "r7f/sound.h"
#include "r7f/config.h"
#include "r7f/sound_internal.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/music.h"
#include "r7f/music_internal.h"
#include "r7f/path.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unistd.h>

float r7f_sound_volume = 1.0f;
ALLEGRO_SAMPLE_ID r7f_sample_id;
ALLEGRO_AUDIO_STREAM *_r7f_sample_stream[R7F_MAX_SAMPLE_STREAMS] = {};
int _r7f_sample_stream_slot = 0;
ALLEGRO_SAMPLE *r7f_sample_queue[R7F_MAX_QUEUED_SAMPLES] = {};
int r7f_queued_samples = 0;
ALLEGRO_SAMPLE_INSTANCE *r7f_queue_sample_instance = nullptr;

static bool _r7f_sound_active(void)
{
    return (r7f_flags & R7F_INIT_SOUND) && al_get_default_mixer();
}

/* ---- settings file ------------------------------------------------------ */

/* Reads a number the way atof does (leading blanks, an optional sign, trailing junk
   ignored, nothing readable gives 0) but always with "." as the decimal point. The
   result may be infinite or not a number. */
double _r7f_parse_float(const char *text)
{
    if(!text)
        return 0.0;
    while(*text == ' ' || *text == '\t')
        text++;
    if(*text == '+')
        text++;
    double value = 0.0;
    std::from_chars_result result = std::from_chars(text, text + strlen(text), value);
    return result.ec == std::errc() ? value : 0.0;
}

ALLEGRO_AUDIO_STREAM *_r7f_open_audio_stream(const char *filename)
{
    ALLEGRO_FILE *file = r7f_fopen(filename, "rb");
    if(!file)
        return nullptr;
    const char *type = al_identify_sample_f(file);
    /* the stream owns the file once it is made */
    ALLEGRO_AUDIO_STREAM *stream =
        al_load_audio_stream_f(file, type ? type : r7f_get_path_extension(filename), 4, 4096);
    if(!stream)
        al_fclose(file);
    return stream;
}

/* The settings file of a sound: the extension of its last component replaced by ".ini". */
bool _r7f_get_sample_settings_path(const char *filename, char *out, int size)
{
    if(!filename || !filename[0])
        return false;
    ALLEGRO_PATH *path = al_create_path(filename);
    if(!path)
        return false;
    al_set_path_extension(path, ".ini");
    bool fits = size > 0 && r7f_format_path(out, static_cast<size_t>(size), "a sound's settings file", "%s",
                                            al_path_cstr(path, '/'));
    al_destroy_path(path);
    return fits;
}

/* A loop point that is negative or not finite counts as absent (0). */
static float _r7f_read_loop_point(const ALLEGRO_CONFIG *config, const char *key)
{
    double value = _r7f_parse_float(al_get_config_value(config, "loop", key));
    return std::isfinite(value) && value > 0.0 ? (float)value : 0.0f;
}

void _r7f_get_sample_settings(const char *filename, float *loop_start, float *loop_end,
                              bool *loop_disabled, float *gain)
{
    char ini[4096];
    if(!_r7f_get_sample_settings_path(filename, ini, sizeof(ini)))
        return;
    ALLEGRO_CONFIG *config = r7f_load_config_file(ini);
    if(!config)
        return;
    if(loop_disabled)
    {
        const char *value = al_get_config_value(config, "loop", "disabled");
        *loop_disabled = value && strcasecmp(value, "true") == 0;
    }
    if(loop_start)
        *loop_start = _r7f_read_loop_point(config, "start");
    if(loop_end)
        *loop_end = _r7f_read_loop_point(config, "end");
    if(gain)
    {
        const char *value = al_get_config_value(config, "settings", "gain");
        double number = value ? _r7f_parse_float(value) : 1.0;
        *gain = std::isfinite(number) ? (float)fmin(fmax(number, 0.0), R7F_MAX_SOUND_GAIN) : 1.0f;
    }
    al_destroy_config(config);
}

/* ---- sound effects ------------------------------------------------------ */

void r7f_set_sound_volume(float volume)
{
    r7f_sound_volume = volume;
}

float r7f_get_sound_volume(void)
{
    return r7f_sound_volume;
}

bool r7f_play_sample(ALLEGRO_SAMPLE *sample, float volume, float pan, float speed)
{
    if(!_r7f_sound_active() || !sample)
        return false;
    return al_play_sample(sample, volume * r7f_sound_volume, pan, speed, ALLEGRO_PLAYMODE_ONCE, &r7f_sample_id);
}

/* ---- streamed samples --------------------------------------------------- */

ALLEGRO_AUDIO_STREAM *r7f_stream_sample(const char *filename, float volume, float pan)
{
    if(!_r7f_sound_active() || !filename)
        return nullptr;
    int slot = _r7f_sample_stream_slot;
    if(_r7f_sample_stream[slot])
    {
        al_destroy_audio_stream(_r7f_sample_stream[slot]);
        _r7f_sample_stream[slot] = nullptr;
    }
    ALLEGRO_AUDIO_STREAM *stream = _r7f_open_audio_stream(filename);
    if(!stream)
        return nullptr;
    float start = 0.0f, end = 0.0f, gain = 1.0f;
    bool disabled = false;
    _r7f_get_sample_settings(filename, &start, &end, &disabled, &gain);
    if(disabled || start >= end)
        al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_ONCE);
    else
    {
        al_set_audio_stream_loop_secs(stream, start, end);
        al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_LOOP);
    }
    al_set_audio_stream_pan(stream, pan);
    al_set_audio_stream_gain(stream, volume * r7f_sound_volume * gain);
    if(!al_attach_audio_stream_to_mixer(stream, al_get_default_mixer()))
    {
        al_destroy_audio_stream(stream);
        return nullptr;
    }
    al_set_audio_stream_playing(stream, true);
    _r7f_sample_stream[slot] = stream;
    _r7f_sample_stream_slot = (slot + 1) % R7F_MAX_SAMPLE_STREAMS;
    return stream;
}

static void _r7f_destroy_queue_instance(void)
{
    if(!r7f_queue_sample_instance)
        return;
    al_stop_sample_instance(r7f_queue_sample_instance);
    al_destroy_sample_instance(r7f_queue_sample_instance);
    r7f_queue_sample_instance = nullptr;
}

void _r7f_clean_up_sound_data(void)
{
    for(int i = 0; i < R7F_MAX_SAMPLE_STREAMS; i++)
    {
        if(_r7f_sample_stream[i])
            al_destroy_audio_stream(_r7f_sample_stream[i]);
        _r7f_sample_stream[i] = nullptr;
    }
    _r7f_sample_stream_slot = 0;
    _r7f_destroy_queue_instance();
}

/* ---- the sample queue --------------------------------------------------- */

bool r7f_queue_sample(ALLEGRO_SAMPLE *sample)
{
    if(!_r7f_sound_active() || !sample || r7f_queued_samples >= R7F_MAX_QUEUED_SAMPLES)
        return false;
    r7f_sample_queue[r7f_queued_samples++] = sample;
    return true;
}

void r7f_clear_sample_queue(void)
{
    if(!_r7f_sound_active())
        return;
    for(int i = 0; i < R7F_MAX_QUEUED_SAMPLES; i++)
        r7f_sample_queue[i] = nullptr;
    r7f_queued_samples = 0;
    _r7f_destroy_queue_instance();
}

ALLEGRO_SAMPLE *r7f_get_queue_sample(void)
{
    return nullptr;
}

static bool _r7f_start_queue_instance(ALLEGRO_SAMPLE *sample)
{
    ALLEGRO_SAMPLE_INSTANCE *instance = al_create_sample_instance(sample);
    if(!instance)
        return false;
    al_set_sample_instance_gain(instance, r7f_sound_volume);
    al_set_sample_instance_speed(instance, 1.0f);
    al_set_sample_instance_pan(instance, 0.0f);
    al_set_sample_instance_playmode(instance, ALLEGRO_PLAYMODE_ONCE);
    if(!al_attach_sample_instance_to_mixer(instance, al_get_default_mixer()) || !al_play_sample_instance(instance))
    {
        al_destroy_sample_instance(instance);
        return false;
    }
    r7f_queue_sample_instance = instance;
    return true;
}

void r7f_poll_sound_queue(void)
{
    if(!_r7f_sound_active())
        return;
    if(r7f_queue_sample_instance)
    {
        if(al_get_sample_instance_playing(r7f_queue_sample_instance))
            return;
        _r7f_destroy_queue_instance();
    }
    if(!r7f_sample_queue[0])
        return;
    _r7f_start_queue_instance(r7f_sample_queue[0]);
    memmove(r7f_sample_queue, r7f_sample_queue + 1, sizeof(r7f_sample_queue[0]) * (R7F_MAX_QUEUED_SAMPLES - 1));
    r7f_sample_queue[R7F_MAX_QUEUED_SAMPLES - 1] = nullptr;
    r7f_queued_samples--;
}

/* ---- positional sound --------------------------------------------------- */

float r7f_get_sound_position(float listener_x, float listener_y, float source_x, float source_y)
{
    double dx = (double)listener_x - source_x;
    double dy = (double)listener_y - source_y;
    if(dx == 0.0 && dy == 0.0)
        return 0.0f;
    return (float)-cos(atan2(dy, dx));
}

float r7f_get_sound_gain(float listener_x, float listener_y, float source_x, float source_y, float range)
{
    if(!(range > 0.0f))
        return 0.0f;
    float distance = (float)hypot((double)listener_x - source_x, (double)listener_y - source_y);
    if(distance > range)
        return 0.0f;
    return (1.0f - distance / range) * r7f_sound_volume;
}

/* ---- the sound system's start and end ----------------------------------- */

/* A sound server that takes the connection but never answers holds Allegro's
   install (and the voice it opens) for as long as the connection stays open, and
   Allegro offers no way to bound it. So the install runs on a thread of its own
   that start-up waits for only so long. A thread given up on is left where it is:
   it holds no lock of the program's, it never reserves the samples once given up
   on, and nothing plays, since R7F_INIT_SOUND stays clear; the end waits for it
   under the end watch. The state is never freed, as such a thread may outlive
   everything else. */
struct R7F_AUDIO_START
{
    std::mutex lock;
    std::condition_variable finished_signal;
    bool running = false;
    bool given_up = false;
    bool installed = false;
    bool begun = false; /* a start begun here that no finish has waited for yet */
    int samples = 0;
};

static R7F_AUDIO_START *_r7f_audio_start = nullptr;
/* the audio system was installed by the framework, which then also shuts it down */
static bool _r7f_audio_installed_here = false;

static void _r7f_run_audio_start(R7F_AUDIO_START *start, int samples)
{
    bool installed = al_install_audio();
    bool given_up;
    {
        std::lock_guard<std::mutex> hold(start->lock);
        given_up = start->given_up;
    }
    installed = installed && !given_up && al_reserve_samples(samples);
    std::lock_guard<std::mutex> hold(start->lock);
    start->installed = installed;
    start->running = false;
    start->finished_signal.notify_all();
}

bool _r7f_begin_audio_start(int samples)
{
    if(!_r7f_audio_start)
        _r7f_audio_start = new R7F_AUDIO_START;
    R7F_AUDIO_START *start = _r7f_audio_start;
    std::lock_guard<std::mutex> hold(start->lock);
    start->samples = samples;
    /* installed already, the finish only reserves; a start given up on earlier is
       still inside Allegro: no second one beside it */
    if(start->running || al_is_audio_installed())
        return !start->running;
    start->running = true;
    start->given_up = false;
    start->installed = false;
    start->begun = true;
    _r7f_audio_installed_here = true;
    std::thread(_r7f_run_audio_start, start, samples).detach();
    return true;
}

bool _r7f_finish_audio_start(double seconds)
{
    R7F_AUDIO_START *start = _r7f_audio_start;
    if(!start)
        return false;
    std::unique_lock<std::mutex> hold(start->lock);
    if(!start->begun)
        return !start->running && al_is_audio_installed() && al_reserve_samples(start->samples);
    start->begun = false;
    if(start->finished_signal.wait_for(hold, std::chrono::duration<double>(seconds), [start] { return !start->running; }))
        return start->installed;
    start->given_up = true;
    r7f_log(R7F_LOG_WARNING, "The sound system did not answer within %g s; the game runs without sound.", seconds);
    return false;
}

bool _r7f_install_audio_within(int samples, double seconds)
{
    return _r7f_begin_audio_start(samples) && _r7f_finish_audio_start(seconds);
}

/* Ends the process with status 0 when it is still running after the watch's time:
   what it was waiting for came after every save. */
struct R7F_END_WATCH
{
    std::mutex lock;
    std::condition_variable disarm_signal;
    bool armed = false;
    std::thread thread;
};

static void _r7f_watch_end(R7F_END_WATCH *watch, double seconds)
{
    std::unique_lock<std::mutex> hold(watch->lock);
    if(watch->disarm_signal.wait_for(hold, std::chrono::duration<double>(seconds), [watch] { return !watch->armed; }))
        return;
    r7f_log(R7F_LOG_WARNING, "The sound system did not shut down within %g s; the program ends without waiting for it.",
            seconds);
    fflush(stdout);
    _exit(0);
}

static void _r7f_arm_end_watch(R7F_END_WATCH *watch, double seconds)
{
    watch->armed = true;
    watch->thread = std::thread(_r7f_watch_end, watch, seconds);
}

static void _r7f_disarm_end_watch(R7F_END_WATCH *watch)
{
    {
        std::lock_guard<std::mutex> hold(watch->lock);
        watch->armed = false;
    }
    watch->disarm_signal.notify_all();
    watch->thread.join();
}

/* Waits until an install given up on has come back out of Allegro. */
static void _r7f_wait_for_audio_start(void)
{
    if(!_r7f_audio_start)
        return;
    std::unique_lock<std::mutex> hold(_r7f_audio_start->lock);
    _r7f_audio_start->finished_signal.wait(hold, [] { return !_r7f_audio_start->running; });
}

void _r7f_shut_down_audio_within(double seconds)
{
    R7F_END_WATCH watch;
    _r7f_arm_end_watch(&watch, seconds);
    if(r7f_flags & R7F_INIT_SOUND)
    {
        _r7f_clean_up_sound_data();
        r7f_stop_music();
        _r7f_shut_down_music();
    }
    if(_r7f_audio_installed_here)
    {
        _r7f_wait_for_audio_start();
        if(al_is_audio_installed())
            al_uninstall_audio();
        _r7f_audio_installed_here = false;
    }
    _r7f_disarm_end_watch(&watch);
}
