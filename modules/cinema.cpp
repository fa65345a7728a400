/* cinema: reading cut-scene scripts into timed events, running them tick by tick
   (entities, camera, scenes, music and sounds), skipping to break points, and
   drawing the entities with the projection and the live game view. */
#include "modules/cinema.h"
#include "modules/cinema_internal.h"

#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/config.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/path.h"
#include "r7f/sound.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a script's numbered "event N" sections into a flat event array, then replays that array
// against a small list of entities and a camera. qb_load_cinema_script parses everything up front
// and runs the tick 0 events once. After that, each qb_process_cinema call runs the events of the
// current tick and then moves entities and camera by their velocities, while qb_render_cinema only
// reads the result. Event texts and entity names are pointers into the script's configuration and
// path, so both must live as long as the cinema. Sound, music and input go through the host
// callbacks, which are shared by every cinema.
static constexpr float QB_CINEMA_VIEW_WIDTH = 854.0f;
static constexpr float QB_CINEMA_VIEW_HEIGHT = 480.0f;
// The middle of the view: 854 / 2 = 427 and 480 / 2 = 240. Change these together with the size
// above.
static constexpr float QB_CINEMA_VP_X = 427.0f;
static constexpr float QB_CINEMA_VP_Y = 240.0f;
static constexpr int QB_CINEMA_PATH_SIZE = R7F_PATH_SIZE;
// In bytes. _qb_read_event drops a music event whose resolved file name is longer than this.
static constexpr int QB_CINEMA_MUSIC_PATH_LIMIT = 255;
/* far beyond any position, velocity or scale of a scene; an entity moving at this
   for the longest scene still ends at a finite place */
static constexpr float QB_CINEMA_MAX_NUMBER = 1.0e6f;

// Counts the calls of qb_handle_cinema_skip during which select stayed down. It is global, so a
// press begun in one cinema still counts as held in the next.
int32_t _qb_cinema_click_count = 0;

// All callbacks start out null, so each use tests its pointer first.
static QB_CINEMA_HOST _qb_cinema_host = {};

static R7F_ANIMATION *_qb_load_scene_picture(const char *name)
{
    return r7f_load_animation(name, R7F_BITMAP_PAD_ALL, false);
}

static QB_CINEMA_PICTURE_LOADER _qb_cinema_picture_loader = _qb_load_scene_picture;

void _qb_set_cinema_picture_loader(QB_CINEMA_PICTURE_LOADER loader)
{
    // Null brings back the default loader, so the pointer can be called without a test.
    _qb_cinema_picture_loader = loader ? loader : _qb_load_scene_picture;
}

void qb_set_cinema_host(const QB_CINEMA_HOST *host)
{
    // The struct is copied, so the caller's own may go away afterwards; null clears every
    // callback.
    _qb_cinema_host = host ? *host : QB_CINEMA_HOST{};
}

/* ---- reading values ------------------------------------------------------ */

/* Scripts are outside input: read through the checking configuration reader. */
static ALLEGRO_CONFIG *_qb_read_script(const char *path)
{
    return path ? r7f_load_config_file(path) : nullptr;
}

// Gives 0 for absent text or text without digits. The result fits int32 but is returned as int64,
// so that callers can add ticks and durations without overflow.
static int64_t _qb_script_int(const char *text)
{
    if(!text)
        return 0;
    // strtoll stops at the ends of long long on overflow, so the clamp sees the right sign:
    // "99999999999" becomes 2147483647.
    long long value = strtoll(text, nullptr, 10);
    return std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

/* A decimal number with a point whatever the locale; 0 when unreadable or not finite,
   and kept within the largest position, velocity or scale a scene can use, so that
   nothing an entity adds up over the longest scene leaves the finite numbers. */
static float _qb_script_float(const char *text)
{
    if(!text)
        return 0.0f;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while(*text == ' ' || *text == '\t')
        text++;
    if(*text == '+')
        text++;
    // from_chars leaves the value alone on bad or out-of-range text, so it must start at 0. A
    // readable "5e7" is later cut to 1000000, and "inf" becomes 0.
    float value = 0.0f;
    std::from_chars(text, text + strlen(text), value);
    return std::isfinite(value) ? std::clamp(value, -QB_CINEMA_MAX_NUMBER, QB_CINEMA_MAX_NUMBER) : 0.0f;
}

// Names one section of a configuration it does not own. The name is a buffer because
// _qb_read_events rewrites it for each event number.
typedef struct QB_SCRIPT_SECTION
{
    const ALLEGRO_CONFIG *config;
    char name[32];
} QB_SCRIPT_SECTION;

// Null when the key is absent. The text belongs to the configuration and must not be freed or kept
// beyond it.
static const char *_qb_key(const QB_SCRIPT_SECTION *section, const char *key)
{
    return al_get_config_value(section->config, section->name, key);
}

static int64_t _qb_key_int(const QB_SCRIPT_SECTION *section, const char *key)
{
    return _qb_script_int(_qb_key(section, key));
}

static float _qb_key_float(const QB_SCRIPT_SECTION *section, const char *key)
{
    return _qb_script_float(_qb_key(section, key));
}

/* A colour component, 0 to 1. */
static float _qb_key_component(const QB_SCRIPT_SECTION *section, const char *key)
{
    return std::clamp(_qb_key_float(section, key), 0.0f, 1.0f);
}

// Tells an absent key from one set to 0, which the number readers both return as 0.
static bool _qb_key_given(const QB_SCRIPT_SECTION *section, const char *key)
{
    return _qb_key(section, key) != nullptr;
}

// An argument has to be read back through the member it was written with: the running code takes
// .i here, and .f, .text or .given for the helpers below.
static QB_CINEMA_ARG _qb_int_arg(int64_t value)
{
    QB_CINEMA_ARG arg = {};
    arg.i = static_cast<int32_t>(value);
    return arg;
}

static QB_CINEMA_ARG _qb_float_arg(float value)
{
    QB_CINEMA_ARG arg = {};
    arg.f = value;
    return arg;
}

static QB_CINEMA_ARG _qb_text_arg(const char *value)
{
    QB_CINEMA_ARG arg = {};
    arg.text = value;
    return arg;
}

// One flag for each axis or velocity, so that an event can leave untouched what its script section
// does not mention.
static QB_CINEMA_ARG _qb_given_arg(bool first, bool second, bool third, bool fourth)
{
    QB_CINEMA_ARG arg = {};
    arg.given[0] = first;
    arg.given[1] = second;
    arg.given[2] = third;
    arg.given[3] = fourth;
    return arg;
}

/* ---- life ------------------------------------------------------------------ */

static void _qb_destroy_pictures(QB_CINEMA *cinema)
{
    for(R7F_ANIMATION *&picture : cinema->picture)
    {
        r7f_destroy_animation(picture);
        // A cleared slot is what drawing takes for "no picture", and it keeps a second call from
        // destroying the same picture again.
        picture = nullptr;
    }
}

QB_CINEMA *qb_create_cinema(void)
{
    // calloc matters: no events, no entities, tick 0 and null pointers are the valid starting
    // state, and qb_destroy_cinema relies on it when loading stops halfway.
    QB_CINEMA *cinema = static_cast<QB_CINEMA *>(calloc(1, sizeof(QB_CINEMA)));
    if(!cinema)
        return nullptr;
    cinema->view = r7f_create_view(0, 0, QB_CINEMA_VIEW_WIDTH, QB_CINEMA_VIEW_HEIGHT, QB_CINEMA_VP_X, QB_CINEMA_VP_Y,
                                   static_cast<int>(r7f_flags));
    if(!cinema->view)
    {
        free(cinema);
        return nullptr;
    }
    return cinema;
}

// Accepts null and half-loaded cinemas. Names and file texts held by events and entities die with
// the configuration here.
void qb_destroy_cinema(QB_CINEMA *cinema)
{
    if(!cinema)
        return;
    _qb_destroy_pictures(cinema);
    r7f_destroy_view(cinema->view);
    if(cinema->config)
        al_destroy_config(cinema->config);
    free(cinema->path);
    free(cinema);
}

void qb_set_cinema_view_callbacks(QB_CINEMA *cinema, QB_CINEMA_VIEW_PROC logic, QB_CINEMA_VIEW_PROC render)
{
    if(!cinema)
        return;
    cinema->view_logic = logic;
    cinema->view_render = render;
}

// A null cinema counts as finished, and so does one without an end event, because its end tick
// stays 0.
bool qb_cinema_finished(const QB_CINEMA *cinema)
{
    return !cinema || cinema->end_tick <= cinema->tick;
}

// Appends in call order without sorting by tick. The twelve arguments are split four by four into
// a, b and c, so argument 5 is read back as b[1]; null args leave them all zero. Returns 0 when
// the cinema is null or the array is full.
int qb_cinema_add_event(QB_CINEMA *cinema, int tick, int type, const QB_CINEMA_ARG args[12], bool break_point,
                        int spare)
{
    if(!cinema || cinema->events >= QB_CINEMA_MAX_EVENTS)
        return 0;
    QB_CINEMA_EVENT *event = &cinema->event[cinema->events++];
    *event = QB_CINEMA_EVENT{};
    event->tick = tick;
    event->type = type;
    if(args)
    {
        std::copy(args, args + 4, event->a);
        std::copy(args + 4, args + 8, event->b);
        std::copy(args + 8, args + 12, event->c);
    }
    event->break_point = break_point;
    event->spare = spare;
    if(break_point)
        cinema->break_points++;
    return 1;
}

// Closes the gap by moving later events down, so their indices drop by one while their order,
// which decides who runs first within a tick, is kept.
void qb_cinema_remove_event(QB_CINEMA *cinema, int index)
{
    if(!cinema || index < 0 || index >= cinema->events)
        return;
    if(cinema->event[index].break_point)
        cinema->break_points--;
    std::copy(cinema->event + index + 1, cinema->event + cinema->events, cinema->event + index);
    cinema->events--;
}

int qb_cinema_add_bitmap(QB_CINEMA *, const char *)
{
    return 0;
}

void qb_cinema_remove_bitmap(QB_CINEMA *, int)
{
}

QB_CINEMA *qb_load_cinema(const char *)
{
    return nullptr;
}

int qb_save_cinema(const QB_CINEMA *, const char *)
{
    return 0;
}

/* ---- reading a script --------------------------------------------------- */

/* The scale at which a picture at depth z shows at its natural size, and the top-left
   corner that projects back onto (x, y); scale 1 and (x, y) unchanged where the
   projection collapses (at or behind the eye). */
static float _qb_natural_size(float z, float *x, float *y)
{
    // The projected size of one unit at this depth. If it is 0.5, k is 2; an x of 200 that would
    // land at 313.5 is moved to 200 - 113.5 * 2 = -27, which lands at 200.
    float unit = r7f_project_x(1.0f, z) - r7f_project_x(0.0f, z);
    float k = 1.0f / unit;
    // Written with negations so that a NaN from the projection fails the tests too.
    if(!(unit != 0.0f) || !std::isfinite(k) || !(k > 0.0f))
        return 1.0f;
    *x -= (r7f_project_x(*x, z) - *x) * k;
    *y -= (r7f_project_y(*y, z) - *y) * k;
    return k;
}

// State carried from section to section. The tick is a running total, kept in int64 so that adding
// up many int32 steps cannot overflow.
typedef struct QB_SCRIPT_READ
{
    QB_CINEMA *cinema;
    QB_SCRIPT_SECTION section;
    int number;
    int64_t tick;
    bool break_point;
} QB_SCRIPT_READ;

/* A file named by the event, resolved against the script's own directory (or the
   directory holding data/); none when absent or refused. The resolved name is kept as
   a value of a private section of the configuration, so it lives as long as the
   cinema. */
static const char *_qb_script_file(QB_SCRIPT_READ *read, const char *name)
{
    char path[QB_CINEMA_PATH_SIZE], key[32];
    if(!name || !_r7f_resolve_description_path(read->cinema->path, name, path, sizeof(path)))
        return nullptr;
    // The event number makes the key unique as long as an event names a single file; a second file
    // for the same event would replace the first value.
    snprintf(key, sizeof(key), "event %d", read->number);
    al_set_config_value(read->cinema->config, "cinema files", key, path);
    return al_get_config_value(read->cinema->config, "cinema files", key);
}

// Events outside 0 to the last tick are dropped silently, as are those that no longer fit the
// array.
static void _qb_emit(QB_SCRIPT_READ *read, int64_t tick, int type, const QB_CINEMA_ARG args[12], bool break_point)
{
    if(tick < 0 || tick > QB_CINEMA_MAX_TICK)
        return;
    qb_cinema_add_event(read->cinema, static_cast<int>(tick), type, args, break_point, 0);
}

/* End tick of a timed event: never before its start nor beyond the last tick. */
static int64_t _qb_end_tick(const QB_SCRIPT_READ *read)
{
    // "target_tick" is a length, not a moment: an event at tick 100 with target_tick 50 ends at
    // 150. Negative lengths count as 0.
    int64_t duration = std::max<int64_t>(0, _qb_key_int(&read->section, "target_tick"));
    return std::min<int64_t>(read->tick + duration, QB_CINEMA_MAX_TICK);
}

static ALLEGRO_COLOR _qb_read_color(const QB_SCRIPT_SECTION *s, float missing_alpha_rgb, float missing_alpha)
{
    // The alpha key decides for the whole colour: without "ca" the other three are ignored, and
    // with it a missing "cr", "cg" or "cb" is 0.
    if(!_qb_key_given(s, "ca"))
        return al_map_rgba_f(missing_alpha_rgb, missing_alpha_rgb, missing_alpha_rgb, missing_alpha);
    return ALLEGRO_COLOR{_qb_key_component(s, "cr"), _qb_key_component(s, "cg"), _qb_key_component(s, "cb"),
                         _qb_key_component(s, "ca")};
}

static void _qb_read_add(QB_SCRIPT_READ *read, QB_CINEMA_ARG args[12])
{
    const QB_SCRIPT_SECTION *s = &read->section;
    float x = _qb_key_float(s, "x"), y = _qb_key_float(s, "y"), z = _qb_key_float(s, "z");
    float scale = _qb_key_float(s, "s");
    // A missing or zero "s" means normal scale. A negative one asks for the natural size at this
    // depth, which also shifts x and y.
    if(scale == 0.0f)
        scale = 1.0f;
    else if(scale < 0.0f)
        scale = _qb_natural_size(z, &x, &y);
    ALLEGRO_COLOR color = _qb_read_color(s, 1.0f, 1.0f);
    // The order is a contract with _qb_run_add: name, bitmap, x, y in a; z, angle, scale, tick in
    // b; the colour in c.
    QB_CINEMA_ARG slots[12] = {_qb_text_arg(_qb_key(s, "name")), _qb_int_arg(_qb_key_int(s, "bitmap")),
                               _qb_float_arg(x), _qb_float_arg(y), _qb_float_arg(z),
                               _qb_float_arg(_qb_key_float(s, "a")), _qb_float_arg(scale),
                               _qb_int_arg(_qb_key_int(s, "etick")), _qb_float_arg(color.r),
                               _qb_float_arg(color.g), _qb_float_arg(color.b), _qb_float_arg(color.a)};
    std::copy(slots, slots + 12, args);
    _qb_emit(read, read->tick, QB_CINEMA_EVENT_ADD, args, read->break_point);
}

static void _qb_read_move(QB_SCRIPT_READ *read, QB_CINEMA_ARG args[12])
{
    const QB_SCRIPT_SECTION *s = &read->section;
    float x = _qb_key_float(s, "x"), y = _qb_key_float(s, "y"), z = _qb_key_float(s, "z");
    // Only the sign of "s" matters here: it corrects the target position for depth in the same way
    // as an add with a negative scale. A move does not change the entity's scale.
    if(_qb_key_float(s, "s") < 0.0f)
        _qb_natural_size(z, &x, &y);
    int64_t end = _qb_end_tick(read);
    QB_CINEMA_ARG slots[12] = {
        _qb_text_arg(_qb_key(s, "name")), _qb_int_arg(_qb_key_int(s, "entity")), _qb_int_arg(end),
        _qb_float_arg(x), _qb_float_arg(y), _qb_float_arg(z), _qb_float_arg(_qb_key_float(s, "a")),
        _qb_float_arg(_qb_key_float(s, "jump")), _qb_float_arg(_qb_key_float(s, "gravity")),
        _qb_given_arg(_qb_key_given(s, "x"), _qb_key_given(s, "y"), _qb_key_given(s, "z"), false)};
    std::copy(slots, slots + 12, args);
    _qb_emit(read, read->tick, QB_CINEMA_EVENT_MOVE, args, read->break_point);
    // The end event gets the same arguments so that it finds the same entity. It stands before the
    // events of later sections, so when a following move starts on this very tick, the old
    // velocities are cleared before the new ones are set.
    _qb_emit(read, end, QB_CINEMA_EVENT_MOVE_END, args, false);
}

// There are no flags for the axes given, so a missing x, y or z sends the camera to 0 on that
// axis.
static void _qb_read_camera(QB_SCRIPT_READ *read, QB_CINEMA_ARG args[12])
{
    const QB_SCRIPT_SECTION *s = &read->section;
    int64_t end = _qb_end_tick(read);
    args[0] = _qb_int_arg(end);
    args[1] = _qb_float_arg(_qb_key_float(s, "x"));
    args[2] = _qb_float_arg(_qb_key_float(s, "y"));
    args[3] = _qb_float_arg(_qb_key_float(s, "z"));
    _qb_emit(read, read->tick, QB_CINEMA_EVENT_CAMERA, args, read->break_point);
    _qb_emit(read, end, QB_CINEMA_EVENT_CAMERA_END, args, false);
}

static void _qb_read_fade(QB_SCRIPT_READ *read, QB_CINEMA_ARG args[12])
{
    const QB_SCRIPT_SECTION *s = &read->section;
    int64_t end = _qb_end_tick(read);
    args[0] = _qb_text_arg(_qb_key(s, "name"));
    args[1] = _qb_int_arg(_qb_key_int(s, "entity"));
    args[2] = _qb_int_arg(end);
    // Unlike an add or colour event, a fade has no default for a missing "ca": it reads as 0, so
    // the entity fades to fully transparent.
    args[3] = _qb_float_arg(_qb_key_component(s, "cr"));
    args[4] = _qb_float_arg(_qb_key_component(s, "cg"));
    args[5] = _qb_float_arg(_qb_key_component(s, "cb"));
    args[6] = _qb_float_arg(_qb_key_component(s, "ca"));
    _qb_emit(read, read->tick, QB_CINEMA_EVENT_FADE, args, read->break_point);
    _qb_emit(read, end, QB_CINEMA_EVENT_FADE_END, args, false);
}

static void _qb_read_color_event(QB_SCRIPT_READ *read, QB_CINEMA_ARG args[12])
{
    const QB_SCRIPT_SECTION *s = &read->section;
    // Without "ca" the entity becomes transparent black, where an add would make it opaque white.
    ALLEGRO_COLOR color = _qb_read_color(s, 0.0f, 0.0f);
    args[0] = _qb_text_arg(_qb_key(s, "name"));
    args[1] = _qb_int_arg(_qb_key_int(s, "entity"));
    args[2] = _qb_float_arg(color.r);
    args[3] = _qb_float_arg(color.g);
    args[4] = _qb_float_arg(color.b);
    args[5] = _qb_float_arg(color.a);
    _qb_emit(read, read->tick, QB_CINEMA_EVENT_COLOR, args, read->break_point);
}

static void _qb_read_velocity(QB_SCRIPT_READ *read, QB_CINEMA_ARG args[12])
{
    const QB_SCRIPT_SECTION *s = &read->section;
    args[0] = _qb_text_arg(_qb_key(s, "name"));
    args[1] = _qb_int_arg(_qb_key_int(s, "entity"));
    args[2] = _qb_int_arg(_qb_end_tick(read));
    args[3] = _qb_float_arg(_qb_key_float(s, "vx"));
    args[4] = _qb_float_arg(_qb_key_float(s, "vy"));
    args[5] = _qb_float_arg(_qb_key_float(s, "vz"));
    args[6] = _qb_float_arg(_qb_key_float(s, "va"));
    args[7] = _qb_given_arg(_qb_key_given(s, "vx"), _qb_key_given(s, "vy"), _qb_key_given(s, "vz"),
                            _qb_key_given(s, "va"));
    _qb_emit(read, read->tick, QB_CINEMA_EVENT_VELOCITY, args, read->break_point);
}

/* The value of "s" as whole ticks, kept within int32 (the integer part). */
static int32_t _qb_fade_ticks(float s)
{
    // Truncation decides how music changes: -0.5 becomes 0 and still counts as a fade, while -1
    // stays negative and starts the song at once.
    return static_cast<int32_t>(std::clamp(std::trunc(s), -1.0e9f, 1.0e9f));
}

/* One event section at the running tick. */
static void _qb_read_event(QB_SCRIPT_READ *read, int type)
{
    const QB_SCRIPT_SECTION *s = &read->section;
    QB_CINEMA *cinema = read->cinema;
    // Slots that a type does not fill stay zero.
    QB_CINEMA_ARG args[12] = {};
    bool bp = read->break_point;
    switch(type)
    {
    case QB_CINEMA_EVENT_CLEAR:
    case QB_CINEMA_EVENT_MARK:
        _qb_emit(read, read->tick, type, args, bp);
        break;
    case QB_CINEMA_EVENT_REMOVE:
    case QB_CINEMA_EVENT_BITMAP:
        args[0] = _qb_text_arg(_qb_key(s, "name"));
        args[1] = _qb_int_arg(_qb_key_int(s, "entity"));
        args[2] = _qb_int_arg(_qb_key_int(s, "bitmap"));
        _qb_emit(read, read->tick, type, args, bp);
        break;
    case QB_CINEMA_EVENT_ADD:
        _qb_read_add(read, args);
        break;
    case QB_CINEMA_EVENT_MOVE:
        _qb_read_move(read, args);
        break;
    case QB_CINEMA_EVENT_CAMERA:
        _qb_read_camera(read, args);
        break;
    case QB_CINEMA_EVENT_FADE:
        _qb_read_fade(read, args);
        break;
    case QB_CINEMA_EVENT_COLOR:
        _qb_read_color_event(read, args);
        break;
    case QB_CINEMA_EVENT_SCENE:
        args[0] = _qb_int_arg(_qb_key_int(s, "scene"));
        // Running the event opens the script again through this path to find its "scene N"
        // section; the pointer lives as long as the cinema.
        args[1] = _qb_text_arg(cinema->path);
        _qb_emit(read, read->tick, type, args, bp);
        break;
    case QB_CINEMA_EVENT_VELOCITY:
        _qb_read_velocity(read, args);
        break;
    case QB_CINEMA_EVENT_MUSIC:
    {
        const char *name = _qb_key(s, "filename");
        const char *file = _qb_script_file(read, name);
        // No file name at all is valid and only ends the current song. A name that was given but
        // cannot be used drops the event, which would otherwise stop the music with nothing to
        // follow.
        if(name && (!file || strlen(file) > QB_CINEMA_MUSIC_PATH_LIMIT))
            break;
        args[0] = _qb_text_arg(file);
        args[1] = _qb_int_arg(_qb_fade_ticks(_qb_key_float(s, "s")));
        _qb_emit(read, read->tick, type, args, bp);
        break;
    }
    case QB_CINEMA_EVENT_SOUND:
        args[0] = _qb_text_arg(_qb_script_file(read, _qb_key(s, "filename")));
        args[1] = _qb_float_arg(_qb_key_float(s, "s"));
        // A sound without a usable file has nothing to do, so no event is kept.
        if(args[0].text)
            _qb_emit(read, read->tick, type, args, bp);
        break;
    case QB_CINEMA_EVENT_END:
        _qb_emit(read, read->tick, type, args, bp);
        // Same range as _qb_emit, so a dropped end event sets no end tick. With several end
        // events, the last one read wins.
        if(read->tick >= 0 && read->tick <= QB_CINEMA_MAX_TICK)
            cinema->end_tick = static_cast<int32_t>(read->tick);
        break;
    default:
        break;
    }
}

static bool _qb_true_text(const char *text)
{
    return text && strcasecmp(text, "true") == 0;
}

static void _qb_read_events(QB_CINEMA *cinema)
{
    QB_SCRIPT_READ read = {cinema, {cinema->config, {}}, 0, 0, false};
    // Gaps in the numbering are allowed, so every number up to the limit is tried instead of
    // stopping at the first missing one.
    for(read.number = 0; read.number < QB_CINEMA_MAX_SECTIONS; read.number++)
    {
        snprintf(read.section.name, sizeof(read.section.name), "event %d", read.number);
        const char *tick = _qb_key(&read.section, "tick");
        if(!tick)
            continue;
        // Ticks are written relative to the section before: 10, 5 and 0 give 10, 15 and 15. The
        // step counts even when the event itself is then dropped, so the later ones keep their
        // time.
        read.tick += _qb_script_int(tick);
        read.break_point = _qb_true_text(_qb_key(&read.section, "break_point"));
        _qb_read_event(&read, static_cast<int>(_qb_key_int(&read.section, "type")));
    }
}

static void _qb_stop_logic_timer(void)
{
    if(r7f_timer)
        al_stop_timer(r7f_timer);
}

// Starts the timer whether or not it was running before the matching stop.
static void _qb_start_logic_timer(void)
{
    if(r7f_timer)
        al_start_timer(r7f_timer);
}

// Returns null on failure. The logic timer stands still while the script is read and is started
// again on both ways out.
QB_CINEMA *qb_load_cinema_script(const char *path, float scale)
{
    QB_CINEMA *cinema = path ? qb_create_cinema() : nullptr;
    if(!cinema)
        return nullptr;
    _qb_stop_logic_timer();
    cinema->config = _qb_read_script(path);
    cinema->path = strdup(path);
    if(!cinema->config || !cinema->path)
    {
        r7f_log(R7F_LOG_ERROR, "Failed to load %s!", path);
        qb_destroy_cinema(cinema);
        _qb_start_logic_timer();
        return nullptr;
    }
    // Must be set before any event runs, because a scene event builds its picture names from it.
    cinema->scale = scale;
    _qb_read_events(cinema);
    _qb_start_logic_timer();
    // Runs the tick 0 events ahead of time so that the first scene's pictures are there as soon as
    // loading returns. The flag keeps music and sounds silent, since these events run again on the
    // first qb_process_cinema call.
    cinema->loading = true;
    for(int i = 0; i < cinema->events; i++)
        if(cinema->event[i].tick == 0)
            qb_process_cinema_event(cinema, i, nullptr);
    cinema->loading = false;
    // A scene event just run has moved the scan start to itself; left there, the first real tick
    // would miss the events before it.
    cinema->scan_start = 0;
    return cinema;
}

/* ---- running events ------------------------------------------------------ */

int _get_entity_id(const QB_CINEMA *cinema, const char *name, int default_id)
{
    if(!name)
        return default_id;
    // Only entities present right now are searched, and the first of several with the same name
    // wins.
    for(int i = 0; i < cinema->entities; i++)
        if(cinema->entity[i].name && strcmp(cinema->entity[i].name, name) == 0)
            return i;
    r7f_log(R7F_LOG_ERROR, "Error: No match for entity name %s!", name);
    return default_id;
}

/* The live entity an event acts on, or none. */
static QB_CINEMA_ENTITY *_qb_event_entity(QB_CINEMA *cinema, const QB_CINEMA_EVENT *event)
{
    int id = _get_entity_id(cinema, event->a[0].text, event->a[1].i);
    return id >= 0 && id < cinema->entities ? &cinema->entity[id] : nullptr;
}

// Keeps two copies in step: fades add to r, g, b and a, while drawing uses the combined colour.
static void _qb_set_color(QB_CINEMA_ENTITY *entity, float r, float g, float b, float a)
{
    entity->r = r;
    entity->g = g;
    entity->b = b;
    entity->a = a;
    entity->color = ALLEGRO_COLOR{r, g, b, a};
}

static void _qb_run_add(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    if(cinema->entities >= QB_CINEMA_MAX_ENTITIES)
        return;
    // The slot may hold a removed entity, so it is wiped first; otherwise old velocities or
    // gravity would move the new one.
    QB_CINEMA_ENTITY *entity = &cinema->entity[cinema->entities++];
    *entity = QB_CINEMA_ENTITY{};
    entity->name = e->a[0].text;
    entity->bitmap = e->a[1].i;
    entity->x = e->a[2].f;
    entity->y = e->a[3].f;
    entity->z = e->b[0].f;
    entity->angle = e->b[1].f;
    entity->scale = e->b[2].f;
    entity->tick = e->b[3].i;
    entity->ground_y = entity->y;
    _qb_set_color(entity, e->c[0].f, e->c[1].f, e->c[2].f, e->c[3].f);
}

static void _qb_run_remove(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    QB_CINEMA_ENTITY *entity = _qb_event_entity(cinema, e);
    if(!entity)
        return;
    // Shifts the later entities down to keep the drawing order. Their numbers drop by one, so
    // after removing 1, the former entity 2 is reached as 1.
    std::copy(entity + 1, cinema->entity + cinema->entities, entity);
    cinema->entities--;
}

static void _qb_run_move(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    QB_CINEMA_ENTITY *entity = _qb_event_entity(cinema, e);
    if(!entity)
        return;
    const uint8_t *given = e->c[1].given;
    float target[3] = {e->a[3].f, e->b[0].f, e->b[1].f};
    float *position[3] = {&entity->x, &entity->y, &entity->z};
    float *velocity[3] = {&entity->vx, &entity->vy, &entity->vz};
    int32_t d = e->a[2].i - e->tick;
    if(d <= 0)
    {
        // A move of no length jumps straight to the target. Axes that were not given stay, but the
        // angle has no flag and turns to 0 when missing.
        for(int axis = 0; axis < 3; axis++)
            if(given[axis])
                *position[axis] = target[axis];
        entity->angle = e->b[2].f;
        return;
    }
    // Going from 100 to 200 in 50 ticks gives 2 a tick. The steps are added on the start tick and
    // the 49 after it, then the end event clears them before a 51st.
    for(int axis = 0; axis < 3; axis++)
        if(given[axis])
            *velocity[axis] = (target[axis] - *position[axis]) / static_cast<float>(d);
    entity->va = (e->b[2].f - entity->angle) / static_cast<float>(d);
    // The height at the start is the floor for a jumping move; _qb_integrate brings the entity
    // back to it.
    entity->ground_y = entity->y;
    entity->jump = e->b[3].f;
    entity->gravity = e->c[0].f;
}

static void _qb_run_move_end(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    QB_CINEMA_ENTITY *entity = _qb_event_entity(cinema, e);
    if(!entity)
        return;
    // Gravity has to go along with the velocities, or _qb_integrate would build up vy again on the
    // same tick.
    entity->gravity = 0.0f;
    entity->vx = entity->vy = entity->vz = entity->va = 0.0f;
}

static void _qb_run_camera(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    int32_t d = e->a[0].i - e->tick;
    float target[3] = {e->a[1].f, e->a[2].f, e->a[3].f};
    float *camera[3] = {&cinema->camera_x, &cinema->camera_y, &cinema->camera_z};
    float *velocity[3] = {&cinema->camera_vx, &cinema->camera_vy, &cinema->camera_vz};
    for(int axis = 0; axis < 3; axis++)
    {
        // Same arithmetic as an entity's move, with every axis always taken.
        if(d <= 0)
            *camera[axis] = target[axis];
        else
            *velocity[axis] = (target[axis] - *camera[axis]) / static_cast<float>(d);
    }
}

/* Fades one entity towards the event's colour; a fade of no length sets it at once. */
static void _qb_fade_entity(QB_CINEMA_ENTITY *entity, const QB_CINEMA_EVENT *e, bool ending)
{
    float target[4] = {e->a[3].f, e->b[0].f, e->b[1].f, e->b[2].f};
    int32_t d = e->a[2].i - e->tick;
    // Must come before the length test: an end event carries its own tick as the end, so its
    // length is 0 and it would set the colour outright instead of just stopping the change.
    if(ending)
    {
        entity->vr = entity->vg = entity->vb = entity->va_color = 0.0f;
        return;
    }
    if(d <= 0)
    {
        _qb_set_color(entity, target[0], target[1], target[2], target[3]);
        return;
    }
    entity->vr = (target[0] - entity->r) / static_cast<float>(d);
    entity->vg = (target[1] - entity->g) / static_cast<float>(d);
    entity->vb = (target[2] - entity->b) / static_cast<float>(d);
    entity->va_color = (target[3] - entity->a) / static_cast<float>(d);
}

static void _qb_run_fade(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e, bool ending)
{
    int id = _get_entity_id(cinema, e->a[0].text, e->a[1].i);
    // A negative number addresses all entities at once, and one past the last addresses none.
    if(id < 0)
    {
        for(int i = 0; i < cinema->entities; i++)
            _qb_fade_entity(&cinema->entity[i], e, ending);
    }
    else if(id < cinema->entities)
        _qb_fade_entity(&cinema->entity[id], e, ending);
}

static void _qb_run_color(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    if(QB_CINEMA_ENTITY *entity = _qb_event_entity(cinema, e))
        _qb_set_color(entity, e->a[2].f, e->a[3].f, e->b[0].f, e->b[1].f);
}

static void _qb_load_scene_pictures(QB_CINEMA *cinema, const ALLEGRO_CONFIG *config, int scene, const char *path)
{
    // Frees the old scene first; numbers the new one does not define then stay empty.
    _qb_destroy_pictures(cinema);
    char section[32];
    snprintf(section, sizeof(section), "scene %d", scene);
    for(int number = 0; number < QB_CINEMA_MAX_PICTURES; number++)
    {
        char key[32], file[QB_CINEMA_PATH_SIZE], name[QB_CINEMA_PATH_SIZE + 32];
        snprintf(key, sizeof(key), "bitmap %d", number);
        const char *value = al_get_config_value(config, section, key);
        if(!value)
            continue;
        // The size goes into the name with one decimal, so a scale of 1.5 asks for the file name
        // followed by "#Size 1.5". The extra 32 bytes of the buffer are for this suffix.
        bool resolved = _r7f_resolve_description_path(path, value, file, sizeof(file)) &&
                        r7f_format_path(name, sizeof(name), "a scene picture", "%s#Size %1.1f", file,
                                        static_cast<double>(cinema->scale));
        cinema->picture[number] = resolved ? _qb_cinema_picture_loader(name) : nullptr;
        // A missing picture is only logged; the scene goes on and entities using it are not drawn.
        if(!cinema->picture[number])
            r7f_log(R7F_LOG_ERROR, "Failed to load %s#Size %1.1f!", resolved ? file : value,
                    static_cast<double>(cinema->scale));
    }
}

static void _qb_run_scene(QB_CINEMA *cinema, int index)
{
    const QB_CINEMA_EVENT *e = &cinema->event[index];
    _qb_stop_logic_timer();
    // If the script cannot be read again, the previous pictures stay, but the entities and camera
    // are reset all the same.
    if(ALLEGRO_CONFIG *config = _qb_read_script(e->a[1].text))
    {
        _qb_load_scene_pictures(cinema, config, e->a[0].i, e->a[1].text);
        al_destroy_config(config);
    }
    cinema->entities = 0;
    cinema->camera_x = cinema->camera_y = cinema->camera_z = 0.0f;
    cinema->scene = e->a[0].i;
    // Events before this one are no longer scanned, so pending ends of the old scene's moves and
    // fades cannot hit entities of the new one that reuse their numbers.
    cinema->scan_start = index;
    _qb_start_logic_timer();
}

static void _qb_run_velocity(QB_CINEMA *cinema, const QB_CINEMA_EVENT *e)
{
    QB_CINEMA_ENTITY *entity = _qb_event_entity(cinema, e);
    if(!entity)
        return;
    float *velocity[4] = {&entity->vx, &entity->vy, &entity->vz, &entity->va};
    float value[4] = {e->a[3].f, e->b[0].f, e->b[1].f, e->b[2].f};
    // Sets only the velocities given. They last until another event changes them, as no end event
    // is emitted for this type.
    for(int i = 0; i < 4; i++)
        if(e->b[3].given[i])
            *velocity[i] = value[i];
}

static void _qb_run_music(const QB_CINEMA_EVENT *e, QB_INSTANCE *instance)
{
    const char *file = e->a[0].text;
    int32_t fade = e->a[1].i;
    // Zero or more queues the new song, if any, and lets the current one finish. A fade of 50
    // ticks passes 1 / 50 = 0.02, and 0 passes 0, avoiding the division. A negative value plays
    // the file directly.
    if(fade >= 0)
    {
        if(file && _qb_cinema_host.queue_music)
            _qb_cinema_host.queue_music(instance, file);
        if(_qb_cinema_host.finish_song)
            _qb_cinema_host.finish_song(instance, fade > 0 ? 1.0f / static_cast<float>(fade) : 0.0f);
    }
    else if(file && _qb_cinema_host.play_music)
        _qb_cinema_host.play_music(instance, file);
}

static void _qb_run_sound(const QB_CINEMA_EVENT *e, QB_INSTANCE *instance)
{
    // A host that supplies its own sound callback replaces direct streaming.
    if(_qb_cinema_host.play_sound)
        _qb_cinema_host.play_sound(instance, e->a[0].text, 1.0f, e->a[1].f);
    else
        r7f_stream_sample(e->a[0].text, 1.0f, e->a[1].f);
}

// Runs one event whatever its tick; choosing the moment is up to the caller. An unknown type or
// index does nothing.
void qb_process_cinema_event(QB_CINEMA *cinema, int index, QB_INSTANCE *instance)
{
    if(!cinema || index < 0 || index >= cinema->events)
        return;
    const QB_CINEMA_EVENT *e = &cinema->event[index];
    // Without an instance, or while loading, the picture side of the events still runs but nothing
    // is heard.
    bool audible = instance && !cinema->loading;
    switch(e->type)
    {
    case QB_CINEMA_EVENT_CLEAR: cinema->entities = 0; break;
    case QB_CINEMA_EVENT_ADD: _qb_run_add(cinema, e); break;
    case QB_CINEMA_EVENT_REMOVE: _qb_run_remove(cinema, e); break;
    case QB_CINEMA_EVENT_MOVE: _qb_run_move(cinema, e); break;
    case QB_CINEMA_EVENT_MOVE_END: _qb_run_move_end(cinema, e); break;
    case QB_CINEMA_EVENT_CAMERA: _qb_run_camera(cinema, e); break;
    case QB_CINEMA_EVENT_CAMERA_END: cinema->camera_vx = cinema->camera_vy = cinema->camera_vz = 0.0f; break;
    case QB_CINEMA_EVENT_FADE: _qb_run_fade(cinema, e, false); break;
    case QB_CINEMA_EVENT_FADE_END: _qb_run_fade(cinema, e, true); break;
    case QB_CINEMA_EVENT_COLOR: _qb_run_color(cinema, e); break;
    case QB_CINEMA_EVENT_SCENE: _qb_run_scene(cinema, index); break;
    case QB_CINEMA_EVENT_VELOCITY: _qb_run_velocity(cinema, e); break;
    case QB_CINEMA_EVENT_BITMAP:
        // A negative number turns the entity into the live game view, and 0 or more turns it back
        // into a picture.
        if(QB_CINEMA_ENTITY *entity = _qb_event_entity(cinema, e))
            entity->bitmap = e->a[2].i;
        break;
    case QB_CINEMA_EVENT_MUSIC:
        if(audible)
            _qb_run_music(e, instance);
        break;
    case QB_CINEMA_EVENT_SOUND:
        if(audible)
            _qb_run_sound(e, instance);
        break;
    default: break;
    }
}

/* ---- one tick -------------------------------------------------------------- */

static void _qb_integrate(QB_CINEMA *cinema, QB_INSTANCE *instance)
{
    for(int i = 0; i < cinema->entities; i++)
    {
        QB_CINEMA_ENTITY *entity = &cinema->entity[i];
        entity->x += entity->vx;
        entity->y += entity->vy;
        entity->z += entity->vz;
        entity->angle += entity->va;
        // Passes through _qb_set_color so that the combined colour follows the fade.
        _qb_set_color(entity, entity->r + entity->vr, entity->g + entity->vg, entity->b + entity->vb,
                      entity->a + entity->va_color);
        // y grows downwards, so a jump is negative. With jump -6, gravity 1 and no vertical speed,
        // the first tick sets vy to -6; y then goes 6, 11, 15, 18, 20 and 21 above the floor,
        // falls back, and bounces again on touching it.
        if(entity->gravity > 0.0f)
        {
            entity->vy += entity->gravity;
            if(entity->y >= entity->ground_y)
            {
                entity->y = entity->ground_y;
                entity->vy = entity->jump;
            }
        }
        if(entity->tick < INT32_MAX)
            entity->tick++;
        // Each live view entity advances the game by one tick, so two of them would run it twice
        // as fast.
        if(entity->bitmap < 0 && cinema->view_logic)
            cinema->view_logic(instance);
    }
    cinema->camera_x += cinema->camera_vx;
    cinema->camera_y += cinema->camera_vy;
    cinema->camera_z += cinema->camera_vz;
}

// Returns true when a break point ran or the end is reached, and for a null cinema, so that a
// caller's loop stops. With an end tick of 100, the call that runs tick 99 already returns true.
bool qb_process_cinema(QB_CINEMA *cinema, QB_INSTANCE *instance)
{
    if(!cinema)
        return true;
    // Loading has already run the tick 0 events; without this, their entities would be added
    // twice.
    if(cinema->tick == 0)
        cinema->entities = 0;
    bool break_point = false;
    int32_t now = cinema->tick;
    /* A scene event moves the scan start forward; later events still run this tick. */
    for(int i = cinema->scan_start; i < cinema->events; i++)
    {
        // The array is not in tick order, because a move's end event sits ahead of sections that
        // run sooner. The scan therefore skips a non-matching tick instead of stopping there.
        if(cinema->event[i].tick != now)
            continue;
        qb_process_cinema_event(cinema, i, instance);
        break_point = break_point || cinema->event[i].break_point;
    }
    if(cinema->tick < INT32_MAX)
        cinema->tick++;
    // Comes after the events, so a velocity set on this tick moves its entity at once.
    _qb_integrate(cinema, instance);
    return break_point || cinema->end_tick <= cinema->tick;
}

/* ---- skipping -------------------------------------------------------------- */

void qb_handle_cinema_skip(QB_CINEMA *cinema, QB_INSTANCE *instance)
{
    bool held = _qb_cinema_host.select_held && _qb_cinema_host.select_held(instance);
    if(!held)
    {
        _qb_cinema_click_count = 0;
        return;
    }
    // Acts only on the first call of a press. Holding select just counts on, so one press skips to
    // one break point at most.
    if(_qb_cinema_click_count++ != 0 || !cinema)
        return;
    // Every skipped tick is fully run, music, sounds and live game included, so the state matches
    // one that was watched. The tick limit keeps the loop finite.
    while(!qb_process_cinema(cinema, instance) && cinema->tick < QB_CINEMA_MAX_TICK)
    {
    }
}

void qb_block_cinema_skip(void)
{
    // Overwrites the count, which qb_handle_cinema_skip takes for a new press only at 0; letting
    // go of select sets it back to 0.
    _qb_cinema_click_count = QB_CINEMA_SKIP_BLOCK;
}

/* ---- drawing --------------------------------------------------------------- */

static void _qb_draw_picture(const QB_CINEMA *cinema, const QB_CINEMA_ENTITY *entity)
{
    // Only the upper bound is tested, since qb_render_cinema sends negative numbers to the live
    // view.
    if(entity->bitmap >= QB_CINEMA_MAX_PICTURES)
        return;
    const R7F_ANIMATION *picture = cinema->picture[entity->bitmap];
    if(!picture || !picture->data || picture->data->frames <= 0 || !picture->data->frame[0])
        return;
    float w = picture->target_width > 0.0f ? picture->target_width : picture->data->frame[0]->width;
    float h = picture->target_height > 0.0f ? picture->target_height : picture->data->frame[0]->height;
    // Entities are placed by their top-left corner but turn about their centre, so half the scaled
    // size is added: at x 100, 64 wide and scale 2, the centre is at 164.
    r7f_draw_rotated_scaled_animation(picture, entity->color, entity->tick, w / 2.0f, h / 2.0f,
                                      entity->x - cinema->camera_x + w / 2.0f * entity->scale,
                                      entity->y - cinema->camera_y + h / 2.0f * entity->scale,
                                      entity->z - cinema->camera_z, entity->angle, entity->scale, 0);
}

static void _qb_draw_live_view(const QB_CINEMA *cinema, const QB_CINEMA_ENTITY *entity, QB_INSTANCE *instance)
{
    float x = entity->x - cinema->camera_x, y = entity->y - cinema->camera_y, z = entity->z - cinema->camera_z;
    float px = r7f_project_x(x, z), py = r7f_project_y(y, z);
    // The size is the distance between two projected edges, which makes the view shrink with depth
    // just as pictures do.
    float width = entity->scale * (r7f_project_x(x + static_cast<float>(r7f_virtual_display_width), z) - px);
    float height = entity->scale * (r7f_project_y(y + static_cast<float>(r7f_virtual_display_height), z) - py);
    // Skips a view that is collapsed or mirrored by the projection; the negated form catches NaN
    // as well.
    if(!(width > 0.0f) || !(height > 0.0f))
        return;
    r7f_adjust_view(cinema->view, px, py, width, height, QB_CINEMA_VP_X, QB_CINEMA_VP_Y, R7F_INIT_FORCE_ASPECT);
    r7f_select_view(cinema->view);
    cinema->view_render(instance);
    // Back to the default view, or the entities drawn after this one would land inside the small
    // view.
    r7f_select_view(r7f_default_view);
    al_hold_bitmap_drawing(false);
}

void qb_render_cinema(QB_CINEMA *cinema, QB_INSTANCE *instance)
{
    if(!cinema)
        return;
    // Entities are drawn in the order they were added, later ones on top; their depth changes size
    // and place but not this order.
    for(int i = 0; i < cinema->entities; i++)
    {
        const QB_CINEMA_ENTITY *entity = &cinema->entity[i];
        if(entity->bitmap >= 0)
            _qb_draw_picture(cinema, entity);
        else if(cinema->view_render)
            _qb_draw_live_view(cinema, entity, instance);
    }
}
