/* particles: fixed rings of small animated particles (tile flashes, showers,
   debris, frost); adding always succeeds and overwrites the oldest slot. */
#ifndef QB_PARTICLES_H
#define QB_PARTICLES_H

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_PARTICLE_FLASH  0
#define QB_PARTICLE_SHOWER 1
#define QB_PARTICLE_DEBRIS 2
#define QB_PARTICLE_FALL   4
#define QB_PARTICLE_DRIFT  5

#define QB_MAX_PARTICLES 512

struct R7F_ANIMATION;

typedef struct QB_PARTICLE
{
    int32_t kind;
    float x, y, z;
    float vx, vy, vz;
    float size;
    const R7F_ANIMATION *animation;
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

QB_PARTICLE_LIST *qb_create_particle_list(int count);
void qb_destroy_particle_list(QB_PARTICLE_LIST *list);
void qb_reset_particle_list(QB_PARTICLE_LIST *list);
int qb_add_particle(QB_PARTICLE_LIST *list, int kind, const R7F_ANIMATION *animation, ALLEGRO_COLOR color, float x,
                    float y, float z, float size, int life, int user);
void qb_process_particle_list(QB_PARTICLE_LIST *list);
void qb_render_particle_list(QB_PARTICLE_LIST *list, int kind);

QB_PARTICLE *qb_initialize_particle(QB_PARTICLE *particle, int kind, const R7F_ANIMATION *animation,
                                    ALLEGRO_COLOR color, float x, float y, float z, float size, int life, int user);
void qb_process_particle(QB_PARTICLE *particle);
void qb_render_particle(const QB_PARTICLE *particle);

/* the premultiplied tint a particle is drawn with; false while it is not drawn */
bool qb_get_particle_tint(const QB_PARTICLE *particle, ALLEGRO_COLOR *tint);

#endif
