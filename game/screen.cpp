/* screen: stand-in until the game screen is complete; it draws a plain background. */
#include "game/screen.h"
#include "game/instance.h"

void qb_game_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}
