/* hazards: the chart, the timer and the placing of lasers, bombs and spikes. */
#include "game/hazards.h"

#include "game/board.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/random.h"
#include "r7f/sound.h"
#include "game/sprites_internal.h"

#include <algorithm>
#include <climits>

// Decides when a hazard comes, which kind it is and where it starts. A timer counts down each
// tick; when it runs out, a kind is drawn from the chart, placed relative to the first player in
// an inactive sprite slot, and the timer is set again from the level's delay. The chart is one
// global table, so qb_update_hazard_chart must run after a change of level or the old weighting
// stays in use. A slot counts as taken only once placing sets its active flag.
#define QB_SAMPLE_LASER     10
#define QB_LASER_START      420
#define QB_LASER_FAR_EDGE   708.0f
#define QB_LASER_SPEED      4.0f
#define QB_BOMB_REACH       2
#define QB_BOMB_START_Z     (-1353.0f)
#define QB_BOMB_FUSE        300
#define QB_SPIKE_START_Z    (-2634.0f)
#define QB_HAZARD_FALL      14.0f
#define QB_HAZARD_SIZE      24.0f

int32_t qb_hazard_chart[QB_HAZARD_CHART_SIZE];

static QB_PLAYER *_qb_player(QB_INSTANCE *instance)
{
    return &instance->game.players[0];
}

/* the player's level entry, or none when the level is outside the list */
static const QB_LEVEL_ENTRY *_qb_hazard_entry(QB_INSTANCE *instance)
{
    return qb_get_level_entry(instance->level_list, _qb_player(instance)->level);
}

static int _qb_fill_chart(int from, int chances, int kind)
{
    // Summed in 64 bits so that a huge chance cannot overflow before it is clipped to the chart; a
    // negative chance counts as 0.
    int end = static_cast<int>(std::min<int64_t>(QB_HAZARD_CHART_SIZE, int64_t{from} + std::max(chances, 0)));
    for(int i = from; i < end; i++)
        qb_hazard_chart[i] = kind;
    return std::max(end, from);
}

int qb_update_hazard_chart(QB_INSTANCE *instance)
{
    // Entries that the chances do not reach stay lasers, and a level without an entry draws
    // nothing but lasers.
    std::fill(qb_hazard_chart, qb_hazard_chart + QB_HAZARD_CHART_SIZE, QB_SPRITE_LASER);
    const QB_LEVEL_ENTRY *entry = _qb_hazard_entry(instance);
    if(!entry)
        return 0;
    // Each kind starts where the one before ended, so earlier kinds win when the sum exceeds ten:
    // chances 5, 4 and 3 fill up to 5, 9 and 10, leaving one entry for spikes.
    int filled = _qb_fill_chart(0, entry->laser_chances, QB_SPRITE_LASER);
    filled = _qb_fill_chart(filled, entry->bomb_chances, QB_SPRITE_BOMB);
    return _qb_fill_chart(filled, entry->spike_chances, QB_SPRITE_SPIKE);
}

int32_t qb_hazard_delay_ticks(int32_t delay_seconds)
{
    // For 5 seconds this is 300 ticks plus an offset: remainder 0 gives 150 and remainder 299
    // gives 449.
    int64_t ticks = static_cast<int64_t>(delay_seconds) * 60 + qb_rand() % 300 - 150;
    // The lower bound is one above INT32_MIN because the timer is decremented before it is tested,
    // and that step must not overflow.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(ticks, INT32_MIN + 1), INT32_MAX));
}

/* ---- placing ---------------------------------------------------------------- */

static void _qb_place_laser(QB_SPRITE *laser, QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    const float row = static_cast<float>(player->row * QB_BOARD_TILE_SIZE);
    const float column = static_cast<float>(player->column * QB_BOARD_TILE_SIZE);
    // Each case below sets only one of the two velocities, and a reused slot may still hold the
    // other from its former sprite.
    laser->vx = laser->vy = 0.0f;
    // The player's row or column is taken once, at the start, so the laser's line does not follow
    // later moves. State 0 marks a horizontal flight and 1 a vertical one.
    switch(qb_rand() % 4)
    {
    case 0:
        laser->x = -QB_LASER_START, laser->y = row, laser->vx = QB_LASER_SPEED, laser->state = 0;
        break;
    case 1:
        laser->x = QB_LASER_FAR_EDGE, laser->y = row, laser->vx = -QB_LASER_SPEED, laser->state = 0;
        break;
    case 2:
        laser->x = column, laser->y = -QB_LASER_START, laser->vy = QB_LASER_SPEED, laser->state = 1;
        break;
    default:
        laser->x = column, laser->y = QB_LASER_FAR_EDGE, laser->vy = -QB_LASER_SPEED, laser->state = 1;
        break;
    }
    laser->z = 0.0f;
    laser->vz = 0.0f;
    laser->counter = 0;
    laser->hold = 0;
    laser->size = QB_HAZARD_SIZE;
    laser->active = true;
    const QB_SPRITE *character = &_qb_player(instance)->sprite;
    float pan = r7f_get_sound_position(character->x, character->y, laser->x, laser->y);
    _qb_play_game_sample(instance, QB_SAMPLE_LASER, 1.0f, pan);
}

/* the unmarked board tiles of the square of the given reach around the player,
   without the player's own tile, in row-major order; the square is clipped to the
   board first so a huge reach costs nothing */
static int _qb_hazard_candidates(QB_INSTANCE *instance, int64_t reach, int *candidate)
{
    const QB_PLAYER *player = _qb_player(instance);
    // The 64-bit reach widens these sums, so they cannot overflow before the clipping. The
    // caller's array must have room for every tile of the board.
    int top = static_cast<int>(std::max<int64_t>(0, player->row - reach));
    int bottom = static_cast<int>(std::min<int64_t>(QB_BOARD_ROWS - 1, player->row + reach));
    int left = static_cast<int>(std::max<int64_t>(0, player->column - reach));
    int right = static_cast<int>(std::min<int64_t>(QB_BOARD_COLUMNS - 1, player->column + reach));
    int count = 0;
    for(int r = top; r <= bottom; r++)
    {
        for(int c = left; c <= right; c++)
        {
            if(r == player->row && c == player->column)
                continue;
            if(instance->game.tiles[r * QB_BOARD_COLUMNS + c].hazard_marker == 0)
                candidate[count++] = r * QB_BOARD_COLUMNS + c;
        }
    }
    return count;
}

// Splits the tile index back into column (remainder) and row (quotient) for the position. It
// leaves counter, pulse and tick alone, which is why the bomb sets them itself.
static void _qb_drop_at(QB_SPRITE *sprite, int kind, int tile, float z)
{
    sprite->kind = kind;
    sprite->state = 0;
    sprite->x = static_cast<float>(tile % QB_BOARD_COLUMNS * QB_BOARD_TILE_SIZE);
    sprite->y = static_cast<float>(tile / QB_BOARD_COLUMNS * QB_BOARD_TILE_SIZE);
    sprite->z = z;
    sprite->vz = QB_HAZARD_FALL;
    sprite->size = QB_HAZARD_SIZE;
    sprite->active = true;
}

static int _qb_place_bomb(QB_SPRITE *bomb, QB_INSTANCE *instance)
{
    int candidate[QB_BOARD_TILES];
    int count = _qb_hazard_candidates(instance, QB_BOMB_REACH, candidate);
    // Reach 2 offers at most 24 tiles, the 5 by 5 square without its centre. With none free, the
    // slot stays inactive and the remainder below is never taken by zero.
    if(count == 0)
        return 0;
    _qb_drop_at(bomb, QB_SPRITE_BOMB, candidate[qb_rand() % count], QB_BOMB_START_Z);
    bomb->counter = QB_BOMB_FUSE;
    bomb->pulse = 0.0f;
    bomb->tick = 0;
    return 1;
}

// Only finds a slot and does not claim it: until a caller sets active, the next search returns the
// same one.
static QB_SPRITE *_qb_free_hazard_slot(QB_INSTANCE *instance)
{
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        if(!instance->game.sprites[i].active)
            return &instance->game.sprites[i];
    }
    return nullptr;
}

static int _qb_place_spikes(QB_INSTANCE *instance)
{
    /* a square of side 2m - 1 around the player reaches (2m - 1) / 2 tiles out */
    int64_t side = 2 * static_cast<int64_t>(_qb_player(instance)->move_range) - 1;
    if(side < 1)
        return 0;
    int candidate[QB_BOARD_TILES];
    // A move range of 3 gives side 5 and reach 2. A range of 1 gives reach 0, which leaves only
    // the player's own tile and so no spikes.
    int count = _qb_hazard_candidates(instance, side / 2, candidate);
    float start = QB_SPIKE_START_Z;
    int placed = 0;
    // The starting heights are staggered: with slots free, the three spikes start at -2634, -2498
    // (8 back, 144 on) and -2378 (8 back, 128 on).
    for(int weight = 9; weight >= 7 && count > 0; weight--)
    {
        int pick = qb_rand() % count;
        QB_SPRITE *spike = _qb_free_hazard_slot(instance);
        if(spike)
        {
            _qb_drop_at(spike, QB_SPRITE_SPIKE, candidate[pick], start);
            start -= 8.0f;
            placed++;
        }
        start += 16.0f * weight;
        // Closes the gap over the picked tile, so that no two spikes of a shower share one.
        std::copy(candidate + pick + 1, candidate + count, candidate + pick);
        count--;
    }
    return placed > 0 ? 1 : 0;
}

int qb_game_initialize_hazard(QB_SPRITE *sprite, QB_INSTANCE *instance)
{
    if(!sprite || !instance)
        return 0;
    switch(sprite->kind)
    {
    case QB_SPRITE_LASER:
        _qb_place_laser(sprite, instance);
        return 1;
    case QB_SPRITE_BOMB:
        return _qb_place_bomb(sprite, instance);
    case QB_SPRITE_SPIKE:
        // The given sprite serves only to name the kind; each spike searches for its own slot, and
        // may well find this one, as it is still inactive.
        return _qb_place_spikes(instance);
    default:
        return 0;
    }
}

void qb_game_hazard_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    game->hazard_timer--;
    if(game->hazard_timer > 0)
        return;
    QB_SPRITE *slot = _qb_free_hazard_slot(instance);
    // With every slot taken the hazard is skipped, not saved up: the timer is set again either
    // way.
    if(slot)
    {
        slot->kind = qb_hazard_chart[qb_rand() % QB_HAZARD_CHART_SIZE];
        qb_game_initialize_hazard(slot, instance);
    }
    const QB_LEVEL_ENTRY *entry = _qb_hazard_entry(instance);
    // Without an entry the delay is 0, so the result may be zero or negative, and the next tick
    // then brings another hazard.
    game->hazard_timer = qb_hazard_delay_ticks(entry ? entry->hazard_delay : 0);
}
