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
/* The playing track's position and length in seconds, 0 while no track plays (loading,
   paused, stopped or silenced by a fade); read under r7f_music_mutex. */
double r7f_get_music_position(void);
double r7f_get_music_length(void);
/* Plays the track at speed times its rate (1 is normal); nothing while no track plays
   or for a speed that is not a positive number. */
void r7f_set_music_speed(float speed);
void *r7f_play_music_thread(ALLEGRO_THREAD *thread, void *arg);
void *r7f_fade_music_thread(ALLEGRO_THREAD *thread, void *arg);

#endif
