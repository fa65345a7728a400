/* particles: menu and board particles in fixed rings (stand-in: the records, the
   list and adding; particles neither move nor draw yet). */
#ifndef QB_PARTICLES_H
#define QB_PARTICLES_H

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_PARTICLE_FLASH  0
#define QB_PARTICLE_SHOWER 1
#define QB_PARTICLE_DEBRIS 2
#define QB_PARTICLE_FALL   4
#define QB_PARTICLE_DRIFT  5

struct R7F_ANIMATION;

typedef struct QB_PARTICLE
{
    int32_t kind;
    float x, y, z;
    float vx, vy, vz;
    float size;
    R7F_ANIMATION *animation;
    ALLEGRO_COLOR color;
    int32_t life;
    int32_t life_left;
    bool active;
    int32_t user;
} QB_PARTICLE;

typedef struct QB_PARTICLE_LIST
{
    QB_PARTICLE *particles;
    int32_t capacity;
    int32_t next;
} QB_PARTICLE_LIST;

QB_PARTICLE_LIST *qb_create_particle_list(int n);
void qb_destroy_particle_list(QB_PARTICLE_LIST *list);
void qb_reset_particle_list(QB_PARTICLE_LIST *list);

/* writes the next slot of the ring (the oldest when full) and returns its index;
   the velocities are left for the caller */
int qb_add_particle(QB_PARTICLE_LIST *list, int kind, R7F_ANIMATION *animation, ALLEGRO_COLOR color,
                    float x, float y, float z, float size, int life, int user);

#endif
