/* cinema_host: the game's side of the cut-scenes' host table. */
#include "game/cinema_host.h"

#include "game/instance.h"
#include "game/music_queue.h"
#include "modules/cinema.h"

#include "r7f/sound.h"

// Bridges the cut-scenes to the game through one table of functions: the music entries act on the
// instance's music queue, the sound entry streams a sample without using the instance, and the
// select entry reports the held flag of the current input.
static void _qb_cinema_queue_music(QB_INSTANCE *instance, const char *path)
{
    qb_queue_music(instance->music_queue, path);
}

static void _qb_cinema_finish_song(QB_INSTANCE *instance, float rate)
{
    qb_finish_current_song(instance->music_queue, rate);
}

static void _qb_cinema_play_music(QB_INSTANCE *instance, const char *path)
{
    qb_play_music(instance->music_queue, path);
}

static void _qb_cinema_play_sound(QB_INSTANCE *, const char *path, float volume, float pan)
{
    r7f_stream_sample(path, volume, pan);
}

static bool _qb_cinema_select_held(QB_INSTANCE *instance)
{
    return instance->user_input.select.held;
}

void qb_install_cinema_host(void)
{
    // Static, because only its address is passed on and a local table would be gone after the
    // return. The entries are positional, so their order must match the fields of QB_CINEMA_HOST.
    static const QB_CINEMA_HOST host = {_qb_cinema_queue_music, _qb_cinema_finish_song, _qb_cinema_play_music,
                                        _qb_cinema_play_sound, _qb_cinema_select_held};
    qb_set_cinema_host(&host);
}
