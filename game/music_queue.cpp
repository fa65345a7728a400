/* music_queue: stand-in until the music queue is complete. */
#include "game/music_queue.h"

void qb_process_music_queue(QB_MUSIC_QUEUE *)
{
}

void qb_set_music_fade_speed(QB_MUSIC_QUEUE *, float)
{
}

int qb_queue_music(QB_MUSIC_QUEUE *, const char *)
{
    return 0;
}

void qb_finish_current_song(QB_MUSIC_QUEUE *, float)
{
}
