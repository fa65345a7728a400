/* sound: stand-in until the sound module is complete. */
#include "r7f/sound.h"

void _r7f_clean_up_sound_data(void)
{
}
