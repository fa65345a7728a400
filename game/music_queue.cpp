/* music_queue: queued songs and their fades over the framework's music player. */
#include "game/music_queue.h"
#include "r7f/music.h"
#include "r7f/path.h"

#include <cstdlib>
#include <cstring>

// Plays one song at a time and changes songs through three states: idle, playing and fading.
// Queued paths wait in order until the current song is asked to finish; the per-tick step then
// lowers the volume to zero and starts the first waiting song, or goes idle when none waits. A
// playing song is not watched for its own end, so a queued one waits for the finish request. The
// base volume is zero until it is set.
QB_MUSIC_QUEUE *qb_create_music_queue(void)
{
    QB_MUSIC_QUEUE *queue = static_cast<QB_MUSIC_QUEUE *>(calloc(1, sizeof(QB_MUSIC_QUEUE)));
    if(!queue)
        return nullptr;
    queue->fade_level = 1.0f;
    queue->fade_speed = QB_MUSIC_QUEUE_DEFAULT_FADE_SPEED;
    return queue;
}

void qb_destroy_music_queue(QB_MUSIC_QUEUE *queue)
{
    free(queue);
}

void qb_clear_music_queue(QB_MUSIC_QUEUE *queue)
{
    if(!queue)
        return;
    // Old paths stay in their slots; count alone says which of them are queued.
    queue->count = 0;
    queue->state = QB_MUSIC_QUEUE_IDLE;
    r7f_stop_music();
}

void qb_play_music(QB_MUSIC_QUEUE *queue, const char *path)
{
    if(!queue)
        return;
    qb_clear_music_queue(queue);
    r7f_set_music_volume(queue->base_volume);
    // Without a path, or when the song does not start, the queue stays idle, so the next tick can
    // start a song queued after this call.
    if(path && r7f_play_music(path))
        queue->state = QB_MUSIC_QUEUE_PLAYING;
}

int qb_queue_music(QB_MUSIC_QUEUE *queue, const char *path)
{
    if(!queue || !path || queue->count >= QB_MUSIC_QUEUE_SIZE)
        return 0;
    if(!r7f_format_path(queue->paths[queue->count], QB_MUSIC_QUEUE_PATH_SIZE, "a song", "%s", path))
        return 0;
    queue->count++;
    return 1;
}

void qb_finish_current_song(QB_MUSIC_QUEUE *queue, float rate)
{
    if(!queue)
        return;
    float speed = rate > 0.0f ? rate : QB_MUSIC_QUEUE_DEFAULT_FADE_SPEED;
    if(queue->state == QB_MUSIC_QUEUE_PLAYING)
    {
        queue->fade_level = 1.0f;
        queue->state = QB_MUSIC_QUEUE_FADING;
        queue->fade_speed = speed;
    }
    else if(queue->state == QB_MUSIC_QUEUE_FADING)
    {
        /* the rest of the fade takes as long as a whole one would; a fade that has not
           stepped yet keeps the full speed, so that it still ends */
        float remaining = 1.0f - queue->fade_level;
        queue->fade_speed = remaining > 0.0f ? remaining * speed : speed;
    }
}

/* Starts the first queued song at the base volume and moves the others up. */
static void _qb_start_next_song(QB_MUSIC_QUEUE *queue)
{
    r7f_set_new_music_volume(queue->base_volume);
    r7f_play_music(queue->paths[0]);
    queue->count--;
    // count is already lowered here: with three songs queued, two slots move up and slot 2 is
    // cleared.
    memmove(queue->paths[0], queue->paths[1], sizeof(queue->paths[0]) * queue->count);
    memset(queue->paths[queue->count], 0, sizeof(queue->paths[0]));
    queue->state = QB_MUSIC_QUEUE_PLAYING;
}

void qb_process_music_queue(QB_MUSIC_QUEUE *queue)
{
    if(!queue)
        return;
    if(queue->state == QB_MUSIC_QUEUE_IDLE)
    {
        if(queue->count > 0)
            _qb_start_next_song(queue);
    }
    else if(queue->state == QB_MUSIC_QUEUE_FADING)
    {
        // At a speed of 0.25 the levels are 0.75, 0.5, 0.25 and 0, so the fourth tick changes the
        // song.
        queue->fade_level -= queue->fade_speed;
        if(queue->fade_level > 0.0f)
            r7f_set_music_volume(queue->base_volume * queue->fade_level);
        else if(queue->count > 0)
            _qb_start_next_song(queue);
        else
        {
            r7f_stop_music();
            queue->state = QB_MUSIC_QUEUE_IDLE;
        }
    }
}

int qb_get_music_queue_state(QB_MUSIC_QUEUE *queue)
{
    return queue ? queue->state : QB_MUSIC_QUEUE_IDLE;
}

void qb_set_music_fade_speed(QB_MUSIC_QUEUE *queue, float speed)
{
    if(queue)
        queue->fade_speed = speed;
}

void qb_set_music_base_volume(QB_MUSIC_QUEUE *queue, float volume)
{
    if(!queue)
        return;
    queue->base_volume = volume;
    // A running fade keeps its proportion: volume 0.8 at level 0.5 gives 0.4, and later steps
    // scale the new base volume.
    if(queue->state == QB_MUSIC_QUEUE_FADING)
        r7f_set_music_volume(volume * queue->fade_level);
    else
        r7f_set_music_volume(volume);
}
