/* effects: screen fades and colour helpers. */
#include "game/effects.h"
#include "r7f/core.h"

#include <allegro5/allegro_primitives.h>

#include <cstdlib>

// Runs one colour fade at a time over the whole display. qb_fade_to stores both end colours and a
// length, qb_process_effects moves the current colour one step per call, and qb_render_effects
// paints it. The zeroed record starts idle and transparent, and a finished fade goes on being
// painted in its end colour until another fade or qb_stop_fade replaces it.
QB_EFFECTS *qb_create_effects_data(void)
{
    return static_cast<QB_EFFECTS *>(calloc(1, sizeof(QB_EFFECTS)));
}

void qb_destroy_effects_data(QB_EFFECTS *effects)
{
    free(effects);
}

void qb_fade_to(QB_EFFECTS *effects, ALLEGRO_COLOR from, ALLEGRO_COLOR to, int ticks)
{
    if(!effects)
        return;
    effects->from_color = from;
    effects->to_color = to;
    if(ticks <= 0)
    {
        /* Nothing to run: the fade has already arrived. */
        effects->total_ticks = effects->ticks_left = 0;
        effects->current_color = to;
        effects->active = false;
        return;
    }
    // current_color is left as it was, so the new fade first shows after the next
    // qb_process_effects.
    effects->total_ticks = effects->ticks_left = ticks;
    effects->active = true;
}

void qb_stop_fade(QB_EFFECTS *effects)
{
    if(!effects)
        return;
    effects->ticks_left = 0;
    effects->current_color = al_map_rgba_f(0, 0, 0, 0);
    /* A stopped fade no longer runs, so nothing waits on it for ever. */
    effects->active = false;
}

void qb_process_effects(QB_EFFECTS *effects)
{
    if(!effects || effects->ticks_left <= 0)
        return;
    effects->ticks_left--;
    if(effects->ticks_left == 0)
    {
        effects->active = false;
        effects->current_color = effects->to_color;
        return;
    }
    // A fade of 4 ticks gives t 0.25, 0.5 and 0.75; the fourth step takes the branch above and
    // lands exactly on to_color, free of rounding.
    float t = 1.0f - static_cast<float>(effects->ticks_left) / static_cast<float>(effects->total_ticks);
    effects->current_color = qb_fade_color(effects->from_color, effects->to_color, t);
}

void qb_render_effects(QB_EFFECTS *effects)
{
    if(!effects)
        return;
    unsigned char r, g, b, a;
    al_unmap_rgba(effects->current_color, &r, &g, &b, &a);
    if(a)
        al_draw_filled_rectangle(0, 0, r7f_virtual_display_width, r7f_virtual_display_height,
                                 effects->current_color);
}

ALLEGRO_COLOR qb_fade_color(ALLEGRO_COLOR from, ALLEGRO_COLOR to, float t)
{
    return al_map_rgba_f(from.r + t * (to.r - from.r), from.g + t * (to.g - from.g), from.b + t * (to.b - from.b),
                         from.a + t * (to.a - from.a));
}

// Alpha stays as it is, so the colour gets darker but covers just as much.
ALLEGRO_COLOR qb_darken_color(ALLEGRO_COLOR color, float f)
{
    return al_map_rgba_f(color.r * f, color.g * f, color.b * f, color.a);
}

ALLEGRO_COLOR qb_alpha_color(ALLEGRO_COLOR color, float f)
{
    return al_map_rgba_f(color.r * f, color.g * f, color.b * f, color.a * f);
}
