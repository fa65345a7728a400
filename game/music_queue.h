/* music_queue: smooth changes of song on the framework's single music stream. A caller
   queues the next song and asks the current one to finish; the queue fades the current
   song out, one step per logic tick, and then starts the next one at the base volume. */
#ifndef QB_MUSIC_QUEUE_H
#define QB_MUSIC_QUEUE_H

#include "r7f/core.h"

#include <cstdint>

#define QB_MUSIC_QUEUE_SIZE      8
#define QB_MUSIC_QUEUE_PATH_SIZE R7F_PATH_SIZE

#define QB_MUSIC_QUEUE_IDLE    0
#define QB_MUSIC_QUEUE_PLAYING 1
#define QB_MUSIC_QUEUE_FADING  2

/* the default fade: four seconds at 60 ticks per second */
#define QB_MUSIC_QUEUE_DEFAULT_FADE_SPEED (1.0f / 240.0f)

typedef struct QB_MUSIC_QUEUE
{
    char paths[QB_MUSIC_QUEUE_SIZE][QB_MUSIC_QUEUE_PATH_SIZE];
    int32_t count;
    int32_t state;
    float fade_level;
    float fade_speed;
    float base_volume;
} QB_MUSIC_QUEUE;

QB_MUSIC_QUEUE *qb_create_music_queue(void);
void qb_destroy_music_queue(QB_MUSIC_QUEUE *queue);

/* empties the queue and stops the music */
void qb_clear_music_queue(QB_MUSIC_QUEUE *queue);

/* empties the queue and starts a song at once, at the base volume */
void qb_play_music(QB_MUSIC_QUEUE *queue, const char *path);

/* 1 after queueing the song; 0 when the queue is full or the path does not fit a slot (refused with a line) */
int qb_queue_music(QB_MUSIC_QUEUE *queue, const char *path);

/* fades the current song out at rate per tick (0 or less: the default fade) */
void qb_finish_current_song(QB_MUSIC_QUEUE *queue, float rate);

/* one logic tick: starts a queued song when idle, steps a running fade */
void qb_process_music_queue(QB_MUSIC_QUEUE *queue);

int qb_get_music_queue_state(QB_MUSIC_QUEUE *queue);

/* 0 holds a running fade where it is; the default speed resumes it */
void qb_set_music_fade_speed(QB_MUSIC_QUEUE *queue, float speed);

/* stores the base volume and applies it at once (scaled by a running fade) */
void qb_set_music_base_volume(QB_MUSIC_QUEUE *queue, float volume);

#endif
