/* sound_internal: the sound module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_SOUND_INTERNAL_H
#define R7F_SOUND_INTERNAL_H

#include "r7f/sound.h"

extern ALLEGRO_AUDIO_STREAM *_r7f_sample_stream[R7F_MAX_SAMPLE_STREAMS];
extern int _r7f_sample_stream_slot;

/* a stream of the file as the music and sample streams read it (four buffers of
   4096 samples); none for a pipe, a device or a directory, which could block */
ALLEGRO_AUDIO_STREAM *_r7f_open_audio_stream(const char *filename);

/* settings file */
void _r7f_get_sample_settings(const char *filename, float *loop_start, float *loop_end,
                              bool *loop_disabled, float *gain);
bool _r7f_get_sample_settings_path(const char *filename, char *out, int size);
double _r7f_parse_float(const char *text);

void _r7f_clean_up_sound_data(void);

/* seconds a sound server is given to answer at start-up, and the sound system to shut down */
#define R7F_AUDIO_START_WAIT 5.0
#define R7F_AUDIO_END_WAIT   3.0
/* installs audio and reserves the samples, waiting at most the seconds for the sound
   system; past them it says so and goes on without sound (false) */
bool _r7f_install_audio_within(int samples, double seconds);
/* the same in two halves, so that other start-up work runs while the sound system starts:
   the begin starts the install on a thread of its own (false when an earlier one given up on
   still runs), the finish waits for it at most the seconds */
bool _r7f_begin_audio_start(int samples);
bool _r7f_finish_audio_start(double seconds);
/* stops every stream and the music and shuts down the audio the framework installed;
   still inside that after the seconds, the process ends with status 0 (call it only
   once everything is saved) */
void _r7f_shut_down_audio_within(double seconds);

#endif
