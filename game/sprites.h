/* sprites: the character, hazards and power-ups that move over the board (stand-in:
   the record, taking a pool slot and ending a sprite; no per-tick behaviour or
   drawing yet). */
#ifndef QB_SPRITES_H
#define QB_SPRITES_H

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

struct R7F_COLLISION_OBJECT;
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
/* ends a sprite */
void qb_explode_sprite(QB_SPRITE *sprite, QB_INSTANCE *instance);

#endif
