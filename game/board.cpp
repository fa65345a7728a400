/* board: letters, power-ups, refills, tile colours, drawing and particle rings. */
#include "game/board.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/session.h"
#include "game/sprites.h"
#include "game/tile.h"
#include "r7f/font.h"
#include "r7f/rng.h"
#include "r7f/sound.h"

#include <cstdlib>

// Fills, colours and draws the grid kept row by row in instance->game.tiles. New tile codes come
// from qb_board_generate_letter, which returns a weighted letter or, when its countdown runs out,
// a power-up from the game's bag. A power-up exists twice, as a code in its tile and as a sprite
// over it, and the refill asks for both. qb_board_logic turns flags, letters and the player's
// place into a colour per tile, which qb_board_render only reads, so the logic has to run first
// for a frame to show the current board.
#define QB_SAMPLE_DESTROY        17
#define QB_ANIMATION_PARTICLE    1
#define QB_TILE_KIT_BOARD        2
#define QB_FONT_LETTERS          2

// The weights add up to 126.1 and need no fixed total, because each draw sums them anew. E gets
// 12.2 / 126.1, about 9.7 percent; raising one weight lowers the chance of the other letters.
const float qb_letter_weights[QB_LETTERS] = {
    9.5f, 3.1f, 5.5f, 4.4f, 12.2f, 2.8f, 3.5f, 4.0f, 8.5f, 1.2f, 2.1f, 6.5f, 4.0f,
    7.7f, 8.2f, 4.2f, 1.1f, 8.6f, 6.7f, 8.0f, 4.6f, 2.0f, 2.3f, 1.3f, 2.8f, 1.3f,
};

/* tile code of each power-up kind, indexed by kind - 1 */
static const char _qb_powerup_code[16] = {
    QB_TILE_LIGHT_BULB, QB_TILE_HEALTH_BOX, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, QB_TILE_HOURGLASS,
};

static QB_BOARD_TILE *_qb_tile(QB_INSTANCE *instance, int column, int row)
{
    return &instance->game.tiles[row * QB_BOARD_COLUMNS + column];
}

static char _qb_powerup_kind_code(int kind)
{
    if(kind < 1 || kind > 16)
        return 0;
    return _qb_powerup_code[kind - 1];
}

static bool _qb_is_powerup_sprite(const QB_SPRITE *sprite)
{
    return sprite->active && (sprite->kind == QB_SPRITE_HEALTH_BOX || sprite->kind == QB_SPRITE_LIGHT_BULB ||
                              sprite->kind == QB_SPRITE_HOURGLASS);
}

/* gives each tile its piece of the 3 by 3 frame: 1 2 3 / 4 5 6 / 7 8 9 */
void qb_setup_board_tiles(QB_INSTANCE *instance)
{
    for(int row = 0; row < QB_BOARD_ROWS; row++)
    {
        // The outer rows and columns give band 0 or 2, those between give 1. The top right tile
        // gets 0 * 3 + 2 + 1 = 3, the bottom left 2 * 3 + 0 + 1 = 7.
        int band_y = row == 0 ? 0 : (row == QB_BOARD_ROWS - 1 ? 2 : 1);
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
        {
            int band_x = column == 0 ? 0 : (column == QB_BOARD_COLUMNS - 1 ? 2 : 1);
            _qb_tile(instance, column, row)->frame_kind = band_y * 3 + band_x + 1;
        }
    }
}

void qb_clear_board_flags(QB_INSTANCE *instance)
{
    for(int i = 0; i < QB_BOARD_TILES; i++)
    {
        instance->game.tiles[i].flags = 0;
        instance->game.tiles[i].hazard_marker = 0;
    }
}

/* A weighted letter from the game's own generator; "Z" when rounding leaves the
   draw above every running total. */
static char _qb_weighted_letter(QB_GAME *game)
{
    float sum = 0.0f;
    for(int i = 0; i < QB_LETTERS; i++)
        sum += qb_letter_weights[i];
    // r is a point along the summed weights, and the first running total above it names the
    // letter. With r = 10.0, A's total of 9.5 is too low and B's 12.6 is above, so the result is
    // B.
    float r = static_cast<float>(r7f_drand(&game->rng_state) * sum);
    float total = 0.0f;
    for(int i = 0; i < QB_LETTERS; i++)
    {
        total += qb_letter_weights[i];
        if(total > r)
            return static_cast<char>('A' + i);
    }
    return 'Z';
}

/* The older power-up gives way to the new one: it explodes and its tile empties. */
static void _qb_replace_old_powerup(QB_INSTANCE *instance)
{
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *sprite = &instance->game.sprites[i];
        if(!_qb_is_powerup_sprite(sprite))
            continue;
        // The tile is looked up before the explosion, while the sprite is still unchanged. The
        // return below ends the search, so one call removes one power-up at most.
        QB_BOARD_TILE *tile = qb_tile_under_sprite(sprite, instance);
        qb_explode_sprite(sprite, instance);
        if(tile)
            tile->letter = QB_TILE_EMPTY;
        r7f_play_sample(instance->sample[QB_SAMPLE_DESTROY], 1.0f, 0.0f, 1.0f);
        return;
    }
}

/* Takes a random kind out of the bag, refilling the bag once it runs dry. */
static char _qb_draw_from_bag(QB_GAME *game)
{
    // The bag must hold something here, or the remainder would divide by zero;
    // qb_board_generate_letter checks that first. The pick uses qb_rand, while letters are drawn
    // with the game's rng_state.
    int i = qb_rand() % game->powerup_bag_count;
    char code = _qb_powerup_kind_code(game->powerup_bag[i]);
    for(int j = i; j < game->powerup_bag_count - 1; j++)
        game->powerup_bag[j] = game->powerup_bag[j + 1];
    game->powerup_bag_count--;
    // Refilling right after the last draw means that the bag is left empty only when no power-up
    // switch is on.
    if(game->powerup_bag_count <= 0)
        qb_game_generate_powerups(game);
    return code;
}

char qb_board_generate_letter(bool allow_powerup, QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    if(game->powerups_on && allow_powerup)
    {
        // Only calls that allow power-ups count. Starting from 30, the first 29 return letters and
        // the 30th brings the countdown to 0.
        game->powerup_countdown--;
        if(game->powerup_countdown <= 0)
        {
            // Reset before the bag is looked at, so with an empty bag the next attempt is again 30
            // tiles away.
            game->powerup_countdown = QB_POWERUP_COUNTDOWN;
            /* a story without power-up kinds has an empty bag: a letter then */
            if(game->powerup_bag_count > 0)
            {
                _qb_replace_old_powerup(instance);
                return _qb_draw_from_bag(game);
            }
        }
    }
    return _qb_weighted_letter(game);
}

static void _qb_add_to_bag(QB_GAME *game, int kind, int n)
{
    for(int i = 0; i < n && game->powerup_bag_count < QB_POWERUP_BAG; i++)
        game->powerup_bag[game->powerup_bag_count++] = kind;
}

void qb_game_generate_powerups(QB_GAME *game)
{
    // Kinds left over from before are discarded. With all three switches on the bag holds 1 + 3 +
    // 4 = 8 entries, so eight draws give one light bulb, three hourglasses and four health boxes
    // in random order.
    game->powerup_bag_count = 0;
    if(game->light_bulb_switch)
        _qb_add_to_bag(game, QB_POWERUP_LIGHT_BULB, 1);
    if(game->hourglass_switch)
        _qb_add_to_bag(game, QB_POWERUP_HOURGLASS, 3);
    if(game->health_box_switch)
        _qb_add_to_bag(game, QB_POWERUP_HEALTH_BOX, 4);
}

void qb_board_generate_powerup_sprite(int row, int column, char code, QB_INSTANCE *instance)
{
    int kind;
    switch(code)
    {
        case QB_TILE_LIGHT_BULB: kind = QB_SPRITE_LIGHT_BULB; break;
        case QB_TILE_HOURGLASS: kind = QB_SPRITE_HOURGLASS; break;
        case QB_TILE_HEALTH_BOX: kind = QB_SPRITE_HEALTH_BOX; break;
        // Letters end here, which lets the refill call this for each new tile without testing its
        // code.
        default: return;
    }
    int index = qb_game_add_sprite(&instance->game, kind);
    if(index < 0)
        return;
    QB_SPRITE *sprite = &instance->game.sprites[index];
    // Positions are relative to the board, without QB_BOARD_X and QB_BOARD_Y. Row 2, column 5
    // gives x = 240, y = 96 and the tile index 2 * 7 + 5 = 19 as the counter.
    sprite->x = static_cast<float>(QB_BOARD_TILE_SIZE * column);
    sprite->y = static_cast<float>(QB_BOARD_TILE_SIZE * row);
    sprite->counter = row * QB_BOARD_COLUMNS + column;
    if(kind == QB_SPRITE_HOURGLASS)
        sprite->angle = 0.0f;
    if(kind == QB_SPRITE_HEALTH_BOX)
        sprite->tick = 0;
}

/* Refills every empty tile but the one the player stands on. */
void qb_board_generate_new_letters(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = &instance->game.players[0];
    for(int row = 0; row < QB_BOARD_ROWS; row++)
    {
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
        {
            QB_BOARD_TILE *tile = _qb_tile(instance, column, row);
            if(tile->letter != QB_TILE_EMPTY || (column == player->column && row == player->row))
                continue;
            // This call may empty an older power-up's tile while the scan is under way. A tile
            // still ahead can be refilled in this pass; one already passed stays empty until a
            // later refill.
            tile->letter = qb_board_generate_letter(true, instance);
            qb_board_generate_powerup_sprite(row, column, tile->letter, instance);
        }
    }
}

void qb_board_regenerate(QB_INSTANCE *instance)
{
    for(int i = 0; i < QB_BOARD_TILES; i++)
    {
        QB_BOARD_TILE *tile = &instance->game.tiles[i];
        switch(tile->letter)
        {
            case ' ': case '!': case '0': case '2': case '3': case '?':
                // With power-ups not allowed, neither the countdown nor the bag moves. Unlike the
                // refill, this does not spare the tile under the player.
                tile->letter = qb_board_generate_letter(false, instance);
                break;
            default:
                break;
        }
    }
}

static ALLEGRO_COLOR _qb_tile_palette(uint32_t flags)
{
    // Danger is tested first, so a tile with both flags shows the danger colour.
    if(flags & QB_BOARD_TILE_FLAG_DANGER)
        return al_map_rgba(255, 155, 155, 204);
    if(flags & QB_BOARD_TILE_FLAG_POWERUP)
        return al_map_rgba(255, 223, 96, 204);
    return al_map_rgba(162, 180, 213, 204);
}

/* Dimmed: the player's tile while standing, and every empty tile; reachable: the
   square of side 2m - 1 around the player; plain: the rest. */
void qb_board_logic(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = &instance->game.players[0];
    int range = player->move_range;
    for(int row = 0; row < QB_BOARD_ROWS; row++)
    {
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
        {
            QB_BOARD_TILE *tile = _qb_tile(instance, column, row);
            ALLEGRO_COLOR palette = _qb_tile_palette(tile->flags);
            bool own = column == player->column && row == player->row;
            if((own && player->motion == QB_PLAYER_MOTION_STAND) || tile->letter == QB_TILE_EMPTY)
            {
                tile->state = QB_BOARD_TILE_STATE_DIMMED;
                tile->color = qb_darken_color(palette, 0.4f);
            }
            else if(std::abs(column - player->column) < range && std::abs(row - player->row) < range)
            {
                tile->state = QB_BOARD_TILE_STATE_REACHABLE;
                tile->color = palette;
            }
            else
            {
                tile->state = QB_BOARD_TILE_STATE_PLAIN;
                tile->color = qb_darken_color(palette, 0.6f);
            }
        }
    }
}

/* the text a tile shows, or none */
static const char *_qb_tile_text(char code, char *buffer)
{
    // The result may point into the caller's buffer, which needs 2 bytes, so it is good only until
    // the buffer is written again.
    switch(code)
    {
        case 'Q': return "Qu";
        case QB_TILE_HEALTH_BOX: case QB_TILE_DEBRIS: case QB_TILE_LIGHT_BULB: case QB_TILE_HOURGLASS:
        case QB_TILE_UNFILLED:
            return nullptr;
        default:
            buffer[0] = code;
            buffer[1] = 0;
            return buffer;
    }
}

/* "Qu" in the letter font is wider than a tile's face, so it alone is set smaller. */
float qb_tile_text_scale(const R7F_FONT *font, const char *text, float width)
{
    // Text is never enlarged: 50 wide in a width of 38 gives 38 / 50 = 0.76, while 30 wide stays
    // at 1. A missing font or text, or a width of 0 or less, also gives 1.
    float w = font && text ? r7f_get_text_width(font, text) : 0.0f;
    return width > 0.0f && w > width ? width / w : 1.0f;
}

void qb_draw_tile_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float width, const char *text)
{
    float scale = qb_tile_text_scale(font, text, width);
    // Half of the height lost to scaling goes above the text, which keeps it in the middle of its
    // line. Scale 0.76 and a line height of 40 give 0.24 * 40 / 2 = 4.8.
    float lowered = (1.0f - scale) * r7f_get_font_line_height(font) / 2.0f;
    r7f_draw_scaled_text(font, color, x, y + lowered, 0.0f, scale, R7F_FONT_ALIGN_CENTER, text);
}

void qb_board_render(QB_INSTANCE *instance)
{
    // All faces are drawn before the first letter, so no face can cover a neighbour's letter.
    // Without a kit the letters are still drawn.
    const QB_TILE *kit = instance->tile[QB_TILE_KIT_BOARD];
    if(kit)
    {
        for(int row = 0; row < QB_BOARD_ROWS; row++)
            for(int column = 0; column < QB_BOARD_COLUMNS; column++)
            {
                const QB_BOARD_TILE *tile = _qb_tile(instance, column, row);
                qb_draw_single_tile(kit, tile->frame_kind, tile->color, QB_BOARD_X + column * kit->step_x,
                                    QB_BOARD_Y + row * kit->step_y, 0.0f, 0);
            }
    }
    ALLEGRO_COLOR black = al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f);
    char buffer[2];
    for(int row = 0; row < QB_BOARD_ROWS; row++)
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
        {
            // 203 is QB_BOARD_X plus half a tile, 179 + 24, as the text is centred at x. Letters
            // step by a fixed 48, so a kit with another step would part them from their faces.
            const char *text = _qb_tile_text(_qb_tile(instance, column, row)->letter, buffer);
            if(text)
                qb_draw_tile_text(instance->font[QB_FONT_LETTERS], black, 203.0f + 48.0f * column,
                                  74.0f + 48.0f * row, QB_TILE_TEXT_WIDTH, text);
        }
}

void qb_add_board_particle(ALLEGRO_COLOR color, int column, int row, int life, QB_INSTANCE *instance)
{
    qb_add_particle(instance->game_particles, QB_PARTICLE_FLASH, instance->animation[QB_ANIMATION_PARTICLE], color,
                    static_cast<float>(QB_BOARD_X + QB_BOARD_TILE_SIZE * column),
                    static_cast<float>(QB_BOARD_Y + QB_BOARD_TILE_SIZE * row), 0.0f,
                    static_cast<float>(QB_BOARD_TILE_SIZE), life, 0);
}

static bool _qb_on_board(int n)
{
    // Serves rows as well as columns, which works because both counts are 7.
    return n >= 0 && n < QB_BOARD_COLUMNS;
}

/* Square rings of flashes spreading out from a tile; outer rings live longer. */
void qb_generate_board_particles(ALLEGRO_COLOR color, int column, int row, int steps, QB_INSTANCE *instance)
{
    // Rings run from 1 to steps - 1, so the tile itself gets no flash and steps of 1 or less add
    // nothing. With steps at 4 the rings live 12, 14 and 16.
    for(int s = 1; s < steps; s++)
    {
        int left = column - s, right = column + s, top = row - s, bottom = row + s;
        int life = 12 + 2 * (s - 1);
        for(int k = left; k <= right; k++)
        {
            if(!_qb_on_board(k))
                continue;
            if(top >= 0)
                qb_add_board_particle(color, k, top, life, instance);
            if(bottom < QB_BOARD_ROWS)
                qb_add_board_particle(color, k, bottom, life, instance);
        }
        // The rows above already covered the corners, so the sides leave them out; otherwise each
        // corner would get two flashes. Ring 1 has 3 + 3 + 1 + 1 = 8 tiles before clipping.
        for(int j = top + 1; j < bottom; j++)
        {
            if(!_qb_on_board(j))
                continue;
            if(left >= 0)
                qb_add_board_particle(color, left, j, life, instance);
            if(right < QB_BOARD_COLUMNS)
                qb_add_board_particle(color, right, j, life, instance);
        }
    }
}
