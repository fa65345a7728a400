/* cinema: stand-in until cut-scene scripts are complete. */
#include "modules/cinema.h"

void qb_handle_cinema_skip(QB_CINEMA *, QB_INSTANCE *)
{
}
