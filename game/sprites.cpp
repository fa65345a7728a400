/* sprites: stand-in until sprites are complete; slots are taken and freed. */
#include "game/sprites.h"
#include "game/session.h"

static bool _qb_sprite_is_pickup_or_effect(int kind)
{
    return kind == QB_SPRITE_HEALTH_BOX || kind == QB_SPRITE_LIGHT_BULB || kind == QB_SPRITE_HOURGLASS ||
           kind == QB_SPRITE_EFFECT;
}

int qb_game_add_sprite(QB_GAME *game, int kind)
{
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *sprite = &game->sprites[i];
        if(sprite->active)
            continue;
        sprite->kind = kind;
        if(_qb_sprite_is_pickup_or_effect(kind))
        {
            sprite->z = 0.0f;
            sprite->vx = 0.0f;
            sprite->vy = 0.0f;
            sprite->vz = -0.75f;
            sprite->state = 0;
        }
        sprite->active = true;
        return i;
    }
    return -1;
}

/* The debris burst comes with the sprites module; here the sprite only ends. */
void qb_explode_sprite(QB_SPRITE *sprite, QB_INSTANCE *)
{
    sprite->active = false;
}
