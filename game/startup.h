/* startup: brings the whole game up (the framework, the command line, configuration
   defaults, preferences, the resource scale, the seeds, the input handler, every
   resource and record, the title screen and the theme) and releases it all again.
   While loading, a blinking icon in the lower right corner shows the program is
   alive. */
#ifndef QB_STARTUP_H
#define QB_STARTUP_H

#include <cstdint>

#define QB_SCALED_NAME_SIZE (4096 + 32) /* a path of PATH_MAX and its "#Size x.y" */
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
/* loads profile.dat (or makes a fresh profile), saying on standard output what became of
   a file that could not be used; false only when no profile could be made */
bool qb_load_player_profile(QB_INSTANCE *instance);
/* saves the profile to profile.dat unless that file is to be left as it is; a failed
   save is said on standard output with the file and the reason */
bool qb_save_player_profile(QB_INSTANCE *instance);

/* slot loaders; each prints its failure line, naming the file, and returns false when the slot
   stays empty (a font that does not load is named, and its slot keeps a handle that draws nothing) */
bool qb_load_bitmap(int slot, const char *name, int flags, float scale, QB_INSTANCE *instance);
bool qb_load_animation(int slot, const char *name, float scale, QB_INSTANCE *instance);
bool qb_load_font(int slot, const char *name, int size, float scale, QB_INSTANCE *instance);
/* makes the sheets of the fonts the first picture does not show, once; a sheet that cannot be
   made is named, and its slot draws nothing */
void qb_make_later_fonts(QB_INSTANCE *instance);
bool qb_load_tileset(int slot, const char *name, int mask, float scale, QB_INSTANCE *instance);
bool qb_load_sample(int slot, const char *name, QB_INSTANCE *instance);
bool qb_load_nine_patch(NINE_PATCH_BITMAP **slot, const char *name, float scale);

/* the name with "#Size %1.1f" of the scale appended */
const char *qb_scaled_name(char *buffer, int size, const char *name, float scale);
/* the data file a load name comes from, for failure lines: the file its description names in its
   section or the first fallback section that has one, else the description, else the name itself */
const char *qb_described_file(const char *name, const char *const *fallbacks, char *buffer, int size);
/* the fallback sections of the descriptions of bitmaps, animations, fonts and nine-patch pictures */
extern const char *const qb_bitmap_sections[];
extern const char *const qb_animation_sections[];
extern const char *const qb_font_sections[];
extern const char *const qb_nine_patch_sections[];
/* pixel size of an atlas at a resource scale, truncated */
void qb_atlas_size(int atlas, float scale, int *width, int *height);

#endif
