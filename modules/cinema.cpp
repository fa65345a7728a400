/* cinema: stand-in until cut-scene scripts are complete. */
#include "modules/cinema.h"

#include <cstdlib>

void qb_handle_cinema_skip(QB_CINEMA *, QB_INSTANCE *)
{
}

void qb_destroy_cinema(QB_CINEMA *cinema)
{
    free(cinema);
}
