/* startup: brings the whole game up (the framework, the command line, configuration
   defaults, preferences, the resource scale, the seeds, the input handler, every
   resource and record, the title screen and the theme) and releases it all again.
   While loading, a blinking icon in the lower right corner shows the program is
   alive. */
#ifndef QB_STARTUP_H
#define QB_STARTUP_H

#include <cstdint>

#define QB_SCALED_NAME_SIZE 1024
#define QB_LEADERBOARD_SERVICE "http://127.0.0.1:8787"

#define QB_BITMAP_LOAD_ICON 8
#define QB_SPRITE_ATLAS 0
#define QB_METER_ATLAS  1

struct QB_INSTANCE;
struct NINE_PATCH_BITMAP;
struct R7F_BITMAP;
struct ALLEGRO_CONFIG;

bool qb_initialize(int argc, char **argv, QB_INSTANCE *instance);
bool qb_load_data(QB_INSTANCE *instance);
void qb_exit(QB_INSTANCE *instance);
void qb_free_data(QB_INSTANCE *instance);

/* slot loaders; each prints its failure line and returns false when the slot stays empty */
bool qb_load_bitmap(int slot, const char *name, int flags, float scale, QB_INSTANCE *instance);
bool qb_load_animation(int slot, const char *name, float scale, QB_INSTANCE *instance);
bool qb_load_font(int slot, const char *name, int size, float scale, QB_INSTANCE *instance);
bool qb_load_tileset(int slot, const char *name, int mask, float scale, QB_INSTANCE *instance);
bool qb_load_sample(int slot, const char *name, QB_INSTANCE *instance);
bool qb_load_nine_patch(NINE_PATCH_BITMAP **slot, const char *name, float scale);

/* the name with "#Size %1.1f" of the scale appended */
const char *qb_scaled_name(char *buffer, int size, const char *name, float scale);
/* pixel size of an atlas at a resource scale, truncated */
void qb_atlas_size(int atlas, float scale, int *width, int *height);

/* command-line steps, on the arguments after the program name as main gets them */
void _qb_apply_config_arguments(int argc, char **argv, ALLEGRO_CONFIG *config);
/* the last "--import_profile" file, resolved against start_directory when relative;
   null when none is given or it does not fit */
const char *_qb_find_import_file(int argc, char **argv, const char *start_directory, char *buffer, int size);
void _qb_reset_achievements(int argc, char **argv, QB_INSTANCE *instance);
void _qb_reset_profile(int argc, char **argv, QB_INSTANCE *instance);
void _qb_apply_lock_arguments(int argc, char **argv, QB_INSTANCE *instance);
/* writes the leaderboard endpoint defaults that are missing */
void _qb_write_config_defaults(ALLEGRO_CONFIG *config);

/* draws one frame of the load icon, at most once a second */
void _qb_show_load_icon(R7F_BITMAP *icon);
/* the load icon's clock, replaceable by tests; seconds */
extern double (*_qb_load_icon_clock)(void);
/* forgets the last icon frame, so that the next one is drawn */
void _qb_reset_load_icon(void);

#endif
