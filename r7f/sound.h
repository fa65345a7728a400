/* sound: sound effects with volume, pan and speed, streamed samples in a ring of 32
   streams, a queue of samples played one after another, positional pan and gain, and
   the settings file that may sit beside any sound or music file (its name with the
   extension replaced by ".ini": section "loop" keys "disabled", "start" and "end",
   section "settings" key "gain"). Everything that plays needs R7F_INIT_SOUND. */
#ifndef R7F_SOUND_H
#define R7F_SOUND_H

#include <allegro5/allegro_audio.h>

#define R7F_MAX_SAMPLE_STREAMS 32
#define R7F_MAX_QUEUED_SAMPLES 32
#define R7F_MAX_SOUND_GAIN     10.0f

extern float r7f_sound_volume;
extern ALLEGRO_SAMPLE_ID r7f_sample_id;
/* Queued samples are borrowed: the caller keeps each one alive until it has played. */
extern ALLEGRO_SAMPLE *r7f_sample_queue[R7F_MAX_QUEUED_SAMPLES];
extern int r7f_queued_samples;
extern ALLEGRO_SAMPLE_INSTANCE *r7f_queue_sample_instance;

/* sets the master volume every effect, stream and queued sample is scaled by */
void r7f_set_sound_volume(float volume);
/* the master sound volume */
float r7f_get_sound_volume(void);
/* plays a sample once, scaled by the master volume; false when sound is off or it cannot play */
bool r7f_play_sample(ALLEGRO_SAMPLE *sample, float volume, float pan, float speed);

/* streamed samples; the ring owns every stream it returns */
ALLEGRO_AUDIO_STREAM *r7f_stream_sample(const char *filename, float volume, float pan);

/* the sample queue */
bool r7f_queue_sample(ALLEGRO_SAMPLE *sample);
/* empties the queue and stops the queued sample playing */
void r7f_clear_sample_queue(void);
/* always null: the queue does not hand out its samples */
ALLEGRO_SAMPLE *r7f_get_queue_sample(void);
/* starts the next queued sample once the one playing has ended; call once a frame */
void r7f_poll_sound_queue(void);

/* positional sound */
float r7f_get_sound_position(float listener_x, float listener_y, float source_x, float source_y);
/* the gain of a source heard by the listener, falling to 0 at range, scaled by the master volume */
float r7f_get_sound_gain(float listener_x, float listener_y, float source_x, float source_y, float range);

#endif
