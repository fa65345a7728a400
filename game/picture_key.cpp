/* picture_key: the keys of the unchanging screens. A key hashes the bytes of every
   record the screen's drawing reads, so a value that changes in any way (padding
   included) gives a new key and a fresh frame; only a screen that would freeze on
   a stale picture is a fault here, never a needless redraw. */
#include "game/picture_key.h"
#include "game/picture_key_internal.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/menu.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/shapes.h"
#include "game/title.h"
#include "r7f/gui.h"

#include <cstring>

static const uint64_t QB_HASH_BASIS = 14695981039346656037ull;
static const uint64_t QB_HASH_PRIME = 1099511628211ull;

QB_PICTURE_HASH _qb_picture_hash_start(void)
{
    return {QB_HASH_BASIS};
}

void _qb_picture_hash_bytes(QB_PICTURE_HASH *hash, const void *bytes, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for(size_t i = 0; i < size; i++)
        hash->value = (hash->value ^ p[i]) * QB_HASH_PRIME;
}

template <typename T> static void _qb_hash_value(QB_PICTURE_HASH *hash, const T &value)
{
    _qb_picture_hash_bytes(hash, &value, sizeof(value));
}

/* the text and its end, so that "AB" + "C" and "A" + "BC" differ */
static void _qb_hash_text(QB_PICTURE_HASH *hash, const char *text)
{
    if(text)
        _qb_picture_hash_bytes(hash, text, strlen(text) + 1);
    else
        _qb_hash_value(hash, '\x01');
}

static bool _qb_has_text_cursor(const char *text)
{
    return text && strstr(text, "\\_");
}

void _qb_picture_hash_menu(QB_PICTURE_HASH *hash, const R7F_GUI *menu, int tick)
{
    _qb_hash_value(hash, menu);
    if(!menu)
        return;
    _qb_hash_value(hash, menu->element_count);
    _qb_hash_value(hash, menu->x);
    _qb_hash_value(hash, menu->y);
    _qb_hash_value(hash, menu->pointer_y);
    _qb_hash_value(hash, menu->selected);
    bool cursor = false;
    for(int i = 0; i < menu->element_count && i < R7F_GUI_MAX_ELEMENTS; i++)
    {
        const R7F_GUI_ELEMENT *element = &menu->element[i];
        _qb_picture_hash_bytes(hash, element, sizeof(*element));
        _qb_hash_text(hash, element->text);
        _qb_hash_text(hash, element->description);
        cursor = cursor || _qb_has_text_cursor(element->text);
    }
    /* a text cursor blinks with the tick */
    if(cursor)
        _qb_hash_value(hash, tick);
}

static void _qb_hash_particles(QB_PICTURE_HASH *hash, const QB_PARTICLE_LIST *list)
{
    _qb_hash_value(hash, list);
    if(list && list->particles && list->capacity > 0)
        _qb_picture_hash_bytes(hash, list->particles, sizeof(QB_PARTICLE) * static_cast<size_t>(list->capacity));
}

static void _qb_hash_level(QB_PICTURE_HASH *hash, const QB_LEVEL *level)
{
    _qb_hash_value(hash, level);
    if(level)
        _qb_hash_value(hash, *level);
}

static void _qb_hash_shapes(QB_PICTURE_HASH *hash, const QB_SHAPE_LISTS *lists)
{
    _qb_hash_value(hash, lists);
    if(!lists || lists->capacity <= 0)
        return;
    for(QB_SHAPE *layer : lists->layer)
        if(layer)
            _qb_picture_hash_bytes(hash, layer, sizeof(QB_SHAPE) * static_cast<size_t>(lists->capacity));
}

/* Everything the game's screen (or the music mode's) reads: the whole game record,
   the level and its scenery, the particles, the pop-ups, the overlay buttons, the
   pointer and the input kind. The life meter pulses with the tick when low. */
static void _qb_hash_game_screen(QB_PICTURE_HASH *hash, const QB_INSTANCE *instance)
{
    _qb_hash_value(hash, instance->game);
    _qb_hash_level(hash, instance->level);
    _qb_hash_level(hash, instance->next_level);
    _qb_hash_shapes(hash, instance->shape_lists);
    _qb_hash_particles(hash, instance->game_particles);
    _qb_hash_value(hash, instance->popup_queue);
    _qb_hash_value(hash, instance->user_input);
    _qb_hash_value(hash, instance->input_type);
    _qb_hash_value(hash, instance->dictionary);
    _qb_picture_hash_menu(hash, instance->menu[QB_MENU_GAME_OVERLAY], instance->tick);
    _qb_picture_hash_menu(hash, instance->menu[QB_MENU_MUSIC_OVERLAY], instance->tick);
    const QB_PLAYER *player = &instance->game.players[0];
    if(player->life <= 10.0f && !(player->powers & QB_POWER_HOURGLASS))
        _qb_hash_value(hash, instance->tick % 60);
}

static const R7F_GUI *_qb_current_menu(const QB_INSTANCE *instance)
{
    int id = instance->current_menu;
    return id >= 0 && id < QB_MAX_MENUS ? instance->menu[id] : nullptr;
}

/* The paused game, and the lost game behind the game-over dialog or the leaderboard:
   the game's screen as it stood, dimmed, under the menu. A cut-scene behind the
   menu moves, so that screen has no key. */
static bool _qb_frozen_game_key(const QB_INSTANCE *instance, QB_PICTURE_HASH *hash)
{
    if(instance->cinema)
        return false;
    _qb_hash_game_screen(hash, instance);
    _qb_hash_value(hash, instance->current_menu);
    _qb_picture_hash_menu(hash, _qb_current_menu(instance), instance->tick);
    return true;
}

/* The title as it stands: its pictures, the logo's letters, the floating words and
   the current menu. The title moves on every tick it runs, so only a screen that
   holds it still (the exit question) uses this. */
static void _qb_hash_still_title(QB_PICTURE_HASH *hash, const QB_INSTANCE *instance)
{
    _qb_hash_value(hash, instance->title);
    _qb_hash_value(hash, instance->bitmap[QB_BITMAP_TITLE_BACKGROUND]);
    _qb_hash_value(hash, instance->bitmap[QB_BITMAP_TITLE_FOREGROUND]);
    _qb_hash_value(hash, instance->font);
    _qb_hash_value(hash, instance->input_type);
    _qb_hash_value(hash, instance->current_menu);
    _qb_picture_hash_menu(hash, _qb_current_menu(instance), instance->tick);
}

/* The exit question over the title held still, or over a screen that has a key of
   its own. */
static bool _qb_exit_menu_key(const QB_INSTANCE *instance, QB_PICTURE_HASH *hash)
{
    int under = instance->previous_state;
    if(under == QB_STATE_TITLE || under == QB_STATE_TITLE_LEADERBOARDS)
    {
        _qb_hash_value(hash, under);
        _qb_hash_still_title(hash, instance);
    }
    else if(under == QB_STATE_EXIT_MENU || !_qb_state_picture_key(under, instance, hash))
        return false;
    _qb_picture_hash_menu(hash, instance->menu[QB_MENU_GAME_EXIT], instance->tick);
    return true;
}

bool _qb_state_picture_key(int state, const QB_INSTANCE *instance, QB_PICTURE_HASH *hash)
{
    _qb_hash_value(hash, state);
    switch(state)
    {
        case QB_STATE_GAME_PAUSED:
        case QB_STATE_GAME_OVER:
        case QB_STATE_GAME_OVER_WAIT:
            return _qb_frozen_game_key(instance, hash);
        case QB_STATE_EXIT_MENU:
            return _qb_exit_menu_key(instance, hash);
        default:
            return false;
    }
}

/* What every screen has drawn over it: the fade, the global messages and the fade
   out of the program. */
static void _qb_hash_overlays(QB_PICTURE_HASH *hash, const QB_INSTANCE *instance)
{
    _qb_hash_value(hash, instance->effects);
    if(instance->effects)
        _qb_hash_value(hash, *instance->effects);
    _qb_hash_value(hash, instance->global_queue);
    _qb_hash_value(hash, instance->exit_countdown);
}

bool qb_picture_key(void *data, uint64_t *key)
{
    const QB_INSTANCE *instance = static_cast<const QB_INSTANCE *>(data);
    if(!instance)
        return false;
    QB_PICTURE_HASH hash = _qb_picture_hash_start();
    if(!_qb_state_picture_key(instance->state, instance, &hash))
        return false;
    _qb_hash_overlays(&hash, instance);
    *key = hash.value;
    return true;
}
