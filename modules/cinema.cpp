// STAND-IN: cut-scene scripts
/* cinema: stand-in until cut-scene scripts are complete. */
#include "modules/cinema.h"

#include <cstdlib>

void qb_handle_cinema_skip(QB_CINEMA *, QB_INSTANCE *)
{
}

void qb_block_cinema_skip(void)
{
}

void qb_destroy_cinema(QB_CINEMA *cinema)
{
    free(cinema);
}

QB_CINEMA *qb_load_cinema_script(const char *, float)
{
    return nullptr;
}

void qb_set_cinema_view_callbacks(QB_CINEMA *, QB_CINEMA_VIEW_PROC, QB_CINEMA_VIEW_PROC)
{
}
