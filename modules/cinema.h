/* cinema: cut-scenes. A script of numbered events on a timeline of logic ticks adds,
   moves, recolours and removes entities (scene pictures or a projected live view of
   the game), moves a camera, switches scenes, plays music and sounds and marks break
   points the player may skip to. The game reaches its music queue and input through
   a small host table, so this module needs nothing from the game itself. */
#ifndef QB_CINEMA_H
#define QB_CINEMA_H

#include "r7f/animation.h"
#include "r7f/view.h"

#include <allegro5/allegro.h>
#include <cstdint>

struct QB_INSTANCE;

#define QB_CINEMA_MAX_EVENTS   1024
#define QB_CINEMA_MAX_ENTITIES 64
#define QB_CINEMA_MAX_PICTURES 256
#define QB_CINEMA_MAX_SECTIONS 10000
#define QB_CINEMA_SKIP_BLOCK   10
/* No event lies beyond one hour of ticks, so fast-forwarding to a break point or the
   end always finishes quickly, whatever a script says. */
#define QB_CINEMA_MAX_TICK (60 * 60 * 60)

#define QB_CINEMA_EVENT_CLEAR      0
#define QB_CINEMA_EVENT_ADD        1
#define QB_CINEMA_EVENT_REMOVE     2
#define QB_CINEMA_EVENT_MOVE       3
#define QB_CINEMA_EVENT_CAMERA     4
#define QB_CINEMA_EVENT_FADE       5
#define QB_CINEMA_EVENT_FADE_END   6
#define QB_CINEMA_EVENT_COLOR      7
#define QB_CINEMA_EVENT_SCENE      8
#define QB_CINEMA_EVENT_VELOCITY   9
#define QB_CINEMA_EVENT_MOVE_END   16
#define QB_CINEMA_EVENT_CAMERA_END 17
#define QB_CINEMA_EVENT_BITMAP     18
#define QB_CINEMA_EVENT_MUSIC      19
#define QB_CINEMA_EVENT_SOUND      20
#define QB_CINEMA_EVENT_MARK       21
#define QB_CINEMA_EVENT_END        255

/* One argument slot of an event: what it holds depends on the event type. */
typedef union QB_CINEMA_ARG
{
    int32_t i;
    float f;
    const char *text; /* points into the script configuration */
    uint8_t given[4]; /* which coordinates or velocities a move or velocity event sets */
} QB_CINEMA_ARG;

/* Slots by type (a, b, c four each):
   ADD       a: name, bitmap, x, y       b: z, angle, scale, etick   c: r, g, b, a
   REMOVE    a: name, entity
   MOVE(_END) a: name, entity, end tick, x  b: y, z, angle, jump     c: gravity, given x/y/z
   CAMERA(_END) a: end tick, x, y, z
   FADE(_END) a: name, entity, end tick, r  b: g, b, a
   COLOR     a: name, entity, r, g       b: b, a
   SCENE     a: scene number, script path (the cinema's own copy)
   VELOCITY  a: name, entity, end tick, vx  b: vy, vz, va, given vx/vy/vz/va
   BITMAP    a: name, entity, bitmap
   MUSIC     a: file name (resolved, or none), fade ticks
   SOUND     a: file name (resolved), pan */
typedef struct QB_CINEMA_EVENT
{
    int32_t tick; /* absolute */
    int32_t type;
    QB_CINEMA_ARG a[4], b[4], c[4];
    bool break_point;
    int32_t spare;
} QB_CINEMA_EVENT;

typedef struct QB_CINEMA_ENTITY
{
    const char *name; /* borrowed from the script configuration */
    int32_t bitmap;   /* scene picture number; negative: the live game view */
    float x, y, z, angle, scale;
    float vx, vy, vz, va;
    float ground_y, jump, gravity;
    ALLEGRO_COLOR color;
    float r, g, b, a;
    float vr, vg, vb, va_color;
    int32_t tick; /* animation tick */
} QB_CINEMA_ENTITY;

typedef void (*QB_CINEMA_VIEW_PROC)(QB_INSTANCE *instance);

typedef struct QB_CINEMA
{
    ALLEGRO_CONFIG *config;
    char *path; /* the script's path, owned: scene events read the file again */
    R7F_ANIMATION *picture[QB_CINEMA_MAX_PICTURES];
    float scale;
    QB_CINEMA_EVENT event[QB_CINEMA_MAX_EVENTS];
    int32_t events;
    QB_CINEMA_VIEW_PROC view_render;
    QB_CINEMA_VIEW_PROC view_logic;
    R7F_VIEW *view;
    int32_t tick;
    int32_t end_tick;
    QB_CINEMA_ENTITY entity[QB_CINEMA_MAX_ENTITIES];
    int32_t entities;
    float camera_x, camera_y, camera_z;
    float camera_vx, camera_vy, camera_vz;
    int32_t scene;
    int32_t break_points;
    bool loading;
    int32_t scan_start;
} QB_CINEMA;

/* What the game lends the cut-scenes: its music queue, the sound streamer and the
   select action. Any entry may be none (that part then does nothing). */
typedef struct QB_CINEMA_HOST
{
    void (*queue_music)(QB_INSTANCE *instance, const char *path);
    void (*finish_song)(QB_INSTANCE *instance, float rate);
    void (*play_music)(QB_INSTANCE *instance, const char *path);
    void (*play_sound)(QB_INSTANCE *instance, const char *path, float volume, float pan);
    bool (*select_held)(QB_INSTANCE *instance);
} QB_CINEMA_HOST;

/* installs the game's host table (copied); none removes it */
void qb_set_cinema_host(const QB_CINEMA_HOST *host);

/* a cut-scene read from a script at the game's resource scale; none when it cannot be read */
QB_CINEMA *qb_load_cinema_script(const char *path, float scale);
/* runs one tick; true when a break point ran in it or the end tick has been reached */
bool qb_process_cinema(QB_CINEMA *cinema, QB_INSTANCE *instance);
/* draws the entities, the first at the back */
void qb_render_cinema(QB_CINEMA *cinema, QB_INSTANCE *instance);
/* the procedures that run and draw the live game inside the cut-scene */
void qb_set_cinema_view_callbacks(QB_CINEMA *cinema, QB_CINEMA_VIEW_PROC logic, QB_CINEMA_VIEW_PROC render);
/* an empty cut-scene with its 854 x 480 view, or none */
QB_CINEMA *qb_create_cinema(void);
/* frees a cut-scene with its pictures, view and script; nothing for none */
void qb_destroy_cinema(QB_CINEMA *cinema);
/* true once the cut-scene's tick has reached its end tick */
bool qb_cinema_finished(const QB_CINEMA *cinema);
/* 1 after appending an event (counted when it is a break point), 0 when full */
int qb_cinema_add_event(QB_CINEMA *cinema, int tick, int type, const QB_CINEMA_ARG args[12], bool break_point,
                        int spare);
/* runs one event; music and sounds only with an instance and not while loading */
void qb_process_cinema_event(QB_CINEMA *cinema, int index, QB_INSTANCE *instance);
/* drops an event; the later ones move down */
void qb_cinema_remove_event(QB_CINEMA *cinema, int index);
/* scene pictures are only ever named by scripts: adding one directly is refused */
int qb_cinema_add_bitmap(QB_CINEMA *cinema, const char *name);
/* does nothing: scene pictures belong to the script's scene sections */
void qb_cinema_remove_bitmap(QB_CINEMA *cinema, int index);
/* cut-scenes have no binary form: none */
QB_CINEMA *qb_load_cinema(const char *path);
/* cut-scenes have no binary form: 0 (nothing is written) */
int qb_save_cinema(const QB_CINEMA *cinema, const char *path);

/* one press of select skips to the next break point; holding it skips no further */
void qb_handle_cinema_skip(QB_CINEMA *cinema, QB_INSTANCE *instance);
/* a select still held from the menu that started the cut-scene skips nothing */
void qb_block_cinema_skip(void);

#endif
