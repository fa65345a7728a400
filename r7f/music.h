/* music: one streamed track at a time, loaded and started on a worker thread. */
#ifndef R7F_MUSIC_H
#define R7F_MUSIC_H

#include <allegro5/allegro_audio.h>

extern ALLEGRO_AUDIO_STREAM *r7f_stream;

void r7f_stop_music(void);
void r7f_pause_music(void);
void r7f_resume_music(void);

#endif
