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

/* starts loading a track to play in place of the current one; false when sound is off or the load cannot start */
bool r7f_play_music(const char *filename);
/* stops the track and any load under way */
void r7f_stop_music(void);
/* pauses the track, or has a loading track start paused */
void r7f_pause_music(void);
/* resumes the paused track, or has a loading track start playing */
void r7f_resume_music(void);
/* sets the volume of the playing track and of tracks to come */
void r7f_set_music_volume(float volume);
/* sets the volume the next track starts at, leaving the playing one as it is */
void r7f_set_new_music_volume(float volume);
/* the volume of the playing track */
float r7f_get_music_volume(void);
/* R7F_MUSIC_STOPPED, _PLAYING, _PAUSED or _LOADING */
int r7f_get_music_state(void);
/* has every track requested from now on play once */
void r7f_disable_music_looping(void);
/* lowers the playing track by speed per second until it stops; nothing for a speed not above 0 */
void r7f_fade_out_music(float speed);
/* the playing track's position in seconds; 0 while no track plays (loading, paused, stopped or faded out) */
double r7f_get_music_position(void);
/* the playing track's length in seconds; 0 while no track plays or its length is not known */
double r7f_get_music_length(void);
/* plays the track at speed times its rate (1 is normal); nothing while no track plays or for a speed not above 0 */
void r7f_set_music_speed(float speed);
/* the worker that loads a requested track and swaps it in when it is still the newest request */
void *r7f_play_music_thread(ALLEGRO_THREAD *thread, void *arg);
/* the worker that lowers the fading track a step at a time and silences it at 0 */
void *r7f_fade_music_thread(ALLEGRO_THREAD *thread, void *arg);

#endif
