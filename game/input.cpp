/* input: stand-in until game input is complete. */
#include "game/input.h"
#include "game/instance.h"

int qb_get_default_input_type(void)
{
    return QB_INPUT_KEYBOARD;
}

void qb_select_input(int type, int index, QB_INSTANCE *instance)
{
    instance->input_type = type;
    instance->input_index = index;
}

void qb_read_user_input(QB_INSTANCE *instance)
{
    instance->user_input = QB_USER_INPUT{};
}
