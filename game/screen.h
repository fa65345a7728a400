/* screen: draws a game on the 854 by 480 screen from its state alone: the level
   background, the board with the selector, particles and sprites, the guru
   apparition, the life meter with its moves-left hint, the level meter, the word
   being built, the score, the top and recent word lists, the touch magnifier, the
   pause button and the messages. Panel texts cast a shadow at depth 0 and are drawn
   at depth -8. */
#ifndef QB_SCREEN_H
#define QB_SCREEN_H

#include <allegro5/allegro.h>

#define QB_WORD_LIST_WIDTH 192.0f
#define QB_TEXT_DEPTH      (-8.0f)

struct QB_DICTIONARY;
struct QB_INSTANCE;
struct R7F_FONT;

void qb_game_render(QB_INSTANCE *instance);
/* one pass (shadow or text) of each word list, right-aligned at x - 16 */
void qb_game_render_top_words_list(float x, bool shadow, QB_INSTANCE *instance);
void qb_game_render_recent_words_list(float x, bool shadow, QB_INSTANCE *instance);
void qb_game_render_word_list_header(R7F_FONT *font, const char *text, float x, float y, bool shadow);
void qb_game_render_word_list_word(const QB_DICTIONARY *dictionary, R7F_FONT *font, int index, float x, float y,
                                   float alpha, bool shadow);
/* formatted text right-aligned at x, cut to 192 units and then ended in "..." */
void qb_draw_truncated_textf(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, const char *format, ...);

/* hops left before life runs out at this cost each; 0 when there is no number to
   show (no life left, or hops that cost nothing) */
int qb_game_moves_left(float life, float cost);
/* the hint's alpha: 0.125 at half life or less, fading to 0 at full life */
float qb_game_moves_left_alpha(float life);
/* whether the word may be exchanged now: valid, or invalid but exchangeable */
bool qb_game_word_exchangeable(const QB_INSTANCE *instance);

#endif
