/* board: the 7 by 7 grid of letter tiles. New letters by weighted chance, a
   power-up from the bag as every thirtieth new tile, the refill of emptied tiles,
   the per-tick state and colour of every tile by reach and danger, drawing the
   tiles and their letters, and the particle rings laid over tiles. */
#ifndef QB_BOARD_H
#define QB_BOARD_H

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_BOARD_COLUMNS   7
#define QB_BOARD_ROWS      7
#define QB_BOARD_TILES     49
#define QB_BOARD_TILE_SIZE 48
#define QB_BOARD_X         179
#define QB_BOARD_Y         72
#define QB_BOARD_CENTER    24

#define QB_BOARD_TILE_STATE_PLAIN     0
#define QB_BOARD_TILE_STATE_REACHABLE 2
#define QB_BOARD_TILE_STATE_DIMMED    3

#define QB_BOARD_TILE_FLAG_POWERUP 0x4
#define QB_BOARD_TILE_FLAG_DANGER  0x8
#define QB_BOARD_TILE_FLAG_BLOCKED 0x10

/* tile codes besides the letters "A" to "Z" ("Q" stands for QU) */
#define QB_TILE_EMPTY       ' '
#define QB_TILE_HEALTH_BOX  '!'
#define QB_TILE_LIGHT_BULB  '?'
#define QB_TILE_HOURGLASS   '_'
#define QB_TILE_HOME        '@'
#define QB_TILE_DEBRIS      '0'
#define QB_TILE_UNFILLED    '\0'

#define QB_POWERUP_LIGHT_BULB 1
#define QB_POWERUP_HEALTH_BOX 2
#define QB_POWERUP_HOURGLASS  16

#define QB_POWERUP_BAG       32
#define QB_POWERUP_COUNTDOWN 30

#define QB_LETTERS 26

/* widest a tile's text is drawn: the tile's face less a margin on each side */
#define QB_TILE_TEXT_WIDTH 38.0f

struct QB_GAME;
struct QB_INSTANCE;
struct R7F_FONT;

typedef struct QB_BOARD_TILE
{
    char letter;
    int32_t state;
    ALLEGRO_COLOR color;
    uint8_t hazard_marker;
    uint32_t flags;
    int32_t frame_kind;
} QB_BOARD_TILE;

/* relative frequency of each letter A to Z among new tiles; also sets letter values */
extern const float qb_letter_weights[QB_LETTERS];

void qb_setup_board_tiles(QB_INSTANCE *instance);
void qb_clear_board_flags(QB_INSTANCE *instance);
char qb_board_generate_letter(bool allow_powerup, QB_INSTANCE *instance);
void qb_game_generate_powerups(QB_GAME *game);
void qb_board_generate_powerup_sprite(int row, int column, char code, QB_INSTANCE *instance);
void qb_board_generate_new_letters(QB_INSTANCE *instance);
void qb_board_regenerate(QB_INSTANCE *instance);
void qb_board_logic(QB_INSTANCE *instance);
void qb_board_render(QB_INSTANCE *instance);
/* the scale that keeps a text within the width: 1, or less for a wider text */
float qb_tile_text_scale(const R7F_FONT *font, const char *text, float width);
/* a tile's text centred at x with its line's top at y, scaled down to the width when wider */
void qb_draw_tile_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float width,
                       const char *text);
void qb_add_board_particle(ALLEGRO_COLOR color, int column, int row, int life, QB_INSTANCE *instance);
void qb_generate_board_particles(ALLEGRO_COLOR color, int column, int row, int steps, QB_INSTANCE *instance);

#endif
