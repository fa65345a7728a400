/* music: one streamed track at a time. Each request loads its track on a worker thread
   of its own while the caller goes on; the caller polls r7f_get_music_state. A track's
   settings file (see sound.h) sets its loop points, forbids looping or sets its gain.

   Threads: every music function is called from the main thread. A worker loads without
   holding r7f_music_mutex and swaps its track in under it; the newest request wins, and
   a stop or pause made while a track loads wins over that load. The state is LOADING
   whenever a worker may still replace r7f_stream, so code on the main thread that sees
   R7F_MUSIC_PLAYING may read r7f_stream without the lock. The fade thread only lowers
   and finally silences the stream; the silent stream is freed by the next music call
   on the main thread, or by the swap of a track that was loading. Lock order:
   r7f_music_mutex before r7f_music_state_mutex. */
#ifndef R7F_MUSIC_H
#define R7F_MUSIC_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <mutex>

#define R7F_MUSIC_STOPPED 0
#define R7F_MUSIC_PLAYING 2
#define R7F_MUSIC_PAUSED  3
#define R7F_MUSIC_LOADING 4

#define R7F_MUSIC_FILENAME_SIZE 4096
#define R7F_MAX_MUSIC_WORKERS   8

/* How a track plays, decided from its settings and its name. */
typedef enum
{
    R7F_MUSIC_PLAY_ONCE,        /* no looping */
    R7F_MUSIC_LOOP_POINTS,      /* loop between the two points given */
    R7F_MUSIC_LOOP_OWN          /* loop with the track's own loop (tracker modules) */
} R7F_MUSIC_PLAY_MODE;

extern ALLEGRO_AUDIO_STREAM *r7f_stream;
extern int r7f_music_state;
extern std::mutex r7f_music_state_mutex;
extern std::mutex r7f_music_mutex;
extern char r7f_music_thread_fn[R7F_MUSIC_FILENAME_SIZE];
extern float r7f_music_volume;
extern float r7f_new_music_volume;
extern float r7f_music_gain;
extern bool r7f_music_looping_disabled;
extern float r7f_music_fade_speed;
extern float r7f_music_target_volume;

bool r7f_play_music(const char *filename);
void r7f_stop_music(void);
void r7f_pause_music(void);
void r7f_resume_music(void);
void r7f_set_music_volume(float volume);
void r7f_set_new_music_volume(float volume);
float r7f_get_music_volume(void);
int r7f_get_music_state(void);
void r7f_disable_music_looping(void);
void r7f_fade_out_music(float speed);
void *r7f_play_music_thread(ALLEGRO_THREAD *thread, void *arg);
void *r7f_fade_music_thread(ALLEGRO_THREAD *thread, void *arg);

/* The play mode of a track; loop points are in seconds, length is the track's. */
R7F_MUSIC_PLAY_MODE _r7f_music_play_mode(const char *filename, bool looping_disabled, float loop_start,
                                         float loop_end, double length, double *from, double *to);
/* Waits for every worker and the fade thread to end (workers of stopped requests
   discard what they loaded). */
void _r7f_join_music_threads(void);
/* Joins every music thread and stops the music; runs before audio is shut down. */
void _r7f_shut_down_music(void);

#endif
