/* preferences: the player's preferences (volumes, score upload, censorship, window
   or full screen, whether the first-run setup is still due), read from the two
   configuration files and written back into them; the game's table of window sizes,
   the resource scale chosen from the display's size, and a mode change that falls
   back to a plain window. */
#ifndef QB_PREFERENCES_H
#define QB_PREFERENCES_H

#include <cstdint>

#define QB_PREFERENCE_CONTROLS            0
#define QB_PREFERENCE_MUSIC_VOLUME        1
#define QB_PREFERENCE_SOUND_VOLUME        2
#define QB_PREFERENCE_UPLOAD_SCORES       3
#define QB_PREFERENCE_FIRST_RUN           4
#define QB_PREFERENCE_DISABLE_CENSORSHIP  5
#define QB_PREFERENCE_VIDEO_MODE          6

#define QB_VIDEO_MODES 8
#define QB_MIN_WINDOW_WIDTH  854
#define QB_MIN_WINDOW_HEIGHT 480

struct QB_INSTANCE;

/* window sizes (width, height); entries 1 to 6 are 1 to 4 times the virtual height */
extern const int32_t qb_video_mode[QB_VIDEO_MODES][2];

void qb_load_preferences(QB_INSTANCE *instance);
void qb_save_preferences(QB_INSTANCE *instance);

/* the resource scale for a display of that size: 1.0, 2.0, 3.0 or 4.0 */
float qb_resource_scale_for_display(int width, int height);
void qb_initialize_video_mode(QB_INSTANCE *instance);

/* Changes the display mode; when the change leaves no display a plain window of
   854 by 480 is made and the resources and atlases are rebuilt. True only when the
   asked mode was set. A window is never smaller than 854 by 480. */
bool qb_set_video_mode(int width, int height, int flags);
/* whether monitor 0 is larger than the mode's test size */
bool qb_video_mode_okay(int mode);
bool qb_video_mode_fits(int mode, int monitor_width, int monitor_height);

#endif
