/* particles: stand-in until particles are complete. */
#include "game/particles.h"

void qb_reset_particle_list(QB_PARTICLE_LIST *)
{
}
