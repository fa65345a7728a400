/* title internals: the single steps of the logo animation, the shadow alpha, and
   the calls the hand-over to a game makes, which tests replace. */
#ifndef QB_TITLE_INTERNAL_H
#define QB_TITLE_INTERNAL_H

#include "game/title.h"

struct QB_CINEMA;

/* what the hand-over calls to start a game and to read a story's intro script */
typedef struct QB_TITLE_HAND_OVER
{
    bool (*game_initialize)(QB_INSTANCE *instance, int flags);
    QB_CINEMA *(*load_cinema_script)(const char *path, float scale);
} QB_TITLE_HAND_OVER;

extern QB_TITLE_HAND_OVER qb_title_hand_over;

/* the background, the words and the foreground (also under the credits and endings) */
void _qb_draw_title_bg(QB_INSTANCE *instance);
/* one step of one letter: the hop, the depth, and whether it leaves at its next touch */
void qb_title_tile_logic(QB_TITLE_LETTER *letter, bool skip_hop, bool skip_depth, bool fly_off);
/* one depth step of all letters, then the drawing order sorted again */
void _qb_animate_title_logo(QB_INSTANCE *instance);
/* qsort comparator of two letter pointers: larger depth first */
int _qb_title_tile_sorter(const void *a, const void *b);
/* the alpha of a letter's shadow on the screen plane at that depth */
float qb_title_shadow_alpha(float depth);
/* places the eight letters as they start, in front of the screen */
void qb_place_title_letters(QB_INSTANCE *instance);

#endif
