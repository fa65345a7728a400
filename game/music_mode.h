/* music_mode: plays the levels as a playlist. */
#ifndef QB_MUSIC_MODE_H
#define QB_MUSIC_MODE_H

struct QB_INSTANCE;

void qb_game_music_logic(QB_INSTANCE *instance);
void qb_game_music_render(QB_INSTANCE *instance);
void qb_game_music_quit_logic(QB_INSTANCE *instance);

#endif
