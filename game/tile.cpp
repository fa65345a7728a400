/* tile: letter-tile kits, their shared atlas page and block drawing. */
#include "game/tile.h"

#include "r7f/atlas.h"
#include "r7f/bitmap.h"

#include <cmath>
#include <cstdlib>

#define QB_PAD_L R7F_BITMAP_PAD_LEFT
#define QB_PAD_R R7F_BITMAP_PAD_RIGHT
#define QB_PAD_T R7F_BITMAP_PAD_TOP
#define QB_PAD_B R7F_BITMAP_PAD_BOTTOM
#define QB_ALL_BORDERS \
    (R7F_ATLAS_BORDER_LEFT | R7F_ATLAS_BORDER_RIGHT | R7F_ATLAS_BORDER_TOP | R7F_ATLAS_BORDER_BOTTOM)

const int qb_tile_piece_padding[QB_TILE_MAX_PIECES] = {
    QB_PAD_L | QB_PAD_R | QB_PAD_T | QB_PAD_B, /* single */
    QB_PAD_L | QB_PAD_T,                         /* block: top row */
    QB_PAD_T,
    QB_PAD_R | QB_PAD_T,
    QB_PAD_L, /* middle rows */
    0,
    QB_PAD_R,
    QB_PAD_L | QB_PAD_B, /* bottom row */
    QB_PAD_B,
    QB_PAD_R | QB_PAD_B,
    QB_PAD_L | QB_PAD_T | QB_PAD_B, /* row */
    QB_PAD_T | QB_PAD_B,
    QB_PAD_R | QB_PAD_T | QB_PAD_B,
    QB_PAD_L | QB_PAD_R | QB_PAD_T, /* column */
    QB_PAD_L | QB_PAD_R,
    QB_PAD_L | QB_PAD_R | QB_PAD_B,
};

/* The piece sets in loading order: mask bit, first piece, piece count. */
static const int _qb_tile_sets[4][3] = {
    {QB_TILE_PIECES_SINGLE, QB_TILE_PIECE_SINGLE, 1},
    {QB_TILE_PIECES_ROW, QB_TILE_PIECE_ROW_LEFT, 3},
    {QB_TILE_PIECES_COLUMN, QB_TILE_PIECE_COLUMN_TOP, 3},
    {QB_TILE_PIECES_GRID, QB_TILE_PIECE_BLOCK_FIRST, 9},
};

/* Gives the kit an atlas page of its own, square in cells of the padded image size
   with room for each cell's border, and moves every loaded piece onto it; the
   sides a piece does not pad repeat their edge pixels into the border. */
static void _qb_build_tile_atlas(QB_TILE *kit, int count, int image_w, int image_h)
{
    if(count <= 0)
        return;
    /* Rounded up, so that counts such as 2 or 6 still fit on the one page. */
    int cells = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    kit->atlas = r7f_create_atlas(cells * (image_w + 4), cells * (image_h + 4));
    if(!kit->atlas)
        return;
    for(int i = 0; i < QB_TILE_MAX_PIECES; i++)
        if(kit->piece[i])
            r7f_add_bitmap_to_atlas(kit->atlas, &kit->piece[i]->bitmap, QB_ALL_BORDERS & ~qb_tile_piece_padding[i]);
}

QB_TILE *qb_load_tile(const char *name, int mask)
{
    QB_TILE *kit = static_cast<QB_TILE *>(calloc(1, sizeof(QB_TILE)));
    if(!kit)
        return nullptr;
    for(const auto &set : _qb_tile_sets)
    {
        if(!(mask & set[0]))
            continue;
        for(int i = set[1]; i < set[1] + set[2]; i++)
            kit->piece[i] = r7f_load_bitmap(name, qb_tile_piece_padding[i], false);
    }
    int count = 0, image_w = 0, image_h = 0;
    for(R7F_BITMAP *piece : kit->piece)
    {
        if(!piece || !piece->bitmap)
            continue;
        kit->step_x = piece->target_width;
        kit->step_y = piece->target_height;
        image_w = al_get_bitmap_width(piece->bitmap);
        image_h = al_get_bitmap_height(piece->bitmap);
        count++;
    }
    _qb_build_tile_atlas(kit, count, image_w, image_h);
    return kit;
}

void qb_draw_single_tile(const QB_TILE *kit, int piece, ALLEGRO_COLOR tint, float x, float y, float z, int flags)
{
    if(!kit || piece < 0 || piece >= QB_TILE_MAX_PIECES)
        return;
    r7f_draw_bitmap(kit->piece[piece], tint, x, y, z, flags);
}

/* Draws one line of n tiles: first piece, the middle piece repeated, last piece,
   stepping by (dx, dy). */
static void _qb_draw_tile_line(const QB_TILE *kit, const int pieces[3], ALLEGRO_COLOR tint, float x, float y,
                               float z, float dx, float dy, int n, int flags)
{
    for(int i = 0; i < n; i++)
    {
        int piece = i == 0 ? pieces[0] : i == n - 1 ? pieces[2] : pieces[1];
        qb_draw_single_tile(kit, piece, tint, x + static_cast<float>(i) * dx, y + static_cast<float>(i) * dy, z,
                            flags);
    }
}

void qb_draw_tile(const QB_TILE *kit, ALLEGRO_COLOR tint, float x, float y, float z, int w, int h, int flags)
{
    static const int row[3] = {QB_TILE_PIECE_ROW_LEFT, QB_TILE_PIECE_ROW_MIDDLE, QB_TILE_PIECE_ROW_RIGHT};
    static const int column[3] = {QB_TILE_PIECE_COLUMN_TOP, QB_TILE_PIECE_COLUMN_MIDDLE,
                                  QB_TILE_PIECE_COLUMN_BOTTOM};
    static const int block[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    if(!kit || w <= 0 || h <= 0)
        return;
    if(w == 1 && h == 1)
        qb_draw_single_tile(kit, QB_TILE_PIECE_SINGLE, tint, x, y, z, flags);
    else if(h == 1)
        _qb_draw_tile_line(kit, row, tint, x, y, z, kit->step_x, 0.0f, w, flags);
    else if(w == 1)
        _qb_draw_tile_line(kit, column, tint, x, y, z, 0.0f, kit->step_y, h, flags);
    else
    {
        for(int j = 0; j < h; j++)
        {
            const int *pieces = block[j == 0 ? 0 : j == h - 1 ? 2 : 1];
            _qb_draw_tile_line(kit, pieces, tint, x, y + static_cast<float>(j) * kit->step_y, z, kit->step_x, 0.0f, w,
                               flags);
        }
    }
}

bool qb_add_tile_to_atlas(R7F_ATLAS *atlas, QB_TILE *kit)
{
    if(!kit)
        return false;
    bool all = true;
    for(R7F_BITMAP *piece : kit->piece)
        if(piece && !r7f_add_bitmap_to_atlas(atlas, &piece->bitmap, QB_ALL_BORDERS))
            all = false;
    return all;
}

void qb_destroy_tile(QB_TILE *kit)
{
    if(!kit)
        return;
    /* The pieces are views of the atlas page, so they go first. */
    for(R7F_BITMAP *&piece : kit->piece)
    {
        r7f_destroy_bitmap(piece);
        piece = nullptr;
    }
    r7f_destroy_atlas(kit->atlas);
    free(kit);
}
