/* sprites: everything that moves over the letter board during play. The player's
   character, the hazards (bomb, laser, spike), the power-up pickups (health box,
   light bulb, hourglass) and a floating "-100" effect. A pool of 64 sprites lives in
   the game record; each tick runs every sprite by its kind (falling, fuses, sweeps,
   bobbing, hits on the player), lets hazards and power-ups mark the board tiles, and
   rebuilds a draw list sorted back to front. Drawing puts shadows on the screen
   plane first, then the sprites; an ended hazard or power-up bursts into debris.
   Positions are board units: tile (c, r) has its top-left corner at (48c, 48r); z is
   0 on the board and negative above it. */
#ifndef QB_SPRITES_H
#define QB_SPRITES_H

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_MAX_SPRITES 64

#define QB_SPRITE_CHARACTER   0
#define QB_SPRITE_BOMB        1
#define QB_SPRITE_LASER       2
#define QB_SPRITE_HEALTH_BOX  3
#define QB_SPRITE_LIGHT_BULB  4
#define QB_SPRITE_HOURGLASS   5
#define QB_SPRITE_SPIKE       7
#define QB_SPRITE_EFFECT      8

#define QB_SPRITE_STATE_NORMAL 0
#define QB_SPRITE_STATE_HURT   1
#define QB_SPRITE_STATE_HAPPY  2
#define QB_SPRITE_STATE_SAD    3
#define QB_SPRITE_STATE_UP     4
#define QB_SPRITE_STATE_DOWN   5
#define QB_SPRITE_STATE_LEFT   6
#define QB_SPRITE_STATE_RIGHT  7

/* the draw list holds the character and every pool sprite */
#define QB_MAX_SPRITE_DRAW_LIST (QB_MAX_SPRITES + 1)

struct R7F_ANIMATION;
struct R7F_COLLISION_OBJECT;
struct R7F_FONT;
struct QB_BOARD_TILE;
struct QB_GAME;
struct QB_INSTANCE;

typedef struct QB_SPRITE
{
    int32_t kind;
    int32_t state;
    float x, y;
    float z;
    float angle;
    float vx, vy, vz;
    float size;
    int32_t counter;
    R7F_COLLISION_OBJECT *cobject;
    int32_t tick;
    float pulse;
    bool active;
    int32_t hold;
} QB_SPRITE;

/* takes the first free pool slot for a sprite of this kind; its index, or -1 when
   all are in use */
int qb_game_add_sprite(QB_GAME *game, int kind);
/* the kind's starting values for a power-up or effect record */
QB_SPRITE *qb_game_initialize_sprite(QB_SPRITE *sprite);

/* one tick of the character and every active pool sprite; rebuilds the draw list */
void qb_game_sprite_logic(QB_GAME *game, QB_INSTANCE *instance);
/* one tick of one sprite, by its kind */
void qb_sprite_logic(QB_SPRITE *sprite, QB_INSTANCE *instance);
/* the bobbing over its tile that every power-up shares */
void qb_sprite_powerup_common_logic(QB_SPRITE *sprite);
/* ends a hazard or power-up in a burst of debris */
void qb_explode_sprite(QB_SPRITE *sprite, QB_INSTANCE *instance);
/* the column and row of the tile under a sprite: trunc(x) / 48 and trunc(y) / 48,
   outside 0 .. 6 when the sprite is off the board */
int qb_sprite_column(const QB_SPRITE *sprite);
int qb_sprite_row(const QB_SPRITE *sprite);
/* the board tile under a sprite; none when the sprite is off the board */
QB_BOARD_TILE *qb_tile_under_sprite(const QB_SPRITE *sprite, QB_INSTANCE *instance);

/* depth order for the standard sort: back (smaller y + size) first */
int qb_sprite_sorter(const void *a, const void *b);
void qb_sprite_list_sort(QB_SPRITE **list, int count);

void qb_sprite_shadow_render(QB_SPRITE *sprite, QB_INSTANCE *instance);
void qb_sprite_render(QB_SPRITE *sprite, QB_INSTANCE *instance);

#endif
