/* cinema: cut-scene scripts, their entities and the skip request. */
#ifndef QB_CINEMA_H
#define QB_CINEMA_H

struct QB_INSTANCE;

typedef struct QB_CINEMA
{
    bool skip;
} QB_CINEMA;

void qb_handle_cinema_skip(QB_CINEMA *cinema, QB_INSTANCE *instance);
void qb_destroy_cinema(QB_CINEMA *cinema);

#endif
