/* music: stand-in until the music player is complete. */
#include "r7f/music.h"

ALLEGRO_AUDIO_STREAM *r7f_stream = nullptr;

void r7f_stop_music(void)
{
}

void r7f_pause_music(void)
{
}

void r7f_resume_music(void)
{
}
