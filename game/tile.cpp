/* tile: stand-in until letter-tile kits are complete. */
#include "game/tile.h"
#include "r7f/bitmap.h"

void qb_draw_single_tile(QB_TILE *kit, int piece, ALLEGRO_COLOR tint, float x, float y, float z, int flags)
{
    if(!kit || piece < 0 || piece >= 16 || !kit->piece[piece])
        return;
    r7f_draw_bitmap(kit->piece[piece], tint, x, y, z, flags);
}
