/* session_states: the intro, pause, continue, quit, win, tally, game over and done states. */
#ifndef QB_SESSION_STATES_H
#define QB_SESSION_STATES_H

struct QB_INSTANCE;

/* the puzzle penalty for letters left over */
void qb_game_tally_score(QB_INSTANCE *instance);
void qb_game_update_best_flags(QB_INSTANCE *instance);
/* the live game inside a cut-scene */
void qb_game_view_logic(QB_INSTANCE *instance);
void qb_game_view_render(QB_INSTANCE *instance);
/* the game standing still behind pause, continue and quit scenes */
void qb_game_paused_view_logic(QB_INSTANCE *instance);
void qb_ending_view_logic(QB_INSTANCE *instance);
void qb_ending_view_render(QB_INSTANCE *instance);
void qb_game_intro_logic(QB_INSTANCE *instance);
void qb_game_intro_render(QB_INSTANCE *instance);
void qb_game_over_logic(QB_INSTANCE *instance);
void qb_game_over_render(QB_INSTANCE *instance);
void qb_game_over_wait_logic(QB_INSTANCE *instance);
void qb_game_over_wait_render(QB_INSTANCE *instance);
void qb_game_paused_logic(QB_INSTANCE *instance);
void qb_game_paused_render(QB_INSTANCE *instance);
void qb_game_continue_logic(QB_INSTANCE *instance);
void qb_game_quit_logic(QB_INSTANCE *instance);
void qb_game_win_logic(QB_INSTANCE *instance);
void qb_game_win_render(QB_INSTANCE *instance);
void qb_game_tally_logic(QB_INSTANCE *instance);
void qb_game_tally_render(QB_INSTANCE *instance);
void qb_game_done_logic(QB_INSTANCE *instance);
void qb_game_done_render(QB_INSTANCE *instance);

#endif
