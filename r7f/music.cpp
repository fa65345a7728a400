/* music: the music player, its load workers and the fade-out thread. */
#include "r7f/music.h"
#include "r7f/music_internal.h"
#include "r7f/core.h"
#include "r7f/sound.h"
#include "r7f/sound_internal.h"

#include <atomic>
#include <cmath>
#include <cstring>

#define R7F_MUSIC_TRACE ALLEGRO_TRACE_CHANNEL_LEVEL("android", 0)
#define R7F_FADE_TICKS_PER_SECOND 50

/* One track request, handed to its worker. */
typedef struct
{
    ALLEGRO_THREAD *thread;
    unsigned generation;            /* the request's number; only the newest may play */
    bool looping_disabled;
    const ALLEGRO_FILE_INTERFACE *file_interface;   /* the requester's, per thread in Allegro */
    char filename[R7F_MUSIC_FILENAME_SIZE];
} R7F_MUSIC_WORKER;

ALLEGRO_AUDIO_STREAM *r7f_stream = nullptr;
int r7f_music_state = R7F_MUSIC_STOPPED;
std::mutex r7f_music_state_mutex;
std::mutex r7f_music_mutex;
char r7f_music_thread_fn[R7F_MUSIC_FILENAME_SIZE] = "";
float r7f_music_volume = 1.0f;
float r7f_new_music_volume = 1.0f;
float r7f_music_gain = 1.0f;
bool r7f_music_looping_disabled = false;
float r7f_music_fade_speed = 0.0f;
float r7f_music_target_volume = 1.0f;

static R7F_MUSIC_WORKER _r7f_music_worker[R7F_MAX_MUSIC_WORKERS];
static int _r7f_music_next_worker = 0;
/* Guarded by r7f_music_mutex: the newest request, the request whose track is
   r7f_stream, and a pause asked for while a track loads. */
static unsigned _r7f_music_generation = 0;
static unsigned _r7f_music_stream_generation = 0;
static bool _r7f_music_pause_pending = false;
/* Also guarded by r7f_music_mutex: r7f_stream was silenced by a fade and waits for
   the main thread (or a load's swap) to free it. */
static bool _r7f_music_faded_out = false;
static ALLEGRO_THREAD *_r7f_music_fade_thread = nullptr;
static unsigned _r7f_music_fade_generation = 0;
static std::atomic<bool> _r7f_music_fade_cancel(false);

/* ---- state -------------------------------------------------------------- */

static void _r7f_set_music_state(int state)
{
    std::lock_guard<std::mutex> lock(r7f_music_state_mutex);
    r7f_music_state = state;
}

static int _r7f_read_music_state(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_state_mutex);
    return r7f_music_state;
}

/* Callers hold r7f_music_mutex. */
static void _r7f_destroy_music_stream(void)
{
    if(r7f_stream)
        al_destroy_audio_stream(r7f_stream);
    r7f_stream = nullptr;
    _r7f_music_faded_out = false;
}

/* Frees a track that a fade ended, unless a load is about to replace it; runs on
   the main thread with r7f_music_mutex held. */
static void _r7f_release_faded_music(void)
{
    if(_r7f_music_faded_out && _r7f_read_music_state() != R7F_MUSIC_LOADING)
        _r7f_destroy_music_stream();
}

int r7f_get_music_state(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    _r7f_release_faded_music();
    return _r7f_read_music_state();
}

/* ---- play mode ---------------------------------------------------------- */

/* Tracker modules keep their own loops; the extension is matched exactly. */
static bool _r7f_is_tracker_module(const char *filename)
{
    static const char *extensions[] = {".xm", ".it", ".mod", ".s3m"};
    const char *dot = filename ? strrchr(filename, '.') : nullptr;
    if(!dot)
        return false;
    for(const char *extension : extensions)
    {
        if(strcmp(dot, extension) == 0)
            return true;
    }
    return false;
}

R7F_MUSIC_PLAY_MODE _r7f_music_play_mode(const char *filename, bool looping_disabled, float loop_start,
                                         float loop_end, double length, double *from, double *to)
{
    *from = *to = 0.0;
    if(looping_disabled)
        return R7F_MUSIC_PLAY_ONCE;
    if(loop_start < loop_end)
    {
        *from = loop_start;
        *to = loop_end;
        return R7F_MUSIC_LOOP_POINTS;
    }
    if(_r7f_is_tracker_module(filename))
        return R7F_MUSIC_LOOP_OWN;
    *to = length;
    return R7F_MUSIC_LOOP_POINTS;
}

/* Sets the loop of a freshly loaded track from its settings; returns the track's gain. */
static float _r7f_configure_music_stream(ALLEGRO_AUDIO_STREAM *stream, const R7F_MUSIC_WORKER *worker)
{
    float start = -1.0f, end = -1.0f, gain = 1.0f;
    bool disabled = false;
    _r7f_get_sample_settings(worker->filename, &start, &end, &disabled, &gain);
    double from, to;
    R7F_MUSIC_PLAY_MODE mode = _r7f_music_play_mode(worker->filename, worker->looping_disabled || disabled,
                                                    start, end, al_get_audio_stream_length_secs(stream), &from, &to);
    if(mode == R7F_MUSIC_PLAY_ONCE)
    {
        al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_ONCE);
        return gain;
    }
    if(mode == R7F_MUSIC_LOOP_POINTS)
        al_set_audio_stream_loop_secs(stream, from, to);
    al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_LOOP);
    return gain;
}

/* ---- the load worker ---------------------------------------------------- */

/* Puts a loaded track in place of the current one; the caller holds r7f_music_mutex. */
static bool _r7f_swap_in_music_stream(ALLEGRO_AUDIO_STREAM *stream, float gain, unsigned generation)
{
    ALLEGRO_MIXER *mixer = al_get_default_mixer();
    _r7f_destroy_music_stream();
    if(!stream || !mixer)
        return false;
    R7F_MUSIC_TRACE("start the music\n");
    r7f_music_gain = gain;
    r7f_music_volume = r7f_new_music_volume;
    al_set_audio_stream_gain(stream, r7f_music_volume * r7f_music_gain);
    al_set_audio_stream_playing(stream, !_r7f_music_pause_pending);
    if(!al_attach_audio_stream_to_mixer(stream, mixer))
        return false;
    r7f_stream = stream;
    _r7f_music_stream_generation = generation;
    return true;
}

void *r7f_play_music_thread(ALLEGRO_THREAD *, void *arg)
{
    R7F_MUSIC_WORKER *worker = (R7F_MUSIC_WORKER *)arg;
    R7F_MUSIC_TRACE("music thread start\n");
    R7F_MUSIC_TRACE("setting file interface\n");
    al_set_new_file_interface(worker->file_interface);
    ALLEGRO_AUDIO_STREAM *stream = _r7f_open_audio_stream(worker->filename);
    float gain = 1.0f;
    if(stream)
    {
        R7F_MUSIC_TRACE("configuring music\n");
        gain = _r7f_configure_music_stream(stream, worker);
    }
    std::unique_lock<std::mutex> lock(r7f_music_mutex);
    if(worker->generation != _r7f_music_generation)
    {
        /* stopped or replaced while loading */
        lock.unlock();
        if(stream)
            al_destroy_audio_stream(stream);
        return nullptr;
    }
    if(_r7f_swap_in_music_stream(stream, gain, worker->generation))
        _r7f_set_music_state(_r7f_music_pause_pending ? R7F_MUSIC_PAUSED : R7F_MUSIC_PLAYING);
    else
    {
        if(stream && stream != r7f_stream)
            al_destroy_audio_stream(stream);
        _r7f_set_music_state(R7F_MUSIC_STOPPED);
    }
    _r7f_music_pause_pending = false;
    return nullptr;
}

static void _r7f_join_music_worker(R7F_MUSIC_WORKER *worker)
{
    if(worker->thread)
        al_destroy_thread(worker->thread);
    worker->thread = nullptr;
}

bool r7f_play_music(const char *filename)
{
    R7F_MUSIC_TRACE("attempting to play %s\n", filename ? filename : "");
    if(!(r7f_flags & R7F_INIT_SOUND) || !filename)
        return false;
    size_t length = strlen(filename);
    if(length >= R7F_MUSIC_FILENAME_SIZE)
        return false;
    /* Up to R7F_MAX_MUSIC_WORKERS loads may be under way; only then does a request
       wait, for the oldest one. */
    R7F_MUSIC_WORKER *worker = &_r7f_music_worker[_r7f_music_next_worker];
    _r7f_join_music_worker(worker);
    memcpy(r7f_music_thread_fn, filename, length + 1);
    memcpy(worker->filename, filename, length + 1);
    worker->file_interface = al_get_new_file_interface();
    worker->looping_disabled = r7f_music_looping_disabled;
    {
        std::lock_guard<std::mutex> lock(r7f_music_mutex);
        worker->generation = ++_r7f_music_generation;
        _r7f_music_pause_pending = false;
        _r7f_set_music_state(R7F_MUSIC_LOADING);
    }
    worker->thread = al_create_thread(r7f_play_music_thread, worker);
    if(!worker->thread)
    {
        /* nothing will replace the old track: stopped means no stream */
        r7f_stop_music();
        return false;
    }
    _r7f_music_next_worker = (_r7f_music_next_worker + 1) % R7F_MAX_MUSIC_WORKERS;
    al_start_thread(worker->thread);
    return true;
}

/* ---- stop, pause, resume, volume ---------------------------------------- */

void r7f_stop_music(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    ++_r7f_music_generation;
    _r7f_music_pause_pending = false;
    _r7f_destroy_music_stream();
    _r7f_set_music_state(R7F_MUSIC_STOPPED);
}

/* Pauses or resumes the track; while a track loads this also decides how it starts. */
static void _r7f_set_music_playing(bool playing)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    _r7f_release_faded_music();
    bool loading = _r7f_read_music_state() == R7F_MUSIC_LOADING;
    if(loading)
        _r7f_music_pause_pending = !playing;
    if(!r7f_stream || _r7f_music_faded_out)
        return;
    al_set_audio_stream_playing(r7f_stream, playing);
    if(!loading)
        _r7f_set_music_state(playing ? R7F_MUSIC_PLAYING : R7F_MUSIC_PAUSED);
}

void r7f_pause_music(void)
{
    _r7f_set_music_playing(false);
}

void r7f_resume_music(void)
{
    _r7f_set_music_playing(true);
}

void r7f_set_music_volume(float volume)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    _r7f_release_faded_music();
    r7f_music_volume = r7f_new_music_volume = volume;
    if(r7f_stream && !_r7f_music_faded_out)
        al_set_audio_stream_gain(r7f_stream, r7f_music_volume * r7f_music_gain);
}

void r7f_set_new_music_volume(float volume)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    r7f_new_music_volume = volume;
}

float r7f_get_music_volume(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    return r7f_music_volume;
}

void r7f_disable_music_looping(void)
{
    r7f_music_looping_disabled = true;
}

/* ---- position, length and speed of the playing track --------------------- */

/* The stream while a track plays, or none; the caller holds r7f_music_mutex, so no
   worker can swap it meanwhile. */
static ALLEGRO_AUDIO_STREAM *_r7f_playing_stream(void)
{
    if(!r7f_stream || _r7f_music_faded_out || _r7f_read_music_state() != R7F_MUSIC_PLAYING)
        return nullptr;
    return r7f_stream;
}

double r7f_get_music_position(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    ALLEGRO_AUDIO_STREAM *stream = _r7f_playing_stream();
    return stream ? al_get_audio_stream_position_secs(stream) : 0.0;
}

double r7f_get_music_length(void)
{
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    ALLEGRO_AUDIO_STREAM *stream = _r7f_playing_stream();
    return stream ? al_get_audio_stream_length_secs(stream) : 0.0;
}

void r7f_set_music_speed(float speed)
{
    if(!(speed > 0.0f) || !std::isfinite(speed))
        return;
    std::lock_guard<std::mutex> lock(r7f_music_mutex);
    if(ALLEGRO_AUDIO_STREAM *stream = _r7f_playing_stream())
        al_set_audio_stream_speed(stream, speed);
}

/* ---- fade-out ----------------------------------------------------------- */

/* Lowers the track that was playing when the fade began, speed per second from its
   volume, and silences it at 0; another track, a stop or a cancel ends the fade.
   The stream is never freed here: main-thread code that saw PLAYING may still be
   using it. At 0 the state becomes STOPPED unless a newer track is loading, whose
   swap then frees the silent one. */
void *r7f_fade_music_thread(ALLEGRO_THREAD *, void *)
{
    float step;
    {
        std::lock_guard<std::mutex> lock(r7f_music_mutex);
        step = r7f_music_fade_speed / R7F_FADE_TICKS_PER_SECOND;
    }
    while(!_r7f_music_fade_cancel)
    {
        al_rest(1.0 / R7F_FADE_TICKS_PER_SECOND);
        std::lock_guard<std::mutex> lock(r7f_music_mutex);
        if(!r7f_stream || _r7f_music_stream_generation != _r7f_music_fade_generation)
            break;
        r7f_music_target_volume -= step;
        if(r7f_music_target_volume <= 0.0f)
        {
            al_set_audio_stream_gain(r7f_stream, 0.0f);
            al_set_audio_stream_playing(r7f_stream, false);
            _r7f_music_faded_out = true;
            if(_r7f_read_music_state() != R7F_MUSIC_LOADING)
                _r7f_set_music_state(R7F_MUSIC_STOPPED);
            break;
        }
        al_set_audio_stream_gain(r7f_stream, r7f_music_target_volume * r7f_music_gain);
    }
    return nullptr;
}

static void _r7f_end_music_fade(void)
{
    if(!_r7f_music_fade_thread)
        return;
    _r7f_music_fade_cancel = true;
    al_destroy_thread(_r7f_music_fade_thread);
    _r7f_music_fade_thread = nullptr;
}

void r7f_fade_out_music(float speed)
{
    if(!(speed > 0.0f) || !std::isfinite(speed))
        return;
    _r7f_end_music_fade();
    {
        std::lock_guard<std::mutex> lock(r7f_music_mutex);
        _r7f_release_faded_music();
        if(!r7f_stream || _r7f_music_faded_out)
            return;
        r7f_music_fade_speed = speed;
        r7f_music_target_volume = r7f_music_volume;
        _r7f_music_fade_generation = _r7f_music_stream_generation;
    }
    _r7f_music_fade_cancel = false;
    _r7f_music_fade_thread = al_create_thread(r7f_fade_music_thread, nullptr);
    if(_r7f_music_fade_thread)
        al_start_thread(_r7f_music_fade_thread);
}

/* ---- shutdown ----------------------------------------------------------- */

void _r7f_join_music_threads(void)
{
    _r7f_end_music_fade();
    for(R7F_MUSIC_WORKER &worker : _r7f_music_worker)
        _r7f_join_music_worker(&worker);
    _r7f_music_next_worker = 0;
}

void _r7f_shut_down_music(void)
{
    r7f_stop_music();
    _r7f_join_music_threads();
    r7f_stop_music();
}
