/* music_queue: queued songs and their fades. */
#ifndef QB_MUSIC_QUEUE_H
#define QB_MUSIC_QUEUE_H

struct QB_MUSIC_QUEUE;

void qb_process_music_queue(QB_MUSIC_QUEUE *queue);
void qb_set_music_fade_speed(QB_MUSIC_QUEUE *queue, float speed);
int qb_queue_music(QB_MUSIC_QUEUE *queue, const char *path);
void qb_finish_current_song(QB_MUSIC_QUEUE *queue, float rate);

#endif
