/* startup: the game's start-up, data loading and shutdown. */
#include "game/startup.h"
#include "game/startup_internal.h"
#include "game/achievements.h"
#include "game/characters.h"
#include "game/cinema_host.h"
#include "game/effects.h"
#include "game/input.h"
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_options.h"
#include "game/menu_profile.h"
#include "game/music_queue.h"
#include "game/particles.h"
#include "game/playlist.h"
#include "game/preferences.h"
#include "game/random.h"
#include "game/session_internal.h"
#include "game/shapes.h"
#include "game/text.h"
#include "game/tile.h"
#include "game/title.h"
#include "modules/cinema.h"
#include "modules/dictionary.h"
#include "modules/nine_patch.h"
#include "modules/profile.h"
#include "online/request.h"
#include "r7f/r7f.h"
#include "r7f/bitmap_internal.h"
#include "r7f/config.h"

#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Brings the game from a bare process to the title screen, and later saves the player's progress
// and takes everything down. qb_initialize starts the framework, applies the command line and
// settings, then has qb_load_data fill the numbered slots of one shared QB_INSTANCE from the file
// tables below. The order matters: preferences come before the word lists and music volume that
// read them, pictures and characters before the atlases that hold them, and the profile before the
// options that change it. Steps return false to stop the start, and _qb_abandon_start tells a
// close request from a failure. A failed start and qb_exit both end in _qb_release, which copes
// with a half-filled instance.
static const float QB_MIN_ASPECT = 4.0f / 3.0f;
static const float QB_MAX_ASPECT = 16.0f / 9.0f;
static const int QB_FRAMEWORK_FLAGS = 0x255F;
static const int QB_PAD_ALL = 15;
static const int QB_PARTICLES = 512;
static const int QB_SHAPES = 32;
static const int QB_FADE_IN_TICKS = 60;

static const char *const QB_DICTIONARY_FILE = "data/misc/dictionary.txt";
static const char *const QB_CENSOR_FILE = "data/misc/censored.txt";
static const char *const QB_THEME_FILE = "data/music/theme.ogg";
static const char *const QB_LOAD_ICON_FILE = "data/graphics/core/load_icon.png";
static const char *const QB_LEVELS_DIRECTORY = "data/levels";

// One row of a load table. The loaders index the instance's array with slot directly, so a new row
// needs a number below that array's length that no other row of the table uses.
typedef struct
{
    int slot;
    const char *name;
} QB_SLOT_FILE;

typedef struct
{
    int slot;
    const char *name;
    int option; /* bitmap flags, font pixel size or tile mask */
} QB_SLOT_FILE_OPTION;

// Rows load from top to bottom, and the slot numbers need not be in order. A slot named in
// qb_sprite_atlas_animations must also have a row here, because the atlas step takes it as loaded.
// Slot 4 is loaded but goes on no atlas.
static const QB_SLOT_FILE qb_animation_files[] = {
    {4, "data/graphics/core/guru.ini"},
    {5, "data/graphics/core/bomb.ini"},
    {21, "data/graphics/core/bomb_shadow.ini"},
    {6, "data/graphics/core/laser.ini"},
    {22, "data/graphics/core/laser_shadow.ini"},
    {1, "data/graphics/core/particle.ini"},
    {3, "data/graphics/core/particle2.ini"},
    {11, "data/graphics/core/particle3.ini"},
    {28, "data/graphics/core/particle4.ini"},
    {7, "data/graphics/core/powerup_health.ini"},
    {23, "data/graphics/core/powerup_health_shadow.ini"},
    {10, "data/graphics/core/powerup_guru.ini"},
    {25, "data/graphics/core/powerup_guru_shadow.ini"},
    {26, "data/graphics/core/powerup_hourglass.ini"},
    {27, "data/graphics/core/powerup_hourglass_shadow.ini"},
    {8, "data/graphics/core/spike.ini"},
    {12, "data/graphics/core/spike2.ini"},
    {24, "data/graphics/core/spike_shadow.ini"},
    {9, "data/graphics/core/selector.ini"},
};

// The option is handed to the bitmap loader as its flags. Slot 5 goes on the sprite atlas and
// slots 0 to 4 on the meter atlas. The load icon has no row, as qb_load_data loads it before this
// table is read.
static const QB_SLOT_FILE_OPTION qb_bitmap_files[] = {
    {0, "data/graphics/core/life.ini", 15},      {3, "data/graphics/core/life_fill.ini", 0},
    {4, "data/graphics/core/life_overlay.ini", 0}, {1, "data/graphics/core/level.ini", 15},
    {2, "data/graphics/core/level_fill.ini", 0},  {5, "data/graphics/core/popup.ini", 0},
};

static const QB_SLOT_FILE_OPTION qb_tile_files[] = {
    {0, "data/graphics/core/tile_24.ini", QB_TILE_PIECES_SINGLE | QB_TILE_PIECES_ROW},
    {1, "data/graphics/core/tile_32.ini", QB_TILE_PIECES_SINGLE | QB_TILE_PIECES_ROW},
    {2, "data/graphics/core/tile_48.ini", QB_TILE_PIECES_GRID},
};

// Row order counts twice: a plain size stands before its outlined one, and a repeated row takes
// the font of the earlier one. Slot 4 asks for teen_outline at 24 just as slot 6 does, so these
// six slots hold five fonts.
static const QB_SLOT_FILE_OPTION qb_font_files[] = {
    {0, "data/fonts/teen.ini", 24}, {6, "data/fonts/teen_outline.ini", 24},
    {1, "data/fonts/teen.ini", 14}, {7, "data/fonts/teen_outline.ini", 14},
    {3, "data/fonts/teen.ini", 12}, {4, "data/fonts/teen_outline.ini", 24},
};

/* The largest sizes: the board's letters, banners and credits, which neither the
   title nor its menus show, so their sheets are made after the first picture. */
static const QB_SLOT_FILE_OPTION qb_later_font_files[] = {
    {2, "data/fonts/teen.ini", 40},
    {5, "data/fonts/teen_outline.ini", 40},
};

// Slots 5, 18 and 19 get nothing from this table. WAV and Ogg files can be mixed freely, since
// qb_load_sample looks at a file's contents before its extension.
static const QB_SLOT_FILE qb_sample_files[] = {
    {0, "data/sounds/jump.wav"},         {1, "data/sounds/land.wav"},       {2, "data/sounds/bad_word.wav"},
    {3, "data/sounds/word.wav"},         {4, "data/sounds/good_word.wav"},  {6, "data/sounds/amazing_word.wav"},
    {7, "data/sounds/shatter.wav"},      {8, "data/sounds/bomb.wav"},       {9, "data/sounds/spike.wav"},
    {10, "data/sounds/laser.wav"},       {11, "data/sounds/life_up.wav"},   {12, "data/sounds/life_low.wav"},
    {13, "data/sounds/guru.wav"},        {14, "data/sounds/hourglass.wav"}, {15, "data/sounds/swoosh.wav"},
    {16, "data/sounds/hurt.wav"},        {17, "data/sounds/destroy.wav"},   {20, "data/sounds/best_word.wav"},
    {21, "data/sounds/freeze.wav"},      {22, "data/sounds/thaw.wav"},      {23, "data/sounds/menu_tap.ogg"},
    {24, "data/sounds/menu_move.ogg"},
};

/* what goes on the sprite atlas after the popup bitmap, and on the meter atlas */
static const int qb_sprite_atlas_animations[] = {9, 5, 21, 6, 22, 1, 3, 11, 28, 7, 23, 10, 25, 26, 27, 8, 12, 24};
// Bitmap slots in the order they are offered to the meter atlas. Each one must have a row in
// qb_bitmap_files, because _qb_build_atlases reads through the slot without testing it.
static const int qb_meter_atlas_bitmaps[] = {1, 2, 0, 3, 4};

// Pairs of a key in the "Config" section and the path put after QB_LEADERBOARD_SERVICE to make its
// default. Only absent keys are filled, so changing a path here does not reach a configuration
// that already holds the key.
static const char *const qb_endpoint_key[4][2] = {
    {"leaderboard_upload_url", "/scripts/leaderboards/update.php"},
    {"leaderboard_download_url", "/scripts/leaderboards/query.php"},
    {"leaderboard_key_url", "/scripts/leaderboards/get_user_key.php"},
    {"leaderboard_username_url", "/scripts/leaderboards/set_user_name.php"},
};

// Clock reading of the last load icon frame, in seconds; a negative value means none has been
// shown, so the next call draws at once.
static float _qb_load_time = -1.0f;
static int32_t _qb_load_color = 255;
// instance->import_file points into this buffer, so it has to outlive qb_initialize and cannot be
// a local there.
static char _qb_import_path[R7F_PATH_SIZE];

static double _qb_default_load_icon_clock(void)
{
    return al_get_time();
}

// Reached through a pointer so that another clock can stand in for Allegro's. A replacement has to
// count in seconds, because _qb_show_load_icon compares differences with 1.0.
double (*_qb_load_icon_clock)(void) = _qb_default_load_icon_clock;

/* ---- names and sizes ---------------------------------------------------- */

const char *qb_scaled_name(char *buffer, int size, const char *name, float scale)
{
    /* a name that does not fit is left empty: its load then fails, never loading a cut name */
    r7f_format_path(buffer, static_cast<size_t>(size), name, "%s#Size %1.1f", name, static_cast<double>(scale));
    // The buffer comes back even when the name did not fit, so callers can nest this call inside a
    // load. The scale keeps one decimal: 2 gives "teen.ini#Size 2.0", and 1.46 gives the same name
    // as 1.5.
    return buffer;
}

// Any atlas number other than QB_SPRITE_ATLAS gets the meter size. Fractions are cut off. At scale
// 1.5 the sprite atlas is 660 by 660 and the meter atlas 672 by 570.
void qb_atlas_size(int atlas, float scale, int *width, int *height)
{
    *width = static_cast<int>((atlas == QB_SPRITE_ATLAS ? 440.0f : 448.0f) * scale);
    *height = static_cast<int>((atlas == QB_SPRITE_ATLAS ? 440.0f : 380.0f) * scale);
}

/* ---- load icon ---------------------------------------------------------- */

void _qb_reset_load_icon(void)
{
    // Without this, a second load within a second of the last frame would skip its first picture,
    // and the blink would start from whichever shade came last.
    _qb_load_time = -1.0f;
    _qb_load_color = 255;
}

// The loaders for bitmaps, animations and fonts call this before their work, so the icon blinks
// only as often as loads begin; one long load holds the picture still. It draws to and flips the
// display, so it belongs on the thread that owns the display. A null icon gives a plain black
// frame.
void _qb_show_load_icon(R7F_BITMAP *icon)
{
    float now = static_cast<float>(_qb_load_icon_clock());
    // At most one frame a second, so that many small loads do not each pay for a flip. The first
    // test lets the very first call through.
    if(_qb_load_time >= 0.0f && now - _qb_load_time < 1.0f)
        return;
    if(r7f_display && r7f_default_view)
    {
        r7f_select_view(r7f_default_view);
        al_clear_to_color(r7f_color_black);
        if(icon)
        {
            unsigned char c = static_cast<unsigned char>(_qb_load_color);
            // All four channels carry the same value because Allegro's usual blending expects
            // colours already multiplied by their alpha: 127 in each is the picture at about half
            // strength. The icon sits 8 units in from the bottom right corner of the visible area.
            r7f_draw_bitmap(icon, al_map_rgba(c, c, c, c), r7f_default_view->visible_right - icon->target_width - 8.0f,
                            r7f_default_view->visible_bottom - icon->target_height - 8.0f, 0.0f, 0);
        }
        al_flip_display();
    }
    _qb_load_color -= 128;
    // The shade alternates between two values: 255 - 128 leaves 127, and 127 - 128 is -1, which
    // wraps back to 255. It moves on even when there was no display to draw to.
    if(_qb_load_color <= 0)
        _qb_load_color = 255;
    _qb_load_time = now;
}

/* ---- slot loaders ------------------------------------------------------- */

const char *const qb_bitmap_sections[] = {"Bitmap", nullptr};
// A null pointer ends each of these lists. An animation's name may lead to a description with
// either section, so both are given; the lists are used here only to name the real file in a
// failure line.
const char *const qb_animation_sections[] = {"Animation", "Bitmap", nullptr};
const char *const qb_font_sections[] = {"Font", nullptr};
const char *const qb_nine_patch_sections[] = {"Nine Patch Bitmap", nullptr};

// Returns either buffer or name itself, so the result lasts only as long as both of them, and the
// caller must not assume that buffer was filled.
const char *qb_described_file(const char *name, const char *const *fallbacks, char *buffer, int size)
{
    return r7f_get_described_file(name, fallbacks, buffer, size) ? buffer : name;
}

// Logs the file that the description leads to, as a scaled name such as "bomb.ini#Size 1.5" is not
// a file to look for on disk. When that cannot be found out, the name is logged as it stands.
static void _qb_fail_line(const char *what, int slot, const char *name, const char *const *fallbacks)
{
    char file[R7F_PATH_SIZE];
    r7f_log(R7F_LOG_ERROR, "Failed to load %s %d (%s)!", what, slot,
            qb_described_file(name, fallbacks, file, sizeof(file)));
}

// Overwrites the slot without destroying what it held, as the other slot loaders do, so loading
// again has to follow qb_free_data. On failure the slot is null and the reason is in the log; the
// caller only has to stop.
bool qb_load_bitmap(int slot, const char *name, int flags, float scale, QB_INSTANCE *instance)
{
    char scaled[QB_SCALED_NAME_SIZE];
    _qb_show_load_icon(instance->bitmap[QB_BITMAP_LOAD_ICON]);
    instance->bitmap[slot] = r7f_load_bitmap(qb_scaled_name(scaled, sizeof(scaled), name, scale), flags, false);
    if(!instance->bitmap[slot])
        _qb_fail_line("bitmap", slot, scaled, qb_bitmap_sections);
    return instance->bitmap[slot] != nullptr;
}

bool qb_load_animation(int slot, const char *name, float scale, QB_INSTANCE *instance)
{
    char scaled[QB_SCALED_NAME_SIZE];
    _qb_show_load_icon(instance->bitmap[QB_BITMAP_LOAD_ICON]);
    instance->animation[slot] = r7f_load_animation(qb_scaled_name(scaled, sizeof(scaled), name, scale), QB_PAD_ALL,
                                                   false);
    if(!instance->animation[slot])
        _qb_fail_line("animation", slot, scaled, qb_animation_sections);
    return instance->animation[slot] != nullptr;
}

bool qb_load_font(int slot, const char *name, int size, float scale, QB_INSTANCE *instance)
{
    char scaled[QB_SCALED_NAME_SIZE];
    _qb_show_load_icon(instance->bitmap[QB_BITMAP_LOAD_ICON]);
    instance->font[slot] = r7f_load_font(qb_scaled_name(scaled, sizeof(scaled), name, scale), 0, size, 0, false);
    /* a handle without data draws nothing; the game runs on without that text */
    if(!instance->font[slot] || !instance->font[slot]->data)
        _qb_fail_line("font", slot, scaled, qb_font_sections);
    // Only a missing handle stops the start. A font with a handle but no data has been logged
    // above and still counts as loaded.
    return instance->font[slot] != nullptr;
}

// Unlike the bitmap loader, this one does not refresh the load icon, so the picture on the screen
// stays as it was while the tiles load.
bool qb_load_tileset(int slot, const char *name, int mask, float scale, QB_INSTANCE *instance)
{
    char scaled[QB_SCALED_NAME_SIZE];
    instance->tile[slot] = qb_load_tile(qb_scaled_name(scaled, sizeof(scaled), name, scale), mask);
    if(!instance->tile[slot])
        _qb_fail_line("tile", slot, scaled, qb_bitmap_sections);
    return instance->tile[slot] != nullptr;
}

// Runs on a worker thread through _qb_load_samples, which is why it takes no part in the load
// icon: drawing from here would use a display that belongs to another thread.
bool qb_load_sample(int slot, const char *name, QB_INSTANCE *instance)
{
    ALLEGRO_FILE *file = r7f_fopen(name, "rb");
    // The type found from the contents wins, and the extension is only used when the contents are
    // not recognised. A WAV file misnamed .ogg therefore still loads.
    const char *type = file ? al_identify_sample_f(file) : nullptr;
    instance->sample[slot] = file ? al_load_sample_f(file, type ? type : r7f_get_path_extension(name)) : nullptr;
    // al_load_sample_f leaves the file open whether it succeeds or not, so it is closed here in
    // both cases.
    if(file)
        al_fclose(file);
    if(!instance->sample[slot])
        _qb_fail_line("sample", slot, name, nullptr);
    return instance->sample[slot] != nullptr;
}

// Takes the address of the member rather than a slot number, since the instance has a single box.
// Success needs no log line, and the file name is worked out only on failure.
bool qb_load_nine_patch(NINE_PATCH_BITMAP **slot, const char *name, float scale)
{
    char scaled[QB_SCALED_NAME_SIZE], file[R7F_PATH_SIZE];
    if(np_load_nine_patch_bitmap(slot, qb_scaled_name(scaled, sizeof(scaled), name, scale)))
        return true;
    r7f_log(R7F_LOG_ERROR, "Failed to load the box picture %s!",
            qb_described_file(scaled, qb_nine_patch_sections, file, sizeof(file)));
    return false;
}

/* ---- data --------------------------------------------------------------- */

/* False once the window was asked to close: loading stops at the next step and the
   program ends, saving what it holds. */
static bool _qb_go_on(void)
{
    return !r7f_close_requested_during_start();
}

static bool _qb_load_graphics(QB_INSTANCE *instance)
{
    float scale = instance->resource_scale;
    // The close request is tested before each file, so no new load begins once the window was
    // asked to close. Slots filled before a stop stay in the instance for qb_free_data to release.
    for(const QB_SLOT_FILE &file : qb_animation_files)
        if(!_qb_go_on() || !qb_load_animation(file.slot, file.name, scale, instance))
            return false;
    r7f_log_startup_phase("animations");
    for(const QB_SLOT_FILE_OPTION &file : qb_bitmap_files)
        if(!_qb_go_on() || !qb_load_bitmap(file.slot, file.name, file.option, scale, instance))
            return false;
    if(!_qb_go_on() || !qb_load_nine_patch(&instance->box, "data/graphics/core/box_85.ini", scale))
        return false;
    r7f_log_startup_phase("bitmaps and box");
    for(const QB_SLOT_FILE_OPTION &file : qb_tile_files)
        if(!_qb_go_on() || !qb_load_tileset(file.slot, file.name, file.option, scale, instance))
            return false;
    return true;
}

static bool _qb_load_characters(QB_INSTANCE *instance)
{
    if(!qb_load_characters(instance))
    {
        r7f_log(R7F_LOG_ERROR, "failed to load characters");
        fflush(stdout);
        return false;
    }
    // A load that succeeds but finds nothing is still a failure: the game cannot start without at
    // least one character.
    if(instance->character_count < 1)
    {
        r7f_log(R7F_LOG_ERROR, "no characters found!");
        fflush(stdout);
        return false;
    }
    return true;
}

/* An atlas that cannot be made is left out with its contents. */
static void _qb_build_atlases(QB_INSTANCE *instance)
{
    // Has to run after _qb_load_graphics and _qb_load_characters have both succeeded, because the
    // slots are read here without null tests. The two atlases are independent, so failing to make
    // the first does not keep the second from being made.
    int width, height;
    qb_atlas_size(QB_SPRITE_ATLAS, instance->resource_scale, &width, &height);
    R7F_ATLAS *sprites = instance->atlas[QB_SPRITE_ATLAS] = r7f_create_atlas(width, height);
    if(sprites)
    {
        // Bitmap slot 5 goes in first, then the animations in table order, then the characters.
        // The characters come last because their number depends on what was installed.
        r7f_add_bitmap_to_atlas(sprites, &instance->bitmap[5]->bitmap, 0);
        for(int slot : qb_sprite_atlas_animations)
            r7f_add_animation_to_atlas(sprites, instance->animation[slot], 0);
        for(int i = 0; i < instance->character_count; i++)
            qb_add_character_to_atlas(instance->character[i], sprites);
    }
    qb_atlas_size(QB_METER_ATLAS, instance->resource_scale, &width, &height);
    R7F_ATLAS *meters = instance->atlas[QB_METER_ATLAS] = r7f_create_atlas(width, height);
    if(meters)
        for(int slot : qb_meter_atlas_bitmaps)
            r7f_add_bitmap_to_atlas(meters, &instance->bitmap[slot]->bitmap, 0);
}

/* The slot an earlier row of the font table loads with the same description and
   size, or -1: such slots share one font, so its sheet is generated once. */
static int _qb_earlier_font_slot(const QB_SLOT_FILE_OPTION *row)
{
    // Walks the table up to the given row by comparing addresses, so row must point into
    // qb_font_files itself. A copy of a row would have an unrelated address and the loop would
    // have no proper end. For slot 4's row the walk stops at slot 6, which has the same file and
    // size 24.
    for(const QB_SLOT_FILE_OPTION *earlier = qb_font_files; earlier < row; earlier++)
        if(earlier->option == row->option && strcmp(earlier->name, row->name) == 0)
            return earlier->slot;
    return -1;
}

/* "font teen_outline 24": the description's file name without its extension, and the size. */
static void _qb_log_font_phase(const QB_SLOT_FILE_OPTION *row)
{
    const char *slash = strrchr(row->name, '/');
    const char *name = slash ? slash + 1 : row->name;
    // The dot is searched for after the last slash, so a dot in a directory name does not cut the
    // text. "data/fonts/teen_outline.ini" leaves "teen_outline", printed by length because the
    // name is not ended there. Without a dot the whole name is used.
    const char *dot = strrchr(name, '.');
    char phase[64];
    snprintf(phase, sizeof(phase), "font %.*s %d", static_cast<int>(dot ? dot - name : strlen(name)), name,
             row->option);
    r7f_log_startup_phase(phase);
}

static bool _qb_load_font_table(QB_INSTANCE *instance)
{
    for(const QB_SLOT_FILE_OPTION &file : qb_font_files)
    {
        // The loop variable is a reference because this call needs the row's address inside the
        // table. A shared slot copies the pointer, so the font then has several holders and
        // _qb_release_fonts must destroy it only once. Sharing costs no load, hence no close test
        // and no phase line.
        int shared = _qb_earlier_font_slot(&file);
        if(shared >= 0)
            instance->font[file.slot] = instance->font[shared];
        else if(!_qb_go_on() || !qb_load_font(file.slot, file.name, file.option, instance->resource_scale, instance))
            return false;
        else
            _qb_log_font_phase(&file);
    }
    return true;
}

/* Handles only: each later font's sheet is made at its first use or by qb_make_later_fonts. */
static bool _qb_load_later_font_handles(QB_INSTANCE *instance)
{
    char scaled[QB_SCALED_NAME_SIZE];
    for(const QB_SLOT_FILE_OPTION &file : qb_later_font_files)
    {
        qb_scaled_name(scaled, sizeof(scaled), file.name, instance->resource_scale);
        instance->font[file.slot] = r7f_load_font_when_used(scaled, file.option);
        if(!instance->font[file.slot])
        {
            _qb_fail_line("font", file.slot, scaled, qb_font_sections);
            return false;
        }
    }
    return true;
}

/* The table loads each size plain, then outlined: the outlined sheet renders from
   the glyphs the plain one rendered. */
static bool _qb_load_fonts(QB_INSTANCE *instance)
{
    r7f_begin_font_batch();
    // The result is kept instead of returned at once, so that r7f_end_font_batch closes the batch
    // on failure too.
    bool loaded = _qb_load_font_table(instance);
    r7f_end_font_batch();
    return loaded && _qb_load_later_font_handles(instance);
}

void qb_make_later_fonts(QB_INSTANCE *instance)
{
    if(instance->later_fonts_made)
        return;
    // Set before the work, so a sheet that cannot be made is logged once and not tried again at
    // every call. _qb_release_fonts clears it, which lets a fresh load make its sheets again.
    instance->later_fonts_made = true;
    char scaled[QB_SCALED_NAME_SIZE];
    r7f_begin_font_batch();
    for(const QB_SLOT_FILE_OPTION &file : qb_later_font_files)
    {
        // One font that fails does not stop the others: its failure is logged and the loop goes
        // on, as the game is already running by now.
        if(r7f_update_font(instance->font[file.slot]))
            continue;
        qb_scaled_name(scaled, sizeof(scaled), file.name, instance->resource_scale);
        _qb_fail_line("font", file.slot, scaled, qb_font_sections);
    }
    r7f_end_font_batch();
    /* Made on top of the title, what making the sheets freed would stay with the process
       and raise its peak: the renderer finishes them first, or its next frame takes
       memory of its own beside theirs, and then the free pages go back. */
    r7f_wait_for_drawing();
    r7f_release_free_memory();
}

/* On a worker, beside the fonts: a close request is looked for before and after. */
static bool _qb_load_samples(QB_INSTANCE *instance)
{
    for(const QB_SLOT_FILE &file : qb_sample_files)
        if(!qb_load_sample(file.slot, file.name, instance))
            return false;
    return true;
}

static bool _qb_load_words(QB_INSTANCE *instance)
{
    instance->dictionary = qb_load_dictionary(QB_DICTIONARY_FILE);
    if(!instance->dictionary)
    {
        r7f_log(R7F_LOG_ERROR, "Unable to load dictionary!");
        fflush(stdout);
        return false;
    }
    // Taken from the file on disk, not from the words in memory, so removing censored words below
    // does not change it. Players with and without censorship get the same checksum for the same
    // file.
    instance->dictionary_checksum = r7f_checksum_file(QB_DICTIONARY_FILE);
    // Read on a worker, so the preferences must be in place before qb_load_data starts. Any value
    // other than 0 leaves the dictionary whole, and the censor file is then not opened at all.
    if(instance->preference[QB_PREFERENCE_DISABLE_CENSORSHIP] != 0)
        return true;
    QB_DICTIONARY *censor_list = qb_load_dictionary(QB_CENSOR_FILE);
    // A missing list stops the start instead of letting the game run uncensored against the
    // player's setting.
    if(!censor_list)
    {
        r7f_log(R7F_LOG_ERROR, "Unable to load censored word list, required because option 'Disable Censorship' is not set!");
        fflush(stdout);
        return false;
    }
    qb_apply_censorship_to_dictionary(instance->dictionary, censor_list);
    qb_destroy_dictionary(censor_list);
    return true;
}

bool qb_load_player_profile(QB_INSTANCE *instance)
{
    char path[R7F_PATH_SIZE];
    /* a profile whose path cannot be held is played fresh and never saved */
    if(!r7f_join_path(r7f_data_path, "profile.dat", path, sizeof(path), "the profile file"))
    {
        // A held profile is one that qb_save_player_profile refuses to write. Setting the flag
        // here keeps later saves from trying the same unusable path.
        instance->profile_held = true;
        instance->profile = qb_create_profile();
        return instance->profile != nullptr;
    }
    R7F_LOAD load;
    instance->profile = qb_read_profile(path, &load);
    // The answer decides whether this run may write profile.dat: when it is true, the player plays
    // on a profile in memory and the file on disk is left alone. A file that could not be read
    // still gives a playable fresh profile, so this method fails only when none can be created.
    instance->profile_held = r7f_report_load(path, &load, "profile", "starting a fresh profile");
    if(!instance->profile)
        instance->profile = qb_create_profile();
    return instance->profile != nullptr;
}

bool qb_save_player_profile(QB_INSTANCE *instance)
{
    char path[R7F_PATH_SIZE];
    // These cases return false without a log line. The null test on the profile also lets the
    // final save run during a start that stopped before the profile was loaded.
    if(!instance->profile || instance->profile_held || !r7f_data_path ||
       !r7f_join_path(r7f_data_path, "profile.dat", path, sizeof(path), "the profile file"))
        return false;
    if(qb_save_profile(instance->profile, path))
        return true;
    // errno still belongs to the failed save here. A call placed between the two could change it,
    // and the log would name the wrong reason.
    r7f_log(R7F_LOG_ERROR, "Failed to save profile file %s: %s", path, r7f_file_error_text(errno));
    return false;
}

static bool _qb_create_records(QB_INSTANCE *instance)
{
    // The records are made one after another and tested together at the end. One that fails leaves
    // a null member, and the others stay in the instance until qb_free_data releases them.
    instance->effects = qb_create_effects_data();
    instance->music_queue = qb_create_music_queue();
    // The preference is a percentage and the queue takes a fraction, so 80 becomes 0.8. The queue
    // is tested first because its creation has not been checked yet.
    if(instance->music_queue)
        qb_set_music_base_volume(instance->music_queue,
                                 static_cast<float>(instance->preference[QB_PREFERENCE_MUSIC_VOLUME]) / 100.0f);
    instance->frontend_particles = qb_create_particle_list(QB_PARTICLES);
    instance->game_particles = qb_create_particle_list(QB_PARTICLES);
    instance->shape_lists = qb_create_shape_lists(QB_SHAPES);
    instance->text_entry = qb_create_text_entry_data();
    return instance->effects && instance->music_queue && instance->frontend_particles && instance->game_particles &&
           instance->shape_lists && instance->text_entry;
}

static bool _qb_load_levels(QB_INSTANCE *instance)
{
    int count = qb_count_installed_levels();
    if(count <= 0)
    {
        r7f_log(R7F_LOG_ERROR, "No levels found in %s!", QB_LEVELS_DIRECTORY);
        return false;
    }
    instance->level_list = qb_create_level_list(count);
    if(!instance->level_list)
        return false;
    qb_catalog_installed_levels(instance->level_list);
    // The playlist takes its size from the list after cataloguing, not from the first count, so it
    // matches the levels the list really holds.
    instance->playlist = qb_create_playlist(instance->level_list->count);
    return instance->playlist != nullptr;
}

/* A load that needs no display, run on a worker of its own while the fonts are made
   on this thread; the loaded flag is set before the worker ends. */
typedef struct
{
    bool (*load)(QB_INSTANCE *instance);
    QB_INSTANCE *instance;
    // Written by the worker and read by the starting thread without a lock, so it may be read only
    // after _qb_finish_beside_fonts has waited for the worker.
    bool loaded;
    R7F_OBJECT_LOADER *loader;
} QB_BESIDE_FONTS;

// Success is reported through loaded alone. The returned pointer is the same whether the load
// worked or not, so it says nothing about the result.
static void *_qb_run_beside_fonts(void *data)
{
    QB_BESIDE_FONTS *beside = static_cast<QB_BESIDE_FONTS *>(data);
    if(beside)
        beside->loaded = beside->load(beside->instance);
    return beside;
}

/* Starts the load on its worker, or runs it now when no worker can be had. */
static void _qb_start_beside_fonts(QB_BESIDE_FONTS *beside)
{
    beside->loader = r7f_create_object_loader();
    // The worker keeps the address of beside, so the struct must stay in place until
    // _qb_finish_beside_fonts has been called on it.
    if(beside->loader)
        r7f_load_object(beside->loader, _qb_run_beside_fonts, nullptr, beside, true);
    else
        _qb_run_beside_fonts(beside);
}

/* Waits for the load to end; whatever it made is the instance's from here on. */
static bool _qb_finish_beside_fonts(QB_BESIDE_FONTS *beside)
{
    r7f_destroy_object_loader(beside->loader);
    beside->loader = nullptr;
    return beside->loaded;
}

/* The fonts, with the sounds and the word lists loading beside them; every step's
   phase is named when it is done, in the order they always came. */
static bool _qb_load_fonts_sounds_and_words(QB_INSTANCE *instance)
{
    // Both workers write into these locals, so this method must not return before both have been
    // finished. That is why failed fonts do not cause an early return and the result is only
    // carried along in a flag.
    QB_BESIDE_FONTS sounds = {_qb_load_samples, instance, false, nullptr};
    QB_BESIDE_FONTS words = {_qb_load_words, instance, false, nullptr};
    _qb_start_beside_fonts(&sounds);
    _qb_start_beside_fonts(&words);
    bool fonts = _qb_load_fonts(instance);
    if(fonts)
        r7f_log_startup_phase("fonts");
    bool samples = _qb_finish_beside_fonts(&sounds);
    if(fonts && samples)
        r7f_log_startup_phase("sounds");
    // The wait for the words stands first in the chain on purpose: with fonts or samples in front,
    // a failure there would skip it and leave a worker writing into a dead stack frame.
    bool loaded = _qb_finish_beside_fonts(&words) && fonts && samples && _qb_go_on();
    if(loaded)
        r7f_log_startup_phase("dictionary");
    return loaded && _qb_go_on();
}

bool qb_load_data(QB_INSTANCE *instance)
{
    _qb_reset_load_icon();
    // Loaded before anything else because the loaders that follow show it. It goes by its plain
    // file name, without a scale, so it does not pass through qb_load_bitmap.
    instance->bitmap[QB_BITMAP_LOAD_ICON] = r7f_load_bitmap(QB_LOAD_ICON_FILE, 0, false);
    if(!instance->bitmap[QB_BITMAP_LOAD_ICON])
    {
        r7f_log(R7F_LOG_ERROR, "Failed to load the load icon %s!", QB_LOAD_ICON_FILE);
        return false;
    }
    instance->leaderboard_loader = r7f_create_object_loader();
    if(!instance->leaderboard_loader)
        return false;
    if(!_qb_load_graphics(instance))
        return false;
    r7f_log_startup_phase("graphics");
    if(!_qb_go_on() || !_qb_load_characters(instance))
        return false;
    // This is the first point where the animations, bitmaps and characters are all present, which
    // the atlas step takes for granted.
    _qb_build_atlases(instance);
    r7f_log_startup_phase("characters and atlases");
    /* the title's two large pictures decode on workers while the rest loads */
    qb_title_start_loading_pictures(instance);
    if(!_qb_go_on() || !_qb_load_fonts_sounds_and_words(instance))
        return false;
    // Runs strictly from left to right and stops at the first false, with a close test before each
    // part. The phase line below is logged either way, so it marks the end of the attempt and not
    // its success.
    bool loaded = _qb_go_on() && qb_load_player_profile(instance) && _qb_go_on() && _qb_create_records(instance) &&
                  _qb_go_on() && _qb_load_levels(instance);
    r7f_log_startup_phase("profile, records and levels");
    return loaded;
}

/* Destroys what a member holds and clears it. */
template <typename T, typename D> static void _qb_release_member(T *&member, D destroy)
{
    // The destroy function is called even when the member is null, so one passed here has to
    // accept null. Clearing the member afterwards makes a second release harmless.
    destroy(member);
    member = nullptr;
}

// The array length is deduced from the argument, so this takes a real array member of the
// instance; a plain pointer to slots does not compile.
template <typename T, size_t N, typename D> static void _qb_release_slots(T *(&slots)[N], D destroy)
{
    for(T *&slot : slots)
        _qb_release_member(slot, destroy);
}

/* Destroys each font once, however many slots share it. */
static void _qb_release_fonts(QB_INSTANCE *instance)
{
    for(R7F_FONT *&slot : instance->font)
    {
        // Kept in a local because the inner loop clears every slot with this font, including the
        // current one. With slots 4 and 6 sharing a font, reaching slot 4 clears both and destroys
        // it once; slot 6 is then already null.
        R7F_FONT *font = slot;
        for(R7F_FONT *&other : instance->font)
            if(other == font)
                other = nullptr;
        r7f_destroy_font(font);
    }
    instance->later_fonts_made = false;
}

// Works on an instance that loaded only in part, since members never filled are null. The atlases
// are destroyed after the animations, characters and bitmaps that were placed on them.
void qb_free_data(QB_INSTANCE *instance)
{
    _qb_release_member(instance->cinema, qb_destroy_cinema);
    _qb_release_slots(instance->animation, r7f_destroy_animation);
    _qb_release_slots(instance->character, qb_destroy_character);
    // Goes to 0 together with the slots, because _qb_build_atlases loops up to this count and uses
    // each character without a null test.
    instance->character_count = 0;
    np_destroy_nine_patch_bitmap(&instance->box);
    _qb_release_slots(instance->tile, qb_destroy_tile);
    _qb_release_slots(instance->bitmap, r7f_destroy_bitmap);
    _qb_release_slots(instance->sample, al_destroy_sample);
    _qb_release_fonts(instance);
    _qb_release_slots(instance->atlas, r7f_destroy_atlas);
    _qb_release_member(instance->dictionary, qb_destroy_dictionary);
    _qb_release_member(instance->profile, qb_destroy_profile);
    _qb_release_member(instance->effects, qb_destroy_effects_data);
    _qb_release_member(instance->music_queue, qb_destroy_music_queue);
    _qb_release_member(instance->frontend_particles, qb_destroy_particle_list);
    _qb_release_member(instance->game_particles, qb_destroy_particle_list);
    _qb_release_member(instance->shape_lists, qb_destroy_shape_lists);
    _qb_release_member(instance->text_entry, qb_destroy_text_entry_data);
    _qb_release_member(instance->level_list, qb_destroy_level_list);
    _qb_release_member(instance->playlist, qb_destroy_playlist);
    if(instance->leaderboard_loader)
        r7f_destroy_object_loader(instance->leaderboard_loader);
    instance->leaderboard_loader = nullptr;
}

/* ---- command line ------------------------------------------------------- */

static bool _qb_argument_is(const char *argument, const char *option)
{
    return argument && strcmp(argument, option) == 0;
}

/* Text that the configuration can hold: Allegro never returns on some invalid text. */
static bool _qb_config_argument_valid(const char *text)
{
    return text && r7f_config_text_valid(text, strlen(text));
}

/* A line break would write lines of its own into the file; no control character
   (C0, DEL or C1) belongs in a setting. The text is valid UTF-8. */
static bool _qb_config_argument_plain(const char *text)
{
    // Relies on the text having passed _qb_config_argument_valid. C1 characters take two bytes in
    // UTF-8, C2 followed by 80 to 9F: C2 85 is refused, while C2 A0 (a no-break space) and C3 A9
    // (é) pass. Looking at c[1] stays inside the text, as the closing zero is there at the latest.
    // A tab is refused too.
    for(const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++)
        if(*c < 0x20 || *c == 0x7F || (*c == 0xC2 && c[1] >= 0x80 && c[1] <= 0x9F))
            return false;
    return true;
}

static bool _qb_config_has_section(const ALLEGRO_CONFIG *config, const char *section)
{
    ALLEGRO_CONFIG_SECTION *iterator = nullptr;
    for(const char *name = al_get_first_config_section(config, &iterator); name;
        name = al_get_next_config_section(&iterator))
        if(strcmp(name, section) == 0)
            return true;
    return false;
}

/* Sets the value unless the file would then be larger than its reader accepts; the
   configuration is then as it was. */
static bool _qb_set_config_value_that_fits(ALLEGRO_CONFIG *config, const char *section, const char *key,
                                           const char *value)
{
    const char *old = al_get_config_value(config, section, key);
    // Copied because Allegro frees the old string when the key is set again, and the pointer from
    // al_get_config_value would then dangle.
    std::string kept = old ? old : "";
    bool had_section = old || _qb_config_has_section(config, section);
    al_set_config_value(config, section, key, value);
    if(r7f_config_fits(config))
        return true;
    // Three ways back, by what was there before: an old value is written again, a new key in an
    // existing section is removed, and a section that this call created goes as a whole, so no
    // empty section is left behind.
    if(old)
        al_set_config_value(config, section, key, kept.c_str());
    else if(had_section)
        al_remove_config_key(config, section, key);
    else
        al_remove_config_section(config, section);
    return false;
}

// Changes only the configuration in memory, so it has to run before anything reads a setting from
// it. A repeated option sets the key again, and the last one that is accepted counts.
void _qb_apply_config_arguments(int argc, char **argv, ALLEGRO_CONFIG *config)
{
    if(argc - 1 < 4 || !config)
        return;
    // The bound keeps argv[i + 3] inside the list. With an argc of 5 the only possible start is i
    // = 1, and its values are argv[2] to argv[4]. An option with fewer than three values after it
    // is passed over.
    for(int i = 1; i <= argc - 4; i++)
    {
        if(!_qb_argument_is(argv[i], "--set-config-value"))
            continue;
        const char *section = argv[i + 1], *key = argv[i + 2], *value = argv[i + 3];
        // The UTF-8 test comes first because _qb_config_argument_plain depends on it.
        if(!_qb_config_argument_valid(section) || !_qb_config_argument_valid(key) || !_qb_config_argument_valid(value))
            r7f_log(R7F_LOG_WARNING, "Ignored --set-config-value: its section, key and value must be valid UTF-8 text.");
        else if(!_qb_config_argument_plain(section) || !_qb_config_argument_plain(key) ||
                !_qb_config_argument_plain(value))
            r7f_log(R7F_LOG_WARNING, "Ignored --set-config-value: its section, key and value must not hold a line "
                                     "break or another control character.");
        else if(!_qb_set_config_value_that_fits(config, section, key, value))
            r7f_log(R7F_LOG_WARNING,
                    "Ignored --set-config-value: the settings file would be larger than the %d bytes the program "
                    "reads back.",
                    R7F_MAX_CONFIG_SIZE);
    }
}

const char *_qb_find_import_file(int argc, char **argv, const char *start_directory, char *buffer, int size)
{
    const char *file = nullptr;
    // The last --import_profile wins, and one without a file name after it is ignored.
    for(int i = 1; i <= argc - 2; i++)
        if(_qb_argument_is(argv[i], "--import_profile"))
            file = argv[i + 1];
    if(!file || !buffer || size <= 0)
        return nullptr;
    // An absolute path is taken as it is, and so is a relative one when the start directory is
    // unknown. Otherwise "saves/me.dat" given in /tmp/run becomes "/tmp/run/saves/me.dat". A path
    // too long for the buffer gives null, which means that nothing is imported.
    bool fits = file[0] == '/' || !start_directory || !start_directory[0]
                    ? r7f_format_path(buffer, static_cast<size_t>(size), "the profile to import", "%s", file)
                    : r7f_format_path(buffer, static_cast<size_t>(size), "the profile to import", "%s/%s",
                                      start_directory, file);
    return fits ? buffer : nullptr;
}

// Must follow both the loading of the saved achievements and the Steam set-up: run earlier, the
// load would bring the old progress back over the zeros.
void _qb_reset_achievements(int argc, char **argv, QB_INSTANCE *instance)
{
    R7F_ACHIEVEMENTS_LIST *list = instance->achievements;
    for(int i = 1; i < argc; i++)
    {
        if(!_qb_argument_is(argv[i], "--reset-steam-stats"))
            continue;
        r7f_reset_steam_stats();
        for(int j = 0; list && j < list->count; j++)
        {
            r7f_update_achievement_progress(list, j, 0);
            list->entry[j].store_step = 0;
        }
    }
}

// The fresh profile is made before the old one is destroyed, so when memory runs out the player
// keeps the old one. Only the name is carried over. profile_held is left as it is, so a profile
// that may not be saved stays unsaved after a reset.
void _qb_reset_profile(int argc, char **argv, QB_INSTANCE *instance)
{
    for(int i = 1; i < argc; i++)
    {
        if(!_qb_argument_is(argv[i], "--reset-profile") || !instance->profile)
            continue;
        QB_PROFILE *fresh = qb_create_profile();
        if(!fresh)
            continue;
        memcpy(fresh->name, instance->profile->name, sizeof(fresh->name));
        qb_destroy_profile(instance->profile);
        instance->profile = fresh;
    }
}

void _qb_apply_lock_arguments(int argc, char **argv, QB_INSTANCE *instance)
{
    if(argc < 2 || !instance->profile)
        return;
    // Locks are handled in a pass of their own before unlocks, so unlocking wins whatever the
    // order: "--unlock --lock" ends unlocked.
    for(int i = 1; i < argc; i++)
        if(_qb_argument_is(argv[i], "--lock"))
            instance->profile->flags &= ~static_cast<uint32_t>(QB_PROFILE_FLAG_UNLOCKED);
    for(int i = 1; i < argc; i++)
        if(_qb_argument_is(argv[i], "--unlock") || _qb_argument_is(argv[i], "--unlocked"))
            instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
}

void _qb_write_config_defaults(ALLEGRO_CONFIG *config)
{
    char url[256];
    for(const auto &endpoint : qb_endpoint_key)
    {
        // A key that exists is kept even when its value is empty, since only an absent key returns
        // null. Values given with --set-config-value are in place by now and are kept as well.
        if(al_get_config_value(config, "Config", endpoint[0]))
            continue;
        snprintf(url, sizeof(url), "%s%s", QB_LEADERBOARD_SERVICE, endpoint[1]);
        al_set_config_value(config, "Config", endpoint[0], url);
    }
}

/* ---- start-up ----------------------------------------------------------- */

static bool _qb_start_framework(QB_INSTANCE *instance)
{
    if(!r7f_initialize("Quorblex FE", 854, 480, 60.0, qb_logic, qb_render, QB_FRAMEWORK_FLAGS, instance))
    {
        /* the framework has said which copy holds this user's files; nothing failed */
        if(r7f_other_copy_running())
            return false;
        r7f_log(R7F_LOG_ERROR, "Failed to initialize program!");
        fflush(stdout);
        return false;
    }
    /* the framework has said where it looked; no file of the game can load */
    if(!r7f_has_data_directory())
        return false;
    if(r7f_default_view)
        r7f_constrain_view_aspect_ratio(r7f_default_view, QB_MIN_ASPECT, QB_MAX_ASPECT);
    return r7net_setup(nullptr, r7f_temp_path ? al_path_cstr(r7f_temp_path, '/') : nullptr);
}

/* What saves of the profile killed half way left, removed before anything can end
   the start. */
static void _qb_remove_stale_profile_saves(void)
{
    char path[R7F_PATH_SIZE];
    if(r7f_data_path && r7f_get_filename(r7f_data_path, "profile.dat", path, sizeof(path)))
        r7f_remove_stale_save_files(path);
}

/* The first pass over the command line, and the achievements it may reset. */
static bool _qb_read_command_line(int argc, char **argv, const char *start_directory, QB_INSTANCE *instance)
{
    // Goes first so that the settings given on the command line are seen by everything that reads
    // the configuration later. The achievements list is then created before the saved progress is
    // loaded into it, and the reset comes last.
    _qb_apply_config_arguments(argc, argv, r7f_config);
    instance->import_file = _qb_find_import_file(argc, argv, start_directory, _qb_import_path, sizeof(_qb_import_path));
    if(!qb_set_up_achievements(instance))
        return false;
    r7f_load_achievements_data(instance->achievements, r7f_user_data, QB_ACHIEVEMENTS_SECTION);
    instance->platform_integration = r7f_init_steam_integration();
    _qb_reset_achievements(argc, argv, instance);
    return true;
}

static void _qb_read_config(QB_INSTANCE *instance)
{
    _qb_write_config_defaults(r7f_config);
    const char *dead_zone = al_get_config_value(r7f_config, "Config", "dead_zone");
    // Without the key the dead zone keeps the value the instance already has. A value from the
    // file is clamped, as it can be edited by hand.
    if(dead_zone)
        instance->dead_zone = qb_clamp_dead_zone(_r7f_atof(dead_zone));
}

static void _qb_seed(QB_INSTANCE *instance)
{
    // One clock value seeds both the game's generator and the one kept in the instance.
    uint32_t seed = qb_clock_seed();
    qb_srand(seed);
    r7f_srand(&instance->rng_state, seed);
}

static bool _qb_create_input(QB_INSTANCE *instance)
{
    if(!r7f_initialize_input())
        return false;
    instance->input_handler = r7f_create_input_handler(R7F_INPUT_HANDLER_TYPE_GAMEPAD);
    if(!instance->input_handler)
        return false;
    // Only the first joystick is mapped, and only if one is connected at the start. Having none is
    // no failure; the default input type is selected either way.
    if(al_is_joystick_installed() && al_get_num_joysticks() > 0)
        r7f_map_input_for_xbox_controller(instance->input_handler, 0);
    qb_select_input(qb_get_default_input_type(), 0, instance);
    return true;
}

static void _qb_open_first_menu(QB_INSTANCE *instance)
{
    // The first-run set-up takes precedence over an import named on the command line. If the
    // import menu cannot be made, no menu is selected and the title stands alone.
    if(instance->preference[QB_PREFERENCE_FIRST_RUN] != 0)
    {
        qb_create_options_menu("INITIAL SETUP", "DONE", instance);
        qb_select_menu(QB_MENU_OPTIONS, instance);
    }
    else if(instance->import_file && qb_create_import_profile_menu(instance))
        qb_select_menu(QB_MENU_DYNAMIC, instance);
}

/* Everything after the data: profile options, the title and the theme. */
static bool _qb_finish_start(int argc, char **argv, QB_INSTANCE *instance)
{
    // The reset runs before the lock options, so "--reset-profile --unlock" gives a fresh profile
    // that is unlocked. The platform's display name is written last and replaces the name the
    // reset carried over, cut to fit the field.
    _qb_reset_profile(argc, argv, instance);
    _qb_apply_lock_arguments(argc, argv, instance);
    const char *platform_name = instance->platform_integration ? r7f_get_steam_user_display_name() : nullptr;
    if(platform_name && instance->profile)
        snprintf(instance->profile->name, sizeof(instance->profile->name), "%s", platform_name);
    instance->game.messages.count = 0;
    if(!_qb_go_on() || !qb_title_load_data(instance, false) || !_qb_go_on() || !qb_title_init(instance))
        return false;
    _qb_open_first_menu(instance);
    qb_play_music(instance->music_queue, QB_THEME_FILE);
    // Fades from solid black to fully transparent black over the picture, so the title appears
    // gradually. Needs the effects that _qb_create_records made.
    qb_fade_to(instance->effects, r7f_color_black, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f), QB_FADE_IN_TICKS);
    return true;
}

/* Releases everything the start made, also when it stopped half way. */
static void _qb_release(QB_INSTANCE *instance)
{
    // Taken away first, because a final save running later, perhaps on another thread, would read
    // members that are being destroyed below.
    r7f_set_final_save_proc(nullptr, nullptr);
    /* a program closed mid-game still holds the game's levels, boxes and cut-scene */
    _qb_game_release(instance);
    qb_title_free_data(instance);
    qb_free_data(instance);
    qb_title_exit(instance);
    qb_free_leaderboard_data(instance);
    // The achievements and the input handler are made outside qb_load_data, so qb_free_data does
    // not release them and it is done here.
    _qb_release_member(instance->achievements, r7f_destroy_achievements_list);
    _qb_release_member(instance->input_handler, r7f_destroy_input_handler);
}

/* What an end saves, the game's part: achievements and preferences into the
   configurations, and the profile with the running game's counters. A lost display
   runs it from another thread, so it only writes files. */
static void _qb_save_progress(void *data)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    r7f_save_achievements_data(instance->achievements, r7f_user_data, QB_ACHIEVEMENTS_SECTION);
    qb_save_preferences(instance);
    qb_save_player_profile(instance);
}

/* A start stopped by a close request is no failure: the framework is ending, and the
   program ends as after a run, saving what it loaded. Any other stop is a failure. */
static bool _qb_abandon_start(QB_INSTANCE *instance)
{
    // On a close request nothing is released here, because the instance is still needed for the
    // final save. Returning true lets the caller go on to its normal end, where qb_exit saves and
    // then releases.
    if(r7f_quit)
    {
        r7f_log_startup_phase("closed while loading");
        return true;
    }
    _qb_release(instance);
    return false;
}

bool qb_initialize(int argc, char **argv, QB_INSTANCE *instance)
{
    /* the framework changes into the data directory; command-line files are the user's */
    char start_directory[R7F_PATH_SIZE];
    // An empty string stands for an unknown directory; _qb_find_import_file then uses a relative
    // path unchanged.
    if(!getcwd(start_directory, sizeof(start_directory)))
        start_directory[0] = '\0';
    // Returns directly and not through _qb_abandon_start, as none of the steps below has put
    // anything in the instance or installed the save procedure yet.
    if(!_qb_start_framework(instance))
        return false;
    r7f_set_final_save_proc(_qb_save_progress, instance);
    _qb_remove_stale_profile_saves();
    if(!_qb_read_command_line(argc, argv, start_directory, instance))
        return _qb_abandon_start(instance);
    _qb_read_config(instance);
    r7f_set_event_handler(qb_process_event);
    qb_install_cinema_host();
    // Has to come before qb_load_data, which reads the censorship and music volume preferences,
    // and before the choice of the first menu, which depends on the first-run preference.
    qb_load_preferences(instance);
    qb_initialize_video_mode(instance);
    _qb_seed(instance);
    r7f_log_startup_phase("game settings");
    // Each step needs the ones before it, and the chain stops at the first that fails. The close
    // test at the end catches a request made while the title was being set up.
    if(!_qb_go_on() || !_qb_create_input(instance) || !qb_load_data(instance) ||
       !_qb_finish_start(argc, argv, instance) || !_qb_go_on())
        return _qb_abandon_start(instance);
    r7f_log_startup_phase("title screen");
    return true;
}

/* ---- shutdown ----------------------------------------------------------- */

void qb_exit(QB_INSTANCE *instance)
{
    /* the leaderboard run ends first: what it sent is saved below, and a key the
       service issued to it is stored here, as no tick follows to store it */
    qb_stop_leaderboard(instance);
    qb_store_leaderboard_user_key(instance);
    // Saving has to be complete before _qb_release, since _qb_save_progress reads the
    // achievements, preferences and profile from the instance. _qb_release then removes the
    // procedure again.
    r7f_set_final_save_proc(_qb_save_progress, instance);
    r7f_save_everything();
    _qb_release(instance);
}
