/* sprites: the pool, the per-kind tick, board marks, hits, debris and drawing. */
#include "game/sprites.h"
#include "game/sprites_internal.h"
#include "game/board.h"
#include "game/characters.h"
#include "game/instance.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/random.h"
#include "game/session.h"
#include "game/text.h"
#include "r7f/animation.h"
#include "r7f/collision.h"
#include "r7f/font.h"
#include "r7f/rng.h"
#include "r7f/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

/* animation slots */
#define QB_ANIMATION_BOMB              5
#define QB_ANIMATION_LASER             6
#define QB_ANIMATION_HEALTH            7
#define QB_ANIMATION_SPIKE             8
#define QB_ANIMATION_BULB              10
#define QB_ANIMATION_DEBRIS            11
#define QB_ANIMATION_SPIKE_LANDED      12
#define QB_ANIMATION_BOMB_SHADOW       21
#define QB_ANIMATION_LASER_SHADOW      22
#define QB_ANIMATION_HEALTH_SHADOW     23
#define QB_ANIMATION_SPIKE_SHADOW      24
#define QB_ANIMATION_BULB_SHADOW       25
#define QB_ANIMATION_HOURGLASS         26
#define QB_ANIMATION_HOURGLASS_SHADOW  27

/* font slots */
#define QB_FONT_LINE    2
#define QB_FONT_EFFECT  4
#define QB_FONT_WARNING 5

/* sample slots */
#define QB_SAMPLE_LAND    1
#define QB_SAMPLE_BOMB    8
#define QB_SAMPLE_SPIKE   9
#define QB_SAMPLE_SWOOSH  15
#define QB_SAMPLE_HURT    16
#define QB_SAMPLE_DESTROY 17

#define QB_BOX_STEP       32
// Gravity is clamped to exactly this value, so a speed equal to it marks a bomb's first hard
// impact in _qb_bomb_fall.
#define QB_MAX_FALL_SPEED 14.0f
// Height runs negative upwards with the board at 0, so this point lies 280 units above the board.
#define QB_SWOOSH_HEIGHT  -280.0f
#define QB_FUSE           300
// Counted in tiles to each side of the bomb, which makes the blast a square of 5 by 5 tiles.
#define QB_BLAST_REACH    2
// The red tint divides the counter by 30 and the hurt state lasts 30 ticks in _qb_character_logic,
// so a change here has to be matched in both places.
#define QB_HURT_TICKS     30
// Shared by the laser's removal and its warning, so both agree on when a laser is outside on the
// right or at the bottom.
#define QB_LASER_FAR_EDGE 372.0f
#define QB_DEBRIS_COUNT   10

// The entries are positional: plain, scaled and rotated drawing, then text, in the order of the
// driver's fields.
static const QB_SPRITE_DRAW_DRIVER _qb_framework_draw_driver = {
    r7f_draw_animation,
    r7f_draw_scaled_animation,
    r7f_draw_rotated_animation,
    qb_draw_text,
};

// Starts as a copy of the framework's table, so drawing works without a driver ever being set.
static QB_SPRITE_DRAW_DRIVER _qb_sprite_draw = _qb_framework_draw_driver;
static QB_SPRITE_SOUND_PROC _qb_sprite_sound_proc = nullptr;
static void *_qb_sprite_sound_data = nullptr;

// The table is copied, so the caller's struct need not outlive the call. Passing null brings the
// framework's drawing back.
void _qb_set_sprite_draw_driver(const QB_SPRITE_DRAW_DRIVER *driver)
{
    _qb_sprite_draw = driver ? *driver : _qb_framework_draw_driver;
}

// While a proc is set it replaces playback rather than adding to it; null returns to real samples.
// The data pointer is only kept and handed back, so what it points to must stay valid as long as
// the proc uses it.
void _qb_set_sprite_sound_proc(QB_SPRITE_SOUND_PROC proc, void *data)
{
    _qb_sprite_sound_proc = proc;
    _qb_sprite_sound_data = data;
}

void _qb_play_game_sample(QB_INSTANCE *instance, int sample, float volume, float pan)
{
    // The proc gets the same volume and pan as real playback would, with the speed fixed at 1.0 on
    // both paths.
    if(_qb_sprite_sound_proc)
    {
        _qb_sprite_sound_proc(instance, sample, volume, pan, 1.0f, _qb_sprite_sound_data);
        return;
    }
    r7f_play_sample(instance->sample[sample], volume, pan, 1.0f);
}

/* ---- shared helpers -------------------------------------------------------- */

static QB_SPRITE *_qb_character_sprite(QB_INSTANCE *instance)
{
    return &instance->game.players[0].sprite;
}

/* a sound placed by the sprite's position as heard from the character */
static void _qb_sprite_play_panned(const QB_SPRITE *sprite, QB_INSTANCE *instance, int sample)
{
    const QB_SPRITE *character = _qb_character_sprite(instance);
    _qb_play_game_sample(instance, sample, 1.0f, r7f_get_sound_position(character->x, character->y, sprite->x, sprite->y));
}

int qb_sprite_column(const QB_SPRITE *sprite)
{
    // The cast and the division both drop the fraction towards zero, so a position less than one
    // tile left of the board still gives column 0, not -1. Rows behave the same way.
    return static_cast<int>(sprite->x) / QB_BOARD_TILE_SIZE;
}

int qb_sprite_row(const QB_SPRITE *sprite)
{
    return static_cast<int>(sprite->y) / QB_BOARD_TILE_SIZE;
}

// Tiles are stored row by row. Off-board positions give null, which lets callers walk a whole
// blast square or laser lane without clipping it first; they must check the result or pass it to
// _qb_flag_tile, which accepts null.
static QB_BOARD_TILE *_qb_board_tile(QB_INSTANCE *instance, int column, int row)
{
    if(column < 0 || column >= QB_BOARD_COLUMNS || row < 0 || row >= QB_BOARD_ROWS)
        return nullptr;
    return &instance->game.tiles[row * QB_BOARD_COLUMNS + column];
}

QB_BOARD_TILE *qb_tile_under_sprite(const QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    return _qb_board_tile(instance, qb_sprite_column(sprite), qb_sprite_row(sprite));
}

static void _qb_flag_tile(QB_BOARD_TILE *tile, uint32_t flag)
{
    // The flag is OR-ed in, so a tile can carry danger and power-up shading in the same tick.
    if(tile)
        tile->flags |= flag;
}

/* a hazard standing on its tile: danger shading and the marker the spawner avoids */
static void _qb_mark_hazard_tile(const QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    QB_BOARD_TILE *tile = qb_tile_under_sprite(sprite, instance);
    _qb_flag_tile(tile, QB_BOARD_TILE_FLAG_DANGER);
    if(tile)
        tile->hazard_marker = 1;
}

/* a landed hazard leaves debris, except on an emptied tile */
static void _qb_leave_debris(const QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    QB_BOARD_TILE *tile = qb_tile_under_sprite(sprite, instance);
    if(tile && tile->letter != QB_TILE_EMPTY)
        tile->letter = QB_TILE_DEBRIS;
}

// Callers follow this with _qb_move_box before they test for a touch, so that the new box is
// tested at the sprite's current position.
static void _qb_set_box(QB_SPRITE *sprite, float x, float y, float w, float h)
{
    if(sprite->cobject)
        r7f_recreate_collision_object(sprite->cobject, x, y, w, h, QB_BOX_STEP, QB_BOX_STEP, 0);
}

static void _qb_move_box(QB_SPRITE *sprite)
{
    if(sprite->cobject)
        r7f_move_collision_object_xy(sprite->cobject, sprite->x, sprite->y);
}

// With same_height set, a hazard counts only within 1 unit of the character's height, so a spike
// still high above the character's tile does no harm. Lasers pass false and ignore height. A
// sprite without a collision box touches nothing.
static bool _qb_touches_character(const QB_SPRITE *sprite, QB_INSTANCE *instance, bool same_height)
{
    const QB_SPRITE *character = _qb_character_sprite(instance);
    if(!sprite->cobject || !character->cobject)
        return false;
    if(same_height && std::fabs(character->z - sprite->z) > 1.0f)
        return false;
    return r7f_check_object_collision(sprite->cobject, character->cobject);
}

static void _qb_hit_player(float amount, QB_INSTANCE *instance)
{
    _qb_play_game_sample(instance, QB_SAMPLE_HURT, 1.0f, 0.0f);
    qb_game_player_subtract_life(amount, instance);
    QB_PLAYER *player = &instance->game.players[0];
    if(player->life < 0.0f)
        player->life = 0.0f;
    // The counter drives the red tint, while state and tick drive the animation. Resetting the
    // tick gives the hurt state its full 30 ticks, even when the hit falls in the middle of
    // another state.
    player->sprite.counter = QB_HURT_TICKS;
    player->sprite.state = QB_SPRITE_STATE_HURT;
    player->sprite.tick = 0;
}

/* first-frame width and height of an animation; 0 when it has none */
static void _qb_first_frame_size(const R7F_ANIMATION *animation, float *w, float *h)
{
    *w = 0.0f;
    *h = 0.0f;
    // Each pointer on the way to the first frame is checked, so an animation that is not loaded
    // yields a size of 0 and callers can go on computing positions.
    if(animation && animation->data && animation->data->frames > 0 && animation->data->frame[0])
    {
        *w = animation->data->frame[0]->width;
        *h = animation->data->frame[0]->height;
    }
}

static bool _qb_in_blast(int column, int row, int blast_column, int blast_row)
{
    // Columns and rows are tested separately, so the corners count: a bomb at column 4, row 4
    // reaches columns 2 to 6 and rows 2 to 6.
    return std::abs(column - blast_column) <= QB_BLAST_REACH && std::abs(row - blast_row) <= QB_BLAST_REACH;
}

/* ---- the pool -------------------------------------------------------------- */

static bool _qb_starts_bobbing(int kind)
{
    return kind == QB_SPRITE_HEALTH_BOX || kind == QB_SPRITE_LIGHT_BULB || kind == QB_SPRITE_HOURGLASS ||
           kind == QB_SPRITE_EFFECT;
}

// Only the kinds listed above are changed; the others keep what they hold, and their position,
// speed and counter are the caller's job. The same pointer comes back, null included.
QB_SPRITE *qb_game_initialize_sprite(QB_SPRITE *sprite)
{
    if(sprite && _qb_starts_bobbing(sprite->kind))
    {
        sprite->z = 0.0f;
        sprite->vx = 0.0f;
        sprite->vy = 0.0f;
        // The first upward push is stronger than the later swing of about 0.5. It lifts the sprite
        // enough that the bob in qb_sprite_powerup_common_logic then stays between roughly -4.1
        // and -0.45 and never dips below the board.
        sprite->vz = -0.75f;
        sprite->state = 0;
    }
    return sprite;
}

/* A claimed slot starts from a clean record (keeping the game's collision box),
   so that its depth, animation phase and rocking never come from the sprite that
   held the slot before. */
int qb_game_add_sprite(QB_GAME *game, int kind)
{
    // The first free slot wins. The result is its index, or -1 when every slot is taken, so
    // callers must check before using it.
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *sprite = &game->sprites[i];
        if(sprite->active)
            continue;
        // The record is wiped as a whole on the next line, which would lose the pointer to the
        // slot's collision box; it is saved here and put back.
        R7F_COLLISION_OBJECT *cobject = sprite->cobject;
        *sprite = QB_SPRITE{};
        sprite->cobject = cobject;
        sprite->kind = kind;
        qb_game_initialize_sprite(sprite);
        sprite->active = true;
        return i;
    }
    return -1;
}

// The list holds pointers, so qsort passes pointers to pointers. Ordering by y plus size puts
// sprites further down the board later in the list. Comparing the keys, rather than returning
// their difference as an int, keeps differences smaller than 1. Equal keys may end up in either
// order.
int qb_sprite_sorter(const void *a, const void *b)
{
    const QB_SPRITE *first = *static_cast<QB_SPRITE *const *>(a);
    const QB_SPRITE *second = *static_cast<QB_SPRITE *const *>(b);
    float first_key = first->y + first->size;
    float second_key = second->y + second->size;
    if(first_key < second_key)
        return -1;
    return first_key > second_key ? 1 : 0;
}

void qb_sprite_list_sort(QB_SPRITE **list, int count)
{
    if(list && count > 1)
        qsort(list, count, sizeof(QB_SPRITE *), qb_sprite_sorter);
}

void qb_game_sprite_logic(QB_GAME *game, QB_INSTANCE *instance)
{
    // The draw list is rebuilt on every tick and needs room for QB_MAX_SPRITES plus the character.
    game->sprite_draw_count = 0;
    QB_SPRITE *character = &game->players[0].sprite;
    // The character goes first so that its collision box is already at this tick's position when
    // the hazards test against it.
    qb_sprite_logic(character, instance);
    game->sprite_draw_list[game->sprite_draw_count++] = character;
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *sprite = &game->sprites[i];
        if(!sprite->active)
            continue;
        qb_sprite_logic(sprite, instance);
        // Checked again because the sprite's own tick may just have ended it, as when a laser
        // leaves or a bomb goes off.
        if(sprite->active)
            game->sprite_draw_list[game->sprite_draw_count++] = sprite;
    }
    qb_sprite_list_sort(game->sprite_draw_list, game->sprite_draw_count);
}

/* ---- per-kind ticks -------------------------------------------------------- */

static void _qb_character_logic(QB_SPRITE *sprite)
{
    // The position is changed elsewhere; this brings the box along before the other sprites are
    // ticked.
    _qb_move_box(sprite);
    if(sprite->counter > 0)
        sprite->counter--;
    sprite->tick++;
    // The tick is raised before the test, so the normal state lasts 180 ticks and every other
    // state 30.
    int limit = sprite->state == QB_SPRITE_STATE_NORMAL ? 179 : 29;
    if(sprite->tick <= limit)
        return;
    sprite->tick = 0;
    // From normal the character goes at random through left then right, or up then down, and back
    // to normal. Hurt and the remaining states return straight to normal.
    if(sprite->state == QB_SPRITE_STATE_NORMAL)
        sprite->state = qb_rand() % 2 ? QB_SPRITE_STATE_LEFT : QB_SPRITE_STATE_UP;
    else if(sprite->state == QB_SPRITE_STATE_UP)
        sprite->state = QB_SPRITE_STATE_DOWN;
    else if(sprite->state == QB_SPRITE_STATE_LEFT)
        sprite->state = QB_SPRITE_STATE_RIGHT;
    else
        sprite->state = QB_SPRITE_STATE_NORMAL;
}

/* Falling bombs and spikes: the swoosh as they pass the height, and gravity up to
   the top speed while still above the board. */
static void _qb_fall(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    float old_z = sprite->z;
    sprite->z += sprite->vz;
    // Comparing the heights before and after the step makes the sound play once, on the tick that
    // crosses the line: from -290 at speed 14 the sprite reaches -276 and the swoosh plays.
    if(old_z < QB_SWOOSH_HEIGHT && sprite->z >= QB_SWOOSH_HEIGHT)
        _qb_sprite_play_panned(sprite, instance, QB_SAMPLE_SWOOSH);
    // Speed rises by 0.5 a tick, so a fall from rest needs 28 ticks to reach 14. No gravity is
    // added on the tick that reaches the board, which leaves the impact speed for the caller to
    // judge.
    if(sprite->z < 0.0f)
        sprite->vz = std::min(sprite->vz + 0.5f, QB_MAX_FALL_SPEED);
}

static void _qb_bomb_fall(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    _qb_fall(sprite, instance);
    if(sprite->z < 0.0f)
        return;
    sprite->z = 0.0f;
    // An impact at top speed bounces, a slower one settles. Thrown up at -2.5, the bomb peaks at
    // -7.5 and is back at 0 on the 11th tick with speed 2.5, so it lands for good the second time.
    // A bomb that never reached top speed settles at once.
    if(sprite->vz >= QB_MAX_FALL_SPEED)
    {
        _qb_play_game_sample(instance, QB_SAMPLE_LAND, 1.0f, 0.0f);
        sprite->vz = -2.5f;
        return;
    }
    _qb_play_game_sample(instance, QB_SAMPLE_LAND, 0.5f, 0.0f);
    sprite->state = 1;
    sprite->vz = std::min(sprite->vz + 0.5f, QB_MAX_FALL_SPEED);
}

static void _qb_bomb_blast(QB_SPRITE *bomb, QB_INSTANCE *instance)
{
    int column = qb_sprite_column(bomb);
    int row = qb_sprite_row(bomb);
    _qb_sprite_play_panned(bomb, instance, QB_SAMPLE_BOMB);
    const QB_PLAYER *player = &instance->game.players[0];
    // The player is hit by tile position, not by collision box, and at most once per blast.
    if(_qb_in_blast(player->column, player->row, column, row))
        _qb_hit_player(20.0f, instance);
    for(int r = row - QB_BLAST_REACH; r <= row + QB_BLAST_REACH; r++)
    {
        for(int c = column - QB_BLAST_REACH; c <= column + QB_BLAST_REACH; c++)
        {
            QB_BOARD_TILE *tile = _qb_board_tile(instance, c, r);
            // Empty tiles stay empty. The bomb's own tile, turned to debris earlier in this tick,
            // gets a letter like the rest of the square.
            if(tile && tile->letter != QB_TILE_EMPTY)
                tile->letter = qb_board_generate_letter(false, instance);
        }
    }
    bool destroyed = false;
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *spike = &instance->game.sprites[i];
        // Spikes still in the air are spared; a landed spike is held at height 0 and so passes
        // this test.
        if(!spike->active || spike->kind != QB_SPRITE_SPIKE || spike->z < 0.0f ||
           !_qb_in_blast(qb_sprite_column(spike), qb_sprite_row(spike), column, row))
            continue;
        qb_explode_sprite(spike, instance);
        // The sound plays for the first spike only, however many the blast takes out.
        if(!destroyed)
            _qb_play_game_sample(instance, QB_SAMPLE_DESTROY, 1.0f, 0.0f);
        destroyed = true;
    }
    qb_explode_sprite(bomb, instance);
    qb_generate_board_particles(al_map_rgba_f(1.0f, 0.5f, 0.0f, 1.0f), column, row, 3, instance);
    bomb->active = false;
}

static void _qb_bomb_landed(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    // Debris has to be laid before the blast check, otherwise a blast on this tick would leave
    // debris on top of its new letters.
    _qb_leave_debris(sprite, instance);
    sprite->counter--;
    _qb_set_box(sprite, 4.0f, 4.0f, 24.0f, 24.0f);
    _qb_move_box(sprite);
    // The counter is lowered first, so a counter of 300 goes off on the 300th tick on the ground,
    // and a counter of 1 on the first. Touching the landed bomb sets it off early.
    if(sprite->counter < 1 || _qb_touches_character(sprite, instance, true))
        _qb_bomb_blast(sprite, instance);
}

// _qb_bomb_scale repeats every 30 units of pulse, so these steps shorten the beat from 30 ticks to
// 20, 15, 12 and finally 10 as the fuse runs down.
static float _qb_bomb_pulse_step(int fuse)
{
    if(fuse >= 240)
        return 1.0f;
    if(fuse >= 180)
        return 1.5f;
    if(fuse >= 120)
        return 2.0f;
    return fuse >= 60 ? 2.5f : 3.0f;
}

/* The landed step waits for the tick after landing, so a full fuse lasts its ticks
   on the ground. The pulse and the danger square run on every tick, the blast's
   included. */
static void _qb_bomb_logic(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    if(sprite->state == 0)
        _qb_bomb_fall(sprite, instance);
    else
        _qb_bomb_landed(sprite, instance);
    sprite->tick++;
    // The counter does not run during the fall, so the beat keeps one pace until the bomb is down.
    sprite->pulse += _qb_bomb_pulse_step(sprite->counter);
    int column = qb_sprite_column(sprite);
    int row = qb_sprite_row(sprite);
    // A fall changes only the height, so the square shaded while the bomb is in the air is the one
    // it will hit.
    for(int r = row - QB_BLAST_REACH; r <= row + QB_BLAST_REACH; r++)
        for(int c = column - QB_BLAST_REACH; c <= column + QB_BLAST_REACH; c++)
            _qb_flag_tile(_qb_board_tile(instance, c, r), QB_BOARD_TILE_FLAG_DANGER);
    // Only the centre tile gets the hazard marker, while the danger shading covers the whole blast
    // square.
    QB_BOARD_TILE *tile = qb_tile_under_sprite(sprite, instance);
    if(tile)
        tile->hazard_marker = 1;
}

/* true when the laser has passed its far edge along one axis */
static bool _qb_laser_gone(float position, float velocity, float extent)
{
    // The direction matters because lasers start outside the board: one waiting beyond the left
    // edge with a positive speed must not be removed. With an extent of 32, a laser moving left is
    // gone below -68. A speed of 0 never counts as gone on that axis.
    return (velocity < 0.0f && position < -36.0f - extent) || (velocity > 0.0f && position > QB_LASER_FAR_EDGE);
}

static void _qb_laser_logic(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    // Counts even while the laser is held, because the warning's blinking is timed by it.
    sprite->counter++;
    bool along_row = sprite->state == 0;
    if(along_row)
        _qb_set_box(sprite, 4.0f, 12.0f, 28.0f, 20.0f);
    else
        _qb_set_box(sprite, 12.0f, 4.0f, 20.0f, 28.0f);
    for(int i = 0; i < QB_BOARD_COLUMNS; i++)
    {
        QB_BOARD_TILE *tile = along_row ? _qb_board_tile(instance, i, qb_sprite_row(sprite))
                                        : _qb_board_tile(instance, qb_sprite_column(sprite), i);
        _qb_flag_tile(tile, QB_BOARD_TILE_FLAG_DANGER);
    }
    // A held laser waits with its lane already shaded; it neither moves nor hits until hold is 0.
    if(sprite->hold)
        return;
    float w, h;
    _qb_first_frame_size(instance->animation[QB_ANIMATION_LASER], &w, &h);
    sprite->x += sprite->vx;
    sprite->y += sprite->vy;
    // The width is the margin for the horizontal axis and the height for the vertical one.
    if(_qb_laser_gone(sprite->x, sprite->vx, w) || _qb_laser_gone(sprite->y, sprite->vy, h))
    {
        sprite->active = false;
        return;
    }
    _qb_move_box(sprite);
    if(_qb_touches_character(sprite, instance, false))
    {
        _qb_hit_player(10.0f, instance);
        qb_explode_sprite(sprite, instance);
    }
}

// The speed swings between about 0.525 and -0.525 in steps of 0.075, and state remembers which way
// it is changing. A full swing takes 28 ticks, and its up and down moves cancel out, so the height
// does not drift.
void qb_sprite_powerup_common_logic(QB_SPRITE *sprite)
{
    _qb_move_box(sprite);
    sprite->z += sprite->vz;
    if(sprite->state == 0)
    {
        sprite->vz += 0.075f;
        if(sprite->vz > 0.5f)
            sprite->state = 1;
    }
    else
    {
        sprite->vz -= 0.075f;
        if(sprite->vz < -0.5f)
            sprite->state = 0;
    }
}

// Kinds other than the health box and the light bulb get the hourglass mark, so a new power-up
// needs its own case here.
static char _qb_powerup_mark(int kind)
{
    if(kind == QB_SPRITE_HEALTH_BOX)
        return QB_TILE_HEALTH_BOX;
    return kind == QB_SPRITE_LIGHT_BULB ? QB_TILE_LIGHT_BULB : QB_TILE_HOURGLASS;
}

static void _qb_hourglass_rock(QB_SPRITE *sprite)
{
    const float step = static_cast<float>(M_PI / 128.0);
    const float limit = static_cast<float>(M_PI / 16.0);
    // Here hold is the direction of the swing, not a wait as it is for lasers. From the middle to
    // the limit takes about 8 ticks, and from one side to the other about 16.
    if(sprite->hold == 0)
    {
        sprite->angle += step;
        if(sprite->angle >= limit)
            sprite->hold = 1;
    }
    else
    {
        sprite->angle -= step;
        if(sprite->angle <= -limit)
            sprite->hold = 0;
    }
}

/* A power-up stays while its tile still carries its mark; its tile is shaded for
   this tick either way. */
static void _qb_powerup_logic(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    qb_sprite_powerup_common_logic(sprite);
    if(sprite->kind == QB_SPRITE_HOURGLASS)
        _qb_hourglass_rock(sprite);
    else
        sprite->tick++;
    // The counter holds the index of the power-up's tile, checked before it is used. Whatever
    // overwrites the letter ends the power-up, for example a bomb blast that refills the tile.
    bool marked = sprite->counter >= 0 && sprite->counter < QB_BOARD_TILES &&
                  instance->game.tiles[sprite->counter].letter == _qb_powerup_mark(sprite->kind);
    if(!marked)
        sprite->active = false;
    _qb_flag_tile(qb_tile_under_sprite(sprite, instance), QB_BOARD_TILE_FLAG_POWERUP);
}

/* A spike falls every tick; once down it is held on the board, so the fall step
   puts it back to 0 and keeps debris under it. */
static void _qb_spike_logic(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    _qb_fall(sprite, instance);
    if(sprite->z >= 0.0f)
    {
        // State is still 0 only on the landing tick, so the sound does not repeat while the spike
        // stands.
        if(sprite->state == 0)
            _qb_sprite_play_panned(sprite, instance, QB_SAMPLE_SPIKE);
        sprite->state = 1;
        sprite->z = 0.0f;
        _qb_leave_debris(sprite, instance);
        // Drops the impact speed. The next fall step moves the spike from 0 to 0.5, which leads
        // back into this branch.
        sprite->vz = 0.5f;
    }
    _qb_set_box(sprite, 8.0f, 8.0f, 16.0f, 16.0f);
    _qb_move_box(sprite);
    if(_qb_touches_character(sprite, instance, true))
    {
        _qb_hit_player(10.0f, instance);
        qb_explode_sprite(sprite, instance);
    }
    // Runs in the air as well, so the tile is marked before the spike arrives.
    _qb_mark_hazard_tile(sprite, instance);
}

static void _qb_effect_logic(QB_SPRITE *sprite)
{
    sprite->z -= 1.0f;
    sprite->tick++;
    // The text rises one unit a tick and ends on its 31st; its drawing has already faded to
    // nothing at tick 30.
    if(sprite->tick > 30)
        sprite->active = false;
}

void qb_sprite_logic(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    switch(sprite->kind)
    {
    case QB_SPRITE_CHARACTER:
        _qb_character_logic(sprite);
        break;
    case QB_SPRITE_BOMB:
        _qb_bomb_logic(sprite, instance);
        break;
    case QB_SPRITE_LASER:
        _qb_laser_logic(sprite, instance);
        break;
    case QB_SPRITE_HEALTH_BOX:
    case QB_SPRITE_LIGHT_BULB:
    case QB_SPRITE_HOURGLASS:
        _qb_powerup_logic(sprite, instance);
        break;
    case QB_SPRITE_SPIKE:
        _qb_spike_logic(sprite, instance);
        break;
    case QB_SPRITE_EFFECT:
        _qb_effect_logic(sprite);
        break;
    default:
        break;
    }
}

/* ---- debris ---------------------------------------------------------------- */

static bool _qb_debris_color(int kind, ALLEGRO_COLOR *color)
{
    // A kind without a colour, such as the character or a text effect, returns false and leaves
    // the colour unset, so qb_explode_sprite does nothing to it.
    switch(kind)
    {
    case QB_SPRITE_BOMB:
        *color = al_map_rgba_f(0.1f, 0.1f, 0.1f, 1.0f);
        return true;
    case QB_SPRITE_LASER:
        *color = al_map_rgba(255, 158, 28, 255);
        return true;
    case QB_SPRITE_HEALTH_BOX:
    case QB_SPRITE_HOURGLASS:
        *color = al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
        return true;
    case QB_SPRITE_LIGHT_BULB:
        *color = al_map_rgba(255, 255, 80, 197);
        return true;
    case QB_SPRITE_SPIKE:
        *color = al_map_rgba_f(0.7f, 0.7f, 0.7f, 1.0f);
        return true;
    default:
        return false;
    }
}

/* a random value in [low, low + span) from the instance's generator */
static float _qb_debris_random(QB_INSTANCE *instance, float low, float span)
{
    return low + static_cast<float>(r7f_drand(&instance->rng_state)) * span;
}

void qb_explode_sprite(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    ALLEGRO_COLOR color;
    if(!sprite || !_qb_debris_color(sprite->kind, &color))
        return;
    for(int i = 0; i < QB_DEBRIS_COUNT; i++)
    {
        // The four random values are drawn before the particle is added, so the draws made here
        // are the same in number even when the pool is full.
        float x = sprite->x + 24.0f + _qb_debris_random(instance, -4.0f, 8.0f);
        float y = sprite->y + 24.0f + _qb_debris_random(instance, -4.0f, 8.0f);
        float vx = _qb_debris_random(instance, -2.0f, 4.0f);
        float vy = _qb_debris_random(instance, -2.0f, 4.0f);
        int index = qb_add_particle(instance->game_particles, QB_PARTICLE_DEBRIS,
                                    instance->animation[QB_ANIMATION_DEBRIS], color, x, y, -8.0f, 0.0f, 60, 0);
        // With no free particle the piece is skipped, but the sprite is still removed after the
        // loop.
        if(index < 0)
            continue;
        QB_PARTICLE *particle = &instance->game_particles->particles[index];
        particle->vx = vx;
        particle->vy = vy;
        // Negative is upwards, so the pieces are thrown up from just above the board.
        particle->vz = -5.0f;
    }
    sprite->active = false;
}

/* ---- drawing --------------------------------------------------------------- */

static ALLEGRO_COLOR _qb_white(void)
{
    return al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
}

/* shadows fade as their sprite rises */
static ALLEGRO_COLOR _qb_height_shade(const QB_SPRITE *sprite)
{
    // At height -213.5 the shade is one half; at -427 and beyond it stays at 0 instead of turning
    // negative.
    float g = std::max(0.0f, 1.0f + sprite->z / 427.0f);
    // Colour and alpha are scaled together, as Allegro's default premultiplied blending expects.
    return al_map_rgba_f(g, g, g, g);
}

static float _qb_bomb_scale(const QB_SPRITE *sprite)
{
    // The scale shrinks from 1.0 to almost 0.95 over 30 units of pulse, then jumps back to full
    // size. A pulse of 15 gives 0.975.
    return 1.0f - std::fmod(sprite->pulse, 30.0f) * 0.05f / 30.0f;
}

static const R7F_ANIMATION *_qb_character_animation(QB_INSTANCE *instance, int slot)
{
    int index = instance->game.players[0].character;
    // The chosen character may be out of range or not loaded; the null returned then makes
    // _qb_draw skip it.
    if(index < 0 || index >= instance->character_count || index >= QB_MAX_CHARACTERS || !instance->character[index])
        return nullptr;
    return instance->character[index]->animation[slot];
}

static void _qb_draw(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y)
{
    if(animation)
        _qb_sprite_draw.draw(animation, tint, tick, x, y, 0.0f, 0);
}

void qb_sprite_shadow_render(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    float x = QB_BOARD_X + sprite->x;
    float y = QB_BOARD_Y + sprite->y;
    switch(sprite->kind)
    {
    case QB_SPRITE_CHARACTER:
        _qb_draw(_qb_character_animation(instance, QB_CHARACTER_SHADOW), _qb_height_shade(sprite), 0, x, y - 7.0f);
        break;
    case QB_SPRITE_BOMB:
    {
        const R7F_ANIMATION *animation = instance->animation[QB_ANIMATION_BOMB_SHADOW];
        // Subtracting 24 times the scale keeps the point 24 units in from the corner still while
        // the image shrinks. At 0.95 the corner moves by 1.2.
        float s = _qb_bomb_scale(sprite);
        if(animation)
            _qb_sprite_draw.draw_scaled(animation, _qb_height_shade(sprite), sprite->tick, x + 24.0f - 24.0f * s,
                                        y + sprite->z + 18.0f - 24.0f * s, 0.0f, s, 0);
        break;
    }
    case QB_SPRITE_LASER:
    {
        const R7F_ANIMATION *animation = instance->animation[QB_ANIMATION_LASER_SHADOW];
        float w, h;
        _qb_first_frame_size(animation, &w, &h);
        // State 1 is a laser flying along a column, drawn with the same image given a quarter
        // turn.
        float angle = sprite->state == 1 ? static_cast<float>(M_PI / 2.0) : 0.0f;
        if(animation)
            _qb_sprite_draw.draw_rotated(animation, _qb_white(), 0, w / 2.0f, h / 2.0f, x + w / 2.0f, y + w / 2.0f,
                                         0.0f, angle, 0);
        break;
    }
    case QB_SPRITE_HEALTH_BOX:
        _qb_draw(instance->animation[QB_ANIMATION_HEALTH_SHADOW], _qb_white(), 0, x, y - 8.0f);
        break;
    case QB_SPRITE_LIGHT_BULB:
        _qb_draw(instance->animation[QB_ANIMATION_BULB_SHADOW], _qb_white(), 0, x, y - 8.0f);
        break;
    case QB_SPRITE_HOURGLASS:
        _qb_draw(instance->animation[QB_ANIMATION_HOURGLASS_SHADOW], _qb_white(), 0, x, y - 8.0f);
        break;
    case QB_SPRITE_SPIKE:
        // The shadow belongs to the falling spike only; once down, the landed image is drawn
        // without one.
        if(sprite->state == 0)
            _qb_draw(instance->animation[QB_ANIMATION_SPIKE_SHADOW], _qb_height_shade(sprite), 0, x, y - 13.0f);
        break;
    default:
        break;
    }
}

/* the character's state picks its animation slot */
static int _qb_character_slot(int state)
{
    // Indexed directly by state, so the entries must follow the numeric order of the sprite
    // states, and a new state needs an entry here and a wider bound below.
    static const int slot[8] = {
        QB_CHARACTER_NORMAL, QB_CHARACTER_HURT, QB_CHARACTER_HAPPY, QB_CHARACTER_SAD,
        QB_CHARACTER_UP,     QB_CHARACTER_DOWN, QB_CHARACTER_LEFT,  QB_CHARACTER_RIGHT,
    };
    return state >= 0 && state < 8 ? slot[state] : -1;
}

static void _qb_render_character(QB_SPRITE *sprite, QB_INSTANCE *instance, float x, float y)
{
    int slot = _qb_character_slot(sprite->state);
    if(slot < 0)
        return;
    ALLEGRO_COLOR tint = _qb_white();
    if(sprite->counter > 0)
    {
        // Right after a hit the counter is 30 and the tint is pure red; at 15 green and blue are
        // at half, and at 0 the normal colours are back.
        float fade = 1.0f - static_cast<float>(sprite->counter) / 30.0f;
        tint = al_map_rgba_f(1.0f, fade, fade, 1.0f);
    }
    _qb_draw(_qb_character_animation(instance, slot), tint, sprite->tick, x, y);
}

/* a blinking "!" on the side the laser will come in from, raised off its shadow */
static void _qb_render_laser_warning(QB_SPRITE *sprite, QB_INSTANCE *instance, float w, float h)
{
    float x = QB_BOARD_X + sprite->x + 24.0f, y, offset = 2.0f;
    // These are the same edges _qb_laser_gone uses. A laser flying out is removed as it crosses
    // them, so the mark belongs to one still on its way in. Once inside, the last branch returns
    // before y is used.
    if(sprite->x < -36.0f - w || sprite->x > QB_LASER_FAR_EDGE)
    {
        x = sprite->x < -36.0f - w ? 167.0f : 527.0f;
        y = QB_BOARD_Y + sprite->y - 8.0f;
        offset = 8.0f;
    }
    else if(sprite->y < -36.0f - h)
        y = QB_BOARD_Y - r7f_get_font_line_height(instance->font[QB_FONT_LINE]) + 4.0f;
    else if(sprite->y > QB_LASER_FAR_EDGE)
        y = 404.0f;
    else
        return;
    // White for 8 ticks, then red for 8.
    ALLEGRO_COLOR color = (sprite->counter % 16) <= 7 ? _qb_white() : al_map_rgba_f(1.0f, 0.0f, 0.0f, 1.0f);
    ALLEGRO_COLOR shadow = al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f);
    _qb_sprite_draw.draw_text(instance->font[QB_FONT_WARNING], color, shadow, shadow, x, y, offset, 0.0f,
                              QB_TEXT_FLAG_CENTRE | QB_TEXT_FLAG_SHADOW, "!");
}

static void _qb_render_laser(QB_SPRITE *sprite, QB_INSTANCE *instance, float x, float y)
{
    const R7F_ANIMATION *animation = instance->animation[QB_ANIMATION_LASER];
    float w, h;
    _qb_first_frame_size(animation, &w, &h);
    float angle = sprite->state == 1 ? static_cast<float>(M_PI / 2.0) : 0.0f;
    if(animation)
        _qb_sprite_draw.draw_rotated(animation, _qb_white(), 0, w / 2.0f, h / 2.0f, x + w / 2.0f, y + w / 2.0f, 0.0f,
                                     angle, 0);
    // Called even when the laser has no animation; the size is then 0 and the warning still
    // appears.
    _qb_render_laser_warning(sprite, instance, w, h);
}

void qb_sprite_render(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    float x = QB_BOARD_X + sprite->x;
    // Height is added to the screen position, so a negative z draws the sprite further up.
    float y = QB_BOARD_Y + sprite->y - 8.0f + sprite->z;
    switch(sprite->kind)
    {
    case QB_SPRITE_CHARACTER:
        _qb_render_character(sprite, instance, x, y);
        break;
    case QB_SPRITE_BOMB:
    {
        const R7F_ANIMATION *animation = instance->animation[QB_ANIMATION_BOMB];
        float s = _qb_bomb_scale(sprite);
        if(animation)
            _qb_sprite_draw.draw_scaled(animation, _qb_white(), sprite->tick, x + 16.0f - 16.0f * s,
                                        y + 16.0f - 16.0f * s, 0.0f, s, 0);
        break;
    }
    case QB_SPRITE_LASER:
        _qb_render_laser(sprite, instance, x, y);
        break;
    case QB_SPRITE_HEALTH_BOX:
        _qb_draw(instance->animation[QB_ANIMATION_HEALTH], _qb_white(), sprite->tick, x, y);
        break;
    case QB_SPRITE_LIGHT_BULB:
        _qb_draw(instance->animation[QB_ANIMATION_BULB], _qb_white(), sprite->tick, x, y - 4.0f);
        break;
    case QB_SPRITE_HOURGLASS:
    {
        const R7F_ANIMATION *animation = instance->animation[QB_ANIMATION_HOURGLASS];
        float w, h;
        _qb_first_frame_size(animation, &w, &h);
        if(animation)
            _qb_sprite_draw.draw_rotated(animation, _qb_white(), 0, w / 2.0f, h / 2.0f, x + w / 2.0f, y + h / 2.0f,
                                         0.0f, sprite->angle, 0);
        break;
    }
    case QB_SPRITE_SPIKE:
        // The landed spike has its own image, drawn 11 units lower.
        if(sprite->state == 0)
            _qb_draw(instance->animation[QB_ANIMATION_SPIKE], _qb_white(), 0, x, y);
        else
            _qb_draw(instance->animation[QB_ANIMATION_SPIKE_LANDED], _qb_white(), 0, x, y + 11.0f);
        break;
    case QB_SPRITE_EFFECT:
    {
        // Fades in step with _qb_effect_logic: full at tick 0, half at 15 and 0 at 30. All four
        // channels take the same value, for premultiplied blending.
        float a = 1.0f - static_cast<float>(sprite->tick) / 30.0f;
        ALLEGRO_COLOR color = al_map_rgba_f(a, a, a, a);
        _qb_sprite_draw.draw_text(instance->font[QB_FONT_EFFECT], color, color, color, x + 16.0f, y, 0.0f, 0.0f,
                                  QB_TEXT_FLAG_CENTRE, "-100");
        break;
    }
    default:
        break;
    }
}
