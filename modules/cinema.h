/* cinema: cut-scene scripts, their entities and the skip request. */
#ifndef QB_CINEMA_H
#define QB_CINEMA_H

struct QB_INSTANCE;

typedef struct QB_CINEMA
{
    bool skip;
} QB_CINEMA;

typedef void (*QB_CINEMA_VIEW_PROC)(QB_INSTANCE *instance);

/* a cut-scene read from a script; none when it cannot be read */
QB_CINEMA *qb_load_cinema_script(const char *path, float scale);
/* the procedures that run and draw the live game inside the cut-scene */
void qb_set_cinema_view_callbacks(QB_CINEMA *cinema, QB_CINEMA_VIEW_PROC logic, QB_CINEMA_VIEW_PROC render);
void qb_handle_cinema_skip(QB_CINEMA *cinema, QB_INSTANCE *instance);
/* a select still held from the menu that started a cut-scene skips nothing */
void qb_block_cinema_skip(void);
void qb_destroy_cinema(QB_CINEMA *cinema);

#endif
