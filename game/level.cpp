/* level: level files, their background, shapes and music. */
#include "game/level.h"
#include "game/level_internal.h"

#include "game/instance.h"
#include "game/level_list.h"
#include "game/music_queue.h"
#include "r7f/animation.h"
#include "r7f/async_loader.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/path.h"

#include <algorithm>
#include <allegro5/allegro.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Loads a level's .ini file into a QB_LEVEL and brings it to a usable state over the following
// ticks. qb_load_level refuses files with absurd numbers, then finds the music and, unless only
// music is wanted, the background, looks, credits and shapes. With asynchronous loading the
// picture sizes aren't known at first, so the centre of rotation and the shape rectangles are
// settled later by qb_update_level. It must therefore be called every tick until qb_level_loaded
// is true. qb_destroy_level releases a finished or partly built level.
#define QB_LEVEL_SECTION "Level Data"

/* ---- paths ----------------------------------------------------------------- */

bool qb_resolve_data_file_name(const char *data_file, const char *name, char *out, int size)
{
    if(!data_file || !name || !out || size <= 0)
        return false;
    // Only the part before the first # is a path. In "pic.ini#Main" the file "pic.ini" is resolved
    // and "#Main" is put back afterwards.
    const char *section = strchr(name, '#');
    std::string file(name, section ? static_cast<size_t>(section - name) : strlen(name));
    if(!_r7f_resolve_description_path(data_file, file.c_str(), out, size))
        return false;
    if(!section)
        return true;
    // The joined text is built in a separate string because out can't be both the source and the
    // target of the formatting.
    std::string whole = std::string(out) + section;
    // The file part alone may have fitted where the whole doesn't, so the result can still be
    // false here, and out must then not be used.
    return r7f_format_path(out, static_cast<size_t>(size), "a picture named in a level", "%s", whole.c_str());
}

// Callers walk the list with rising indexes and take null as its end.
static const QB_LEVEL_ENTRY *_qb_level_entry(const QB_INSTANCE *instance, int index)
{
    return qb_get_level_entry(instance ? instance->level_list : nullptr, index);
}

// The copy is the caller's to free; null stays null, so an absent value remains distinguishable
// from an empty one.
static char *_qb_copy_text(const char *text)
{
    return text ? strdup(text) : nullptr;
}

/* ---- music ----------------------------------------------------------------- */

/* The music file a level's "music" value names beside its .ini, or none when the
   value is refused or would not fit a music queue slot. */
static bool _qb_music_file_name(const char *ini_path, const char *value, char *out)
{
    // The limit is the music queue's path size, not R7F_PATH_SIZE, so a longer path is refused
    // here instead of being cut later.
    return qb_resolve_data_file_name(ini_path, value, out, QB_LEVEL_MUSIC_PATH_SIZE);
}

// The text belongs to the configuration and is gone once that is destroyed, so whatever a level
// keeps has to be copied.
static const char *_qb_level_value(const ALLEGRO_CONFIG *config, const char *key)
{
    return al_get_config_value(config, QB_LEVEL_SECTION, key);
}

// Looks through the whole list, so when several levels share the name the last one with a usable
// music value wins. Null when none has one; otherwise the caller frees the result.
char *_qb_get_music_path_by_level_name(const char *name, QB_INSTANCE *instance)
{
    char found[QB_LEVEL_MUSIC_PATH_SIZE] = "";
    for(int i = 0; name && _qb_level_entry(instance, i); i++)
    {
        const QB_LEVEL_ENTRY *entry = _qb_level_entry(instance, i);
        if(!entry->level_name || strcmp(entry->level_name, name) != 0 || !entry->path)
            continue;
        ALLEGRO_CONFIG *config = r7f_load_config_file(entry->path);
        if(!config)
            continue;
        const char *music = _qb_level_value(config, "music");
        char path[QB_LEVEL_MUSIC_PATH_SIZE];
        // Resolved into a separate buffer first, so a refused value in a later match leaves an
        // earlier result intact. A value that starts with a colon isn't followed again here, so
        // references can't run in circles.
        if(music && _qb_music_file_name(entry->path, music, path))
            memcpy(found, path, sizeof(found));
        al_destroy_config(config);
    }
    return found[0] ? strdup(found) : nullptr;
}

// Tries in turn a reference to another level, the level's own file and the first level's music. A
// level without a music value stays silent and gets no fallback.
static char *_qb_level_music_path(const ALLEGRO_CONFIG *config, const char *ini_path, QB_INSTANCE *instance)
{
    const char *music = _qb_level_value(config, "music");
    if(!music)
        return nullptr;
    // ":Forest" means the music of the level named Forest.
    if(music[0] == ':')
        return _qb_get_music_path_by_level_name(music + 1, instance);
    char path[QB_LEVEL_MUSIC_PATH_SIZE];
    // The file must also exist, otherwise the first level's music takes its place.
    if(_qb_music_file_name(ini_path, music, path) && al_filename_exists(path))
        return strdup(path);
    const QB_LEVEL_ENTRY *first = _qb_level_entry(instance, 0);
    return first ? _qb_get_music_path_by_level_name(first->level_name, instance) : nullptr;
}

// The song is queued before the current one is told to finish, so the level's music is already
// waiting when it ends.
void qb_play_level_music(const QB_LEVEL *level, QB_INSTANCE *instance)
{
    if(!level || !level->music_path || !instance)
        return;
    qb_queue_music(instance->music_queue, level->music_path);
    qb_finish_current_song(instance->music_queue, 0.0f);
}

/* ---- shapes ---------------------------------------------------------------- */

static float _qb_config_float(const ALLEGRO_CONFIG *config, const char *section, const char *key, float fallback)
{
    const char *value = al_get_config_value(config, section, key);
    // The fallback is for an absent key only; a value that is present but unreadable becomes
    // whatever _r7f_atof makes of it.
    return value ? _r7f_atof(value) : fallback;
}

// Declared early because the search for absurd numbers has to know how many shape sections to look
// at.
static bool _qb_read_shape_count(const ALLEGRO_CONFIG *config, int *count);

/* ---- numbers no level could mean ------------------------------------------- */

/* No texture, screen position or per-tick step of a level comes near this. */
static const float QB_LEVEL_MAX_NUMBER = 16384.0f;

// An absent value is fine, since the loader has defaults. A value that isn't finite is always
// absurd; the size limit applies only when bounded, where 16384 passes and -20000 doesn't.
static bool _qb_absurd_value(const char *value, bool bounded)
{
    if(!value)
        return false;
    float number = _r7f_atof(value);
    return !std::isfinite(number) || (bounded && std::fabs(number) > QB_LEVEL_MAX_NUMBER);
}

/* The first key of the section whose value is absurd, or none. */
static const char *_qb_absurd_key(const ALLEGRO_CONFIG *config, const char *section, const char *const *keys,
                                  bool bounded)
{
    // The key lists end with a null pointer, which stops this loop.
    for(int i = 0; keys[i]; i++)
        if(_qb_absurd_value(al_get_config_value(config, section, keys[i]), bounded))
            return keys[i];
    return nullptr;
}

// Checks the tint, then the looks, then each shape, and stops at the first bad number. The value
// it returns points into config, so it must be reported before config is destroyed.
bool qb_find_absurd_level_number(const ALLEGRO_CONFIG *config, QB_LEVEL_NUMBER *found)
{
    static const char *const colors[] = {"color_r", "color_g", "color_b", "color_a", nullptr};
    static const char *const looks[] = {"zoom", "rotate", "cx", "cy", "ox", "oy", nullptr};
    static const char *const rectangle[] = {"x", "y", "w", "h", nullptr};
    if(!config || !found)
        return false;
    *found = QB_LEVEL_NUMBER{};
    snprintf(found->section, sizeof(found->section), "%s", QB_LEVEL_SECTION);
    // Tint values need only be finite, because they are clamped when read: 255 passes and becomes
    // 1, while a NaN would survive the clamp.
    found->key = _qb_absurd_key(config, QB_LEVEL_SECTION, colors, false);
    if(!found->key)
        found->key = _qb_absurd_key(config, QB_LEVEL_SECTION, looks, true);
    // A missing or refused count leaves 0, so no shape section is looked at.
    int count = 0;
    _qb_read_shape_count(config, &count);
    for(int i = 0; !found->key && i < count; i++)
    {
        snprintf(found->section, sizeof(found->section), "shape %d", i);
        found->key = _qb_absurd_key(config, found->section, rectangle, true);
    }
    if(found->key)
        found->value = al_get_config_value(config, found->section, found->key);
    return found->key != nullptr;
}

// Key and value may be null and are printed as empty text, but number itself must be valid.
void qb_report_absurd_level(const char *path, const QB_LEVEL_NUMBER *number)
{
    r7f_log(R7F_LOG_ERROR, "Refused damaged level file %s: [%s] %s = %s", path ? path : "", number->section,
            number->key ? number->key : "", number->value ? number->value : "");
}

/* A size the rectangles are given in; 0 when absent or unusable (the texture's own). */
static float _qb_shape_target_size(const ALLEGRO_CONFIG *config, const char *key)
{
    float size = _qb_config_float(config, QB_LEVEL_SECTION, key, 0.0f);
    // Zero is the mark for using the texture's own size, so negative and non-finite sizes are
    // turned into it too.
    return std::isfinite(size) && size > 0.0f ? size : 0.0f;
}

/* Turns the rectangles from file units into texture units, once the texture's
   target size is known. */
static void _qb_scale_level_shapes(QB_LEVEL *level)
{
    // Needs a loaded texture, as its target size is read here. If the file assumes a width of 1024
    // and the texture's is 512, kx is 0.5, and an x of 200 becomes 100.
    const R7F_BITMAP *texture = level->shape_texture;
    float tw = level->shape_target_width > 0.0f ? level->shape_target_width : texture->target_width;
    float th = level->shape_target_height > 0.0f ? level->shape_target_height : texture->target_height;
    // A texture without a width would mean a division by zero, so its factor is 0 and the shapes
    // shrink to nothing.
    float kx = tw > 0.0f ? texture->target_width / tw : 0.0f;
    float ky = th > 0.0f ? texture->target_height / th : 0.0f;
    for(int i = 0; i < level->shape_count; i++)
    {
        QB_LEVEL_SHAPE *shape = &level->shape[i];
        // Positions are scaled in place, so a second call would scale them twice; clearing
        // shapes_pending below is what prevents that.
        shape->x *= kx;
        shape->y *= ky;
        shape->width = shape->given_width * kx;
        shape->height = shape->given_height * ky;
    }
    level->shapes_pending = false;
}

/* The "shapes" count; false for a value beyond the rectangles a level holds. */
static bool _qb_read_shape_count(const ALLEGRO_CONFIG *config, int *count)
{
    const char *value = _qb_level_value(config, "shapes");
    if(!value)
        return false;
    // Text that isn't a number reads as 0, which is accepted as a level with no shapes.
    long n = strtol(value, nullptr, 10);
    // The upper limit keeps later loops inside the level's shape array. On refusal the caller's
    // count is left untouched.
    if(n < 0 || n > QB_LEVEL_MAX_SHAPES)
        return false;
    *count = static_cast<int>(n);
    return true;
}

// The picture's name and the count are checked before anything is loaded, so a refusal at that
// point leaves the level unchanged. After a successful call the level owns the texture.
bool qb_load_level_shapes(QB_LEVEL *level, const ALLEGRO_CONFIG *config, const char *path, int flags)
{
    if(!level || !config || !path)
        return false;
    int count = 0;
    const char *bitmap = _qb_level_value(config, "bitmap");
    char file[R7F_PATH_SIZE];
    if(!bitmap || !_qb_read_shape_count(config, &count) || !qb_resolve_data_file_name(path, bitmap, file, sizeof(file)))
        return false;
    // Only the asynchronous flag is passed on; the other level flags mean nothing to the bitmap
    // loader.
    level->shape_texture = r7f_load_bitmap(file, 0, flags & QB_LEVEL_LOAD_ASYNC);
    if(!level->shape_texture)
        return false;
    level->shape_target_width = _qb_shape_target_size(config, "target_width");
    level->shape_target_height = _qb_shape_target_size(config, "target_height");
    level->shape_count = count;
    for(int i = 0; i < count; i++)
    {
        char section[32];
        snprintf(section, sizeof(section), "shape %d", i);
        QB_LEVEL_SHAPE *shape = &level->shape[i];
        // Positions go straight into the fields that are scaled later, while sizes are kept as
        // given and the scaled ones are derived from them.
        shape->x = _qb_config_float(config, section, "x", 0.0f);
        shape->y = _qb_config_float(config, section, "y", 0.0f);
        shape->given_width = _qb_config_float(config, section, "w", 0.0f);
        shape->given_height = _qb_config_float(config, section, "h", 0.0f);
    }
    level->shapes_pending = true;
    // With no request outstanding the texture's size is known and the shapes can be scaled now;
    // otherwise qb_update_level does it on arrival.
    if(!level->shape_texture->request)
        _qb_scale_level_shapes(level);
    level->shape_placed = false;
    return true;
}

/* ---- loading --------------------------------------------------------------- */

static const R7F_ANIMATION_FRAME *_qb_first_frame(const R7F_ANIMATION *animation)
{
    // Null covers a background that hasn't loaded as well as one with no frames.
    if(!animation || !animation->data || animation->data->frames <= 0)
        return nullptr;
    return animation->data->frame[0];
}

/* The background animation at the resource scale's resolution. */
static R7F_ANIMATION *_qb_load_level_background(const char *ini_path, const char *bg, int flags, float scale)
{
    char file[R7F_PATH_SIZE], name[R7F_PATH_SIZE + 32], digits[32];
    if(!bg || !qb_resolve_data_file_name(ini_path, bg, file, sizeof(file)))
        return nullptr;
    // std::to_chars writes a point as the decimal mark in every locale, which printf doesn't. A
    // scale of 2 gives "2.0", so the section asked for is "#Size 2.0".
    std::to_chars_result printed =
        std::to_chars(digits, digits + sizeof(digits) - 1, scale, std::chars_format::fixed, 1);
    // One byte was held back for the terminator, which to_chars doesn't write. A scale with too
    // many digits for the buffer ends up here.
    if(printed.ec != std::errc())
        return nullptr;
    *printed.ptr = '\0';
    if(!r7f_format_path(name, sizeof(name), "a level background", "%s#Size %s", file, digits))
        return nullptr;
    return r7f_load_animation(name, 0, flags & QB_LEVEL_LOAD_ASYNC);
}

/* Centre of rotation: given, or half the first frame once it is known. */
static void _qb_settle_level_centre(QB_LEVEL *level)
{
    // Can be called repeatedly: without a frame it does nothing, and once a centre is set it is no
    // longer at or below the unknown mark. An 800 by 600 frame gives 400 and 300.
    const R7F_ANIMATION_FRAME *frame = _qb_first_frame(level->background);
    if(!frame)
        return;
    if(level->cx <= QB_LEVEL_UNKNOWN_CENTRE)
        level->cx = frame->width / 2.0f;
    if(level->cy <= QB_LEVEL_UNKNOWN_CENTRE)
        level->cy = frame->height / 2.0f;
}

/* A tint component, kept within 0 to 1. */
static float _qb_color_component(const ALLEGRO_CONFIG *config, const char *key, float fallback)
{
    // The clamp doesn't catch a NaN, so this relies on qb_find_absurd_level_number having refused
    // such a file earlier.
    return std::clamp(_qb_config_float(config, QB_LEVEL_SECTION, key, fallback), 0.0f, 1.0f);
}

static void _qb_read_level_looks(QB_LEVEL *level, const ALLEGRO_CONFIG *config, int flags)
{
    const char *s = QB_LEVEL_SECTION;
    // Without any colour keys the tint is opaque black.
    level->color = al_map_rgba_f(_qb_color_component(config, "color_r", 0.0f),
                                 _qb_color_component(config, "color_g", 0.0f),
                                 _qb_color_component(config, "color_b", 0.0f),
                                 _qb_color_component(config, "color_a", 1.0f));
    level->zoom = _qb_config_float(config, s, "zoom", 0.0f);
    level->rotate = _qb_config_float(config, s, "rotate", 0.0f);
    level->cx = _qb_config_float(config, s, "cx", QB_LEVEL_UNKNOWN_CENTRE);
    level->cy = _qb_config_float(config, s, "cy", QB_LEVEL_UNKNOWN_CENTRE);
    // In an asynchronous load the first frame isn't there yet, so qb_update_level settles the
    // centre instead.
    if(!(flags & QB_LEVEL_LOAD_ASYNC))
        _qb_settle_level_centre(level);
    level->ox = _qb_config_float(config, s, "ox", 427.0f);
    level->oy = _qb_config_float(config, s, "oy", 240.0f);
}

static char *_qb_credit_text(const ALLEGRO_CONFIG *config, const char *key)
{
    const char *value = _qb_level_value(config, key);
    // An absent credit becomes an empty string, so null here means only that memory ran out.
    return strdup(value ? value : "");
}

/* Everything after the music: background, looks, credits and shapes. */
static bool _qb_load_level_scenery(QB_LEVEL *level, const ALLEGRO_CONFIG *config, const char *path, int flags,
                                   const QB_INSTANCE *instance)
{
    // The background is the one part a level can't do without; if it can't be loaded, the level
    // fails.
    level->background = _qb_load_level_background(path, _qb_level_value(config, "bg"), flags, instance->resource_scale);
    if(!level->background)
        return false;
    level->name = _qb_copy_text(_qb_level_value(config, "name"));
    _qb_read_level_looks(level, config, flags);
    level->artist = _qb_credit_text(config, "artist");
    level->music_artist = _qb_credit_text(config, "music artist");
    level->music_title = _qb_credit_text(config, "music title");
    if(!level->artist || !level->music_artist || !level->music_title)
        return false;
    // A level without a shapes key is fine, but one that has the key and can't load its shapes is
    // refused.
    if(_qb_level_value(config, "shapes") && !qb_load_level_shapes(level, config, path, flags))
    {
        r7f_log(R7F_LOG_ERROR, "no shapes");
        return false;
    }
    return true;
}

// Returns a level owned by the caller, or null. On failure everything obtained so far is released
// here.
QB_LEVEL *qb_load_level(int index, int flags, QB_INSTANCE *instance)
{
    const QB_LEVEL_ENTRY *entry = _qb_level_entry(instance, index);
    if(!entry || !entry->path)
        return nullptr;
    // Zeroed memory makes every pointer null, so a partly filled level can be handed to
    // qb_destroy_level.
    QB_LEVEL *level = static_cast<QB_LEVEL *>(calloc(1, sizeof(QB_LEVEL)));
    if(!level)
        return nullptr;
    ALLEGRO_CONFIG *config = r7f_load_config_file(entry->path);
    QB_LEVEL_NUMBER absurd;
    if(config && qb_find_absurd_level_number(config, &absurd))
    {
        // Reported before the configuration goes, because the number's value still points into it.
        qb_report_absurd_level(entry->path, &absurd);
        al_destroy_config(config);
        // A refused file then takes the same way out as one that couldn't be read.
        config = nullptr;
    }
    if(!config)
    {
        // The level holds nothing of its own yet, so a plain free is enough.
        free(level);
        return nullptr;
    }
    level->music_path = _qb_level_music_path(config, entry->path, instance);
    level->level_index = index;
    // With the music-only flag the scenery is skipped, and its pointers stay null and its numbers
    // zero.
    bool loaded =
        (flags & QB_LEVEL_LOAD_MUSIC_ONLY) || _qb_load_level_scenery(level, config, entry->path, flags, instance);
    // Texts the level keeps were duplicated and numbers converted, so the configuration is no
    // longer needed whether loading worked or not.
    al_destroy_config(config);
    if(!loaded)
    {
        qb_destroy_level(level);
        return nullptr;
    }
    return level;
}

// Also the clean-up for a level whose scenery failed halfway, so some of these pointers may be
// null.
void qb_destroy_level(QB_LEVEL *level)
{
    if(!level)
        return;
    free(level->artist);
    free(level->music_artist);
    free(level->music_title);
    r7f_destroy_animation(level->background);
    r7f_destroy_bitmap(level->shape_texture);
    free(level->name);
    free(level->music_path);
    free(level);
}

/* ---- per tick -------------------------------------------------------------- */

/* A threaded background still waiting to be collected. */
static bool _qb_background_pending(const QB_LEVEL *level)
{
    // An outstanding request is the sign; a level with no background isn't waiting for one.
    return level->background && level->background->request;
}

void qb_update_level(QB_LEVEL *level)
{
    if(!level)
        return;
    R7F_ANIMATION *background = level->background;
    // Collects the background only once its loader is ready, so the tick doesn't touch an
    // unfinished load.
    if(background && background->loader && r7f_object_ready(background->loader))
        r7f_update_animation(background);
    // Runs on every later tick too, which changes nothing once the centre is known.
    if(!_qb_background_pending(level))
        _qb_settle_level_centre(level);
    if(!level->shape_texture)
        return;
    // The bitmap is updated even when no shapes are pending, and the result tells whether the
    // texture came on this tick.
    bool arrived = r7f_update_bitmap(level->shape_texture);
    // Shapes that were already scaled must not be scaled again, and those whose texture is still
    // on its way have to wait.
    if(!level->shapes_pending || level->shape_texture->request)
        return;
    if(arrived && level->shape_texture->bitmap)
        _qb_scale_level_shapes(level);
    else
    {
        /* The texture never came: the level goes on without shapes. */
        level->shape_count = 0;
        level->shapes_pending = false;
    }
}

bool qb_level_loaded(const QB_LEVEL *level)
{
    // A texture that failed also ends the wait, because qb_update_level clears shapes_pending in
    // that case. A music-only level counts as loaded at once.
    return level && !_qb_background_pending(level) && !level->shapes_pending;
}

int qb_get_level_slot(int value)
{
    // The lowest bit alternates between two slots, so neighbouring values never share one: 4 gives
    // 0 and 5 gives 1.
    return value & 1;
}
