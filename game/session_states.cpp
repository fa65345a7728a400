// STAND-IN: the intro, pause, win, tally and game-over screens
/* session_states: stand-in until this screen is complete; it draws a plain background. */
#include "game/session_states.h"
#include "game/session_states_internal.h"
#include "game/instance.h"
#include "game/instance_internal.h"
#include "game/screen.h"

void qb_game_tally_score(QB_INSTANCE *)
{
}

void _qb_update_high_scores(QB_INSTANCE *)
{
}

void qb_game_update_best_flags(QB_INSTANCE *)
{
}

void qb_game_view_logic(QB_INSTANCE *)
{
}

void qb_game_view_render(QB_INSTANCE *instance)
{
    qb_game_render(instance);
}

void qb_game_paused_view_logic(QB_INSTANCE *)
{
}

void qb_ending_view_logic(QB_INSTANCE *)
{
}

void qb_ending_view_render(QB_INSTANCE *instance)
{
    qb_game_render(instance);
}

void qb_game_intro_logic(QB_INSTANCE *)
{
}

void qb_game_intro_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_over_logic(QB_INSTANCE *)
{
}

void qb_game_over_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_over_wait_logic(QB_INSTANCE *)
{
}

void qb_game_over_wait_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_paused_logic(QB_INSTANCE *)
{
}

void qb_game_paused_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_continue_logic(QB_INSTANCE *)
{
}

void qb_game_quit_logic(QB_INSTANCE *)
{
}

void qb_game_win_logic(QB_INSTANCE *)
{
}

void qb_game_win_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_tally_logic(QB_INSTANCE *)
{
}

void qb_game_tally_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_game_done_logic(QB_INSTANCE *)
{
}

void qb_game_done_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}
