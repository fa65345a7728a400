/* tutorial: the guided first game. It runs inside a real game (board, character,
   sprites, messages and scenery go on) while a text box over the board explains one
   thing at a time. Steps 0-13 teach the basics; from step 14 the steps of the game
   mode follow (story, casual, puzzle or guru); at chosen steps the player gets
   control to try what was explained and the step watches the outcome. Step 99 waits
   for the character to fly off the board, records the seen tutorials in the profile
   and restarts the game for real. */
#ifndef QB_TUTORIAL_H
#define QB_TUTORIAL_H

#define QB_TUTORIAL_STEP_DONE 99
#define QB_TUTORIAL_FIRST_MODE_STEP 14

struct QB_INSTANCE;

/* one tick of the tutorial state */
void qb_game_tutorial_logic(QB_INSTANCE *instance);
/* the game screen with the current step's text box */
void qb_game_tutorial_render(QB_INSTANCE *instance);

/* the story steps, 14 to 45: hazards and power-ups; nothing at other steps */
void qb_game_tutorial_logic_story(QB_INSTANCE *instance);
/* the casual steps, 14 to 23; nothing at other steps */
void qb_game_tutorial_logic_casual(QB_INSTANCE *instance);
/* the puzzle steps, 14 to 29, with the home tile; nothing at other steps */
void qb_game_tutorial_logic_puzzle(QB_INSTANCE *instance);
/* the guru steps, 14 to 21; nothing at other steps */
void qb_game_tutorial_logic_guru(QB_INSTANCE *instance);

/* the text box of the current story step, in a story game */
void qb_game_tutorial_render_story(QB_INSTANCE *instance);
/* the text box of the current casual step, in a casual game */
void qb_game_tutorial_render_casual(QB_INSTANCE *instance);
/* the text box of the current puzzle step, in a puzzle game */
void qb_game_tutorial_render_puzzle(QB_INSTANCE *instance);
/* the text box of the current guru step, in a guru game */
void qb_game_tutorial_render_guru(QB_INSTANCE *instance);

/* the state a pause returns to: the tutorial when it was paused, else play */
int qb_play_state_after_pause(const QB_INSTANCE *instance);

/* On select: goes to the given step and clears the touch state. The hover tile is
   reset either way. True when select was pressed. */
bool qb_tutorial_click_to_next_step(int step, QB_INSTANCE *instance);

#endif
