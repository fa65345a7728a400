/* particles: menu and board particles. */
#ifndef QB_PARTICLES_H
#define QB_PARTICLES_H

struct QB_PARTICLE_LIST;

void qb_reset_particle_list(QB_PARTICLE_LIST *list);

#endif
