/* level: the scenery a game is played in, read from a level's .ini file: a turning,
   receding background animation with its tint, the shape rectangles of a texture
   that the level background cuts into drifting strips, the level's music and the
   credits the music mode shows. Loads run at once or on the object loader's worker
   threads; a threaded level settles its centre and its rectangles in its update. */
#ifndef QB_LEVEL_H
#define QB_LEVEL_H

#include "game/music_queue.h"
#include "r7f/bitmap.h"

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_LEVEL_LOAD_MUSIC_ONLY 0x1
#define QB_LEVEL_LOAD_ASYNC      0x2

#define QB_LEVEL_MAX_SHAPES      16
#define QB_LEVEL_UNKNOWN_CENTRE  (-10000.0f)
#define QB_LEVEL_MUSIC_PATH_SIZE QB_MUSIC_QUEUE_PATH_SIZE /* a music queue slot */

struct R7F_ANIMATION;
struct R7F_BITMAP;
struct QB_INSTANCE;

/* One rectangle of the shape texture: x, y, width and height in texture units,
   then width and height as the file gives them. */
typedef struct QB_LEVEL_SHAPE
{
    float x, y, width, height;
    float given_width, given_height;
} QB_LEVEL_SHAPE;

typedef struct QB_LEVEL
{
    char *name;
    char *music_path;
    int32_t level_index;
    R7F_ANIMATION *background;
    R7F_BITMAP *shape_texture;
    QB_LEVEL_SHAPE shape[QB_LEVEL_MAX_SHAPES];
    int32_t shape_count;
    bool shape_placed;
    ALLEGRO_COLOR color;
    float zoom;
    float rotate;
    float depth;
    float angle;
    float cx, cy;
    float ox, oy;
    char *artist;
    char *music_artist;
    char *music_title;
    /* A threaded load keeps the rectangles in file units until its texture has
       arrived; the size they are given in (0: the texture's own target size). */
    bool shapes_pending;
    float shape_target_width, shape_target_height;
    /* what of the background's picture can show, read back once it has arrived */
    bool background_measured;
    R7F_BITMAP_COVER background_cover;
} QB_LEVEL;

/* A number of a level file that no level could mean, found where it stands. */
typedef struct QB_LEVEL_NUMBER
{
    char section[32];
    const char *key;   /* none when every number is sound */
    const char *value; /* the text as the file gives it */
} QB_LEVEL_NUMBER;

/* true, filling found, when a tint is not finite, or a step, centre, origin or shape
   rectangle is not finite or beyond any texture or screen */
bool qb_find_absurd_level_number(const ALLEGRO_CONFIG *config, QB_LEVEL_NUMBER *found);
/* reports a level file refused for such a number, naming the file and the value */
void qb_report_absurd_level(const char *path, const QB_LEVEL_NUMBER *number);

/* loads entry index of the instance's level list; none on any failure */
QB_LEVEL *qb_load_level(int index, int flags, QB_INSTANCE *instance);
void qb_destroy_level(QB_LEVEL *level);
/* once per tick: collects threaded loads and settles what waited for them */
void qb_update_level(QB_LEVEL *level);
/* true once no load of the level is still running */
bool qb_level_loaded(const QB_LEVEL *level);
void qb_play_level_music(const QB_LEVEL *level, QB_INSTANCE *instance);
bool qb_load_level_shapes(QB_LEVEL *level, const ALLEGRO_CONFIG *config, const char *path, int flags);
int qb_get_level_slot(int value);

/* A file named inside a data file, resolved relative to that file (or to the
   directory holding "data" for "data/..." names); a "#section" is kept. False for
   names that are absolute, climb out with "..", or do not fit. */
bool qb_resolve_data_file_name(const char *data_file, const char *name, char *out, int size);

#endif
