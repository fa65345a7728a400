/* effects: the full-screen colour fade that covers every change of screen, and the
   colour helpers used throughout the game's drawing. Colours are premultiplied, so
   fading a colour scales its channels together with its alpha. */
#ifndef QB_EFFECTS_H
#define QB_EFFECTS_H

#include <allegro5/allegro.h>
#include <cstdint>

typedef struct QB_EFFECTS
{
    ALLEGRO_COLOR from_color;
    ALLEGRO_COLOR to_color;
    ALLEGRO_COLOR current_color;
    int32_t total_ticks;
    int32_t ticks_left;
    bool active;
} QB_EFFECTS;

QB_EFFECTS *qb_create_effects_data(void);
void qb_destroy_effects_data(QB_EFFECTS *effects);
void qb_fade_to(QB_EFFECTS *effects, ALLEGRO_COLOR from, ALLEGRO_COLOR to, int ticks);
void qb_stop_fade(QB_EFFECTS *effects);
void qb_process_effects(QB_EFFECTS *effects);
void qb_render_effects(QB_EFFECTS *effects);

ALLEGRO_COLOR qb_fade_color(ALLEGRO_COLOR from, ALLEGRO_COLOR to, float t);
ALLEGRO_COLOR qb_darken_color(ALLEGRO_COLOR color, float f);
ALLEGRO_COLOR qb_alpha_color(ALLEGRO_COLOR color, float f);

#endif
