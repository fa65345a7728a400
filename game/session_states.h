/* session_states: the intro, pause, continue, quit, win, tally, game over and done states. */
#ifndef QB_SESSION_STATES_H
#define QB_SESSION_STATES_H

struct QB_INSTANCE;

/* the puzzle penalty for letters left over */
void qb_game_tally_score(QB_INSTANCE *instance);
/* the game's best word, and the mode's best word with its pending flag when beaten */
void qb_game_update_best_flags(QB_INSTANCE *instance);
/* the live game inside a cut-scene */
void qb_game_view_logic(QB_INSTANCE *instance);
void qb_game_view_render(QB_INSTANCE *instance);
/* the game stands still behind the pause, continue and quit scenes */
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
/* leaves the game and the program after the story's scene or the fade */
void qb_game_exit_logic(QB_INSTANCE *instance);
void qb_game_continue_logic(QB_INSTANCE *instance);
void qb_game_quit_logic(QB_INSTANCE *instance);
/* leaves the game through its exit for the title, with the theme and a fade in from black */
void qb_game_quit_to_title(QB_INSTANCE *instance);
void qb_game_win_logic(QB_INSTANCE *instance);
void qb_game_win_render(QB_INSTANCE *instance);
void qb_game_tally_logic(QB_INSTANCE *instance);
void qb_game_tally_render(QB_INSTANCE *instance);
void qb_game_done_logic(QB_INSTANCE *instance);
void qb_game_done_render(QB_INSTANCE *instance);

#endif
