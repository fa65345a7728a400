/* sound: sound effects with volume, pan and speed, and streamed samples. */
#ifndef R7F_SOUND_H
#define R7F_SOUND_H

void _r7f_clean_up_sound_data(void);

#endif
