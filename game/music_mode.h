/* music_mode: the game as a music player ("SCENE"). The levels of the playlist are
   shown one after another with their scenery while their tracks play, under a block
   naming the level, its artist, the track and the musician. The end of a track
   cross-fades to the next entry's level and track; after the last one the screen
   fades to black and the title returns. Select held on the fast-forward button plays
   the track and the scenery eight times as fast. */
#ifndef QB_MUSIC_MODE_H
#define QB_MUSIC_MODE_H

#include <allegro5/allegro.h>

struct QB_INSTANCE;

/* one tick of the music mode */
void qb_game_music_logic(QB_INSTANCE *instance);
/* the scenery, the transport row and the track block (also under the scene pause) */
void qb_game_music_render(QB_INSTANCE *instance);
/* one tick of the fade out after QUIT in the scene pause, then the title */
void qb_game_music_quit_logic(QB_INSTANCE *instance);
/* the four labels of the track block */
void qb_game_render_music_static_info(float x, float y, float depth, ALLEGRO_COLOR color, QB_INSTANCE *instance);
/* the four values of the level in the current (0) or next (1) level slot */
void qb_game_render_music_info(int slot, float x, float y, float depth, ALLEGRO_COLOR color, float alpha,
                               QB_INSTANCE *instance);

/* true when the playlist position is at or beyond the last entry (an empty playlist too) */
bool qb_music_at_last_entry(const QB_INSTANCE *instance);
/* the level of a playlist entry, or -1 outside the playlist */
int qb_music_playlist_level(const QB_INSTANCE *instance, int entry);
/* lets the current track fade out and the screen fade to the title after it */
void qb_music_finish(QB_INSTANCE *instance);

#endif
