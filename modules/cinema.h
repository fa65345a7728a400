/* cinema: cut-scene scripts, their entities and the skip request. */
#ifndef QB_CINEMA_H
#define QB_CINEMA_H

struct QB_INSTANCE;

typedef struct QB_CINEMA
{
    bool skip;
    int tick;     /* the current tick */
    int end_tick; /* the tick at which the cut-scene has finished */
    int scene;    /* the last scene loaded, 0 at first */
} QB_CINEMA;

typedef void (*QB_CINEMA_VIEW_PROC)(QB_INSTANCE *instance);

/* a cut-scene read from a script; none when it cannot be read */
QB_CINEMA *qb_load_cinema_script(const char *path, float scale);
/* the procedures that run and draw the live game inside the cut-scene */
void qb_set_cinema_view_callbacks(QB_CINEMA *cinema, QB_CINEMA_VIEW_PROC logic, QB_CINEMA_VIEW_PROC render);
/* one tick; true at a break point or once the end tick is reached */
bool qb_process_cinema(QB_CINEMA *cinema, QB_INSTANCE *instance);
void qb_render_cinema(QB_CINEMA *cinema, QB_INSTANCE *instance);
void qb_handle_cinema_skip(QB_CINEMA *cinema, QB_INSTANCE *instance);
void qb_destroy_cinema(QB_CINEMA *cinema);

#endif
