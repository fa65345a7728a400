// Joysticks without hardware: a joystick source whose pads tests describe, and the
// resting states of the two layouts the gamepad mapping knows.
#ifndef QB_TESTS_FAKE_PADS_H
#define QB_TESTS_FAKE_PADS_H

#include "r7f/core.h"
#include "r7f/input.h"
#include "r7f/input_internal.h"

#include <cstring>

namespace fake_pads
{

struct Pad
{
    bool present;
    int sticks;
    int axes[16];
    int buttons;
};

inline Pad pad[R7F_MAX_JOYSTICKS];

inline bool present(int j)
{
    return pad[j].present;
}
inline int num_sticks(int j)
{
    return pad[j].sticks;
}
inline int num_axes(int j, int s)
{
    return s >= 0 && s < 16 ? pad[j].axes[s] : 0;
}
inline int num_buttons(int j)
{
    return pad[j].buttons;
}

inline const R7F_JOYSTICK_SOURCE source = {present, num_sticks, num_axes, num_buttons};

// Linux' driver: sticks (LX, LY), (LT, RX), (RY, RT), (hat X, hat Y); 11 buttons.
inline void plug_linux(int j)
{
    pad[j] = Pad{true, 4, {2, 2, 2, 2}, 11};
}

// Windows' XInput: sticks (LX, LY), (RX, RY), (LT), (RT); 14 buttons, d-pad last.
inline void plug_windows(int j)
{
    pad[j] = Pad{true, 4, {2, 2, 1, 1}, 14};
}

inline void unplug_all()
{
    memset(pad, 0, sizeof(pad));
}

// Every control let go: Linux triggers rest at -1, Windows triggers at 0.
inline void rest(int j, int layout)
{
    memset(&r7f_joystick_state[j], 0, sizeof(ALLEGRO_JOYSTICK_STATE));
    if(layout == R7F_GAMEPAD_LAYOUT_LINUX)
    {
        r7f_joystick_state[j].stick[1].axis[0] = -1.0f;
        r7f_joystick_state[j].stick[2].axis[1] = -1.0f;
    }
}

} // namespace fake_pads

#endif
