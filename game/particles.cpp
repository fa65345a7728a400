/* particles: stand-in until particles are complete; the ring and its adds work. */
#include "game/particles.h"

#include <cstdlib>

// Keeps particles in an array of fixed capacity used as a ring. Adding writes the slot at next and
// moves next on, so a full ring loses its oldest entry and adding allocates nothing. The list owns
// the array, and both are freed together.
QB_PARTICLE_LIST *qb_create_particle_list(int n)
{
    if(n <= 0)
        return nullptr;
    QB_PARTICLE_LIST *list = static_cast<QB_PARTICLE_LIST *>(calloc(1, sizeof(QB_PARTICLE_LIST)));
    if(!list)
        return nullptr;
    list->particles = static_cast<QB_PARTICLE *>(calloc(n, sizeof(QB_PARTICLE)));
    if(!list->particles)
    {
        free(list);
        return nullptr;
    }
    list->capacity = n;
    return list;
}

void qb_destroy_particle_list(QB_PARTICLE_LIST *list)
{
    if(!list)
        return;
    free(list->particles);
    free(list);
}

void qb_reset_particle_list(QB_PARTICLE_LIST *list)
{
    if(!list)
        return;
    for(int i = 0; i < list->capacity; i++)
        list->particles[i].active = false;
    list->next = 0;
}

int qb_add_particle(QB_PARTICLE_LIST *list, int kind, R7F_ANIMATION *animation, ALLEGRO_COLOR color,
                    float x, float y, float z, float size, int life, int user)
{
    if(!list || list->capacity <= 0)
        return -1;
    // The slot is taken whether or not its particle is still active.
    int index = list->next;
    QB_PARTICLE *particle = &list->particles[index];
    particle->kind = kind;
    particle->animation = animation;
    particle->color = color;
    particle->x = x;
    particle->y = y;
    particle->z = z;
    particle->size = size;
    particle->life = life;
    particle->life_left = life;
    particle->active = true;
    particle->user = user;
    // Wraps at the end: in a ring of 4, slot 3 is followed by slot 0.
    list->next = (index + 1) % list->capacity;
    return index;
}
