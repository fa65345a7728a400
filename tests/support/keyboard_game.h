// The real game in the test's own process, driven by keyboard events through the
// game's event hook one logic tick at a time, and the seeded generator such tests
// install behind the game's random hook so that a game plays the same every run.
#ifndef QB_TEST_KEYBOARD_GAME_H
#define QB_TEST_KEYBOARD_GAME_H

#include "game/instance.h"
#include "r7f/core.h"

#include <allegro5/allegro.h>

#include <cstdint>

namespace qb_seeded_rand
{

// the next value, 0 to 32767, of the generator whose state data points at
inline int draw(void *data)
{
    uint32_t *state = static_cast<uint32_t *>(data);
    *state = *state * 1103515245u + 12345u;
    return static_cast<int>((*state >> 16) & 0x7fff);
}

// starts the generator whose state data points at over from a seed
inline void seed(void *data, uint32_t seed)
{
    *static_cast<uint32_t *>(data) = seed;
}

} // namespace qb_seeded_rand

struct QbTile
{
    int column, row;
};

class QbKeyboardGame
{
public:
    explicit QbKeyboardGame(QB_INSTANCE *instance) : instance(instance)
    {
    }

    // runs n logic ticks
    void tick(int n = 1)
    {
        for(int i = 0; i < n; i++)
            qb_logic(instance);
    }

    // hands the game one key going down or up
    void key(int keycode, bool down)
    {
        ALLEGRO_EVENT event = {};
        event.type = down ? ALLEGRO_EVENT_KEY_DOWN : ALLEGRO_EVENT_KEY_UP;
        event.keyboard.keycode = keycode;
        event.keyboard.display = r7f_display;
        qb_process_event(&event, instance);
    }

    // a key down for one tick and up for the next
    void press(int keycode)
    {
        key(keycode, true);
        tick();
        key(keycode, false);
        tick();
    }

    QB_PLAYER &player()
    {
        return instance->game.players[0];
    }

    // the letter on a board tile
    char letter(QbTile t)
    {
        return instance->game.tiles[t.row * QB_BOARD_COLUMNS + t.column].letter;
    }

    QB_INSTANCE *instance;
};

#endif
