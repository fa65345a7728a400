/* sprites_internal: the sprites module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_SPRITES_INTERNAL_H
#define QB_SPRITES_INTERNAL_H

#include "game/sprites.h"

/* Where sprite drawing goes: the framework's animation drawing and the game's text
   drawing, unless a test installs its own table to record the calls. */
typedef struct QB_SPRITE_DRAW_DRIVER
{
    void (*draw)(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z, int flags);
    void (*draw_scaled)(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                        float scale, int flags);
    void (*draw_rotated)(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy, float x,
                         float y, float z, float angle, int flags);
    void (*draw_text)(R7F_FONT *font, ALLEGRO_COLOR color, ALLEGRO_COLOR outline_color, ALLEGRO_COLOR shadow_color,
                      float x, float y, float depth_offset, float second_offset, int flags, const char *text);
} QB_SPRITE_DRAW_DRIVER;

/* Where sprite sounds go: the instance's sample slot at a volume, pan and speed. */
typedef void (*QB_SPRITE_SOUND_PROC)(QB_INSTANCE *instance, int sample, float volume, float pan, float speed,
                                     void *data);

/* Test seams: null puts back the framework's drawing or sample playing. */
void _qb_set_sprite_draw_driver(const QB_SPRITE_DRAW_DRIVER *driver);
void _qb_set_sprite_sound_proc(QB_SPRITE_SOUND_PROC proc, void *data);
/* plays a sample slot of the instance (or hands it to the installed procedure); the
   sprites, the player and the hazards all sound through here */
void _qb_play_game_sample(QB_INSTANCE *instance, int sample, float volume, float pan);

#endif
