// STAND-IN: the music mode
/* music_mode: stand-in until this screen is complete; it draws a plain background. */
#include "game/music_mode.h"
#include "game/instance.h"
#include "game/instance_internal.h"

void qb_game_music_logic(QB_INSTANCE *)
{
}

void qb_game_music_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_music_quit_logic(QB_INSTANCE *)
{
}
