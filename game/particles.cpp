/* particles: fixed rings of small animated particles and their motion, life,
   fading and drawing. */
#include "game/particles.h"
#include "r7f/animation.h"

#include <algorithm>
#include <cstdlib>

static const float QB_PARTICLE_GRAVITY = 0.5f;
static const float QB_PARTICLE_MAX_FALL = 14.0f;
static const float QB_BOARD_X = 179.0f;
static const float QB_BOARD_Y = 72.0f;
static const float QB_SCREEN_BOTTOM = 480.0f;
static const int QB_FLASH_VISIBLE_TICKS = 9;

QB_PARTICLE_LIST *qb_create_particle_list(int count)
{
    if(count <= 0)
        return nullptr;
    QB_PARTICLE_LIST *list = static_cast<QB_PARTICLE_LIST *>(calloc(1, sizeof(QB_PARTICLE_LIST)));
    if(!list)
        return nullptr;
    list->particles = static_cast<QB_PARTICLE *>(calloc(static_cast<size_t>(count), sizeof(QB_PARTICLE)));
    if(!list->particles)
    {
        free(list);
        return nullptr;
    }
    list->capacity = count;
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

QB_PARTICLE *qb_initialize_particle(QB_PARTICLE *particle, int kind, const R7F_ANIMATION *animation,
                                    ALLEGRO_COLOR color, float x, float y, float z, float size, int life, int user)
{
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
    return particle;
}

int qb_add_particle(QB_PARTICLE_LIST *list, int kind, const R7F_ANIMATION *animation, ALLEGRO_COLOR color, float x,
                    float y, float z, float size, int life, int user)
{
    if(!list || list->capacity <= 0)
        return -1;
    int slot = list->next;
    qb_initialize_particle(&list->particles[slot], kind, animation, color, x, y, z, size, life, user);
    list->next = (slot + 1) % list->capacity;
    return slot;
}

static void _qb_age_particle(QB_PARTICLE *particle)
{
    particle->life_left--;
    if(particle->life_left <= 0)
        particle->active = false;
}

void qb_process_particle(QB_PARTICLE *particle)
{
    if(!particle->active)
        return;
    switch(particle->kind)
    {
        case QB_PARTICLE_FLASH:
        case 3:
            _qb_age_particle(particle);
            break;
        case QB_PARTICLE_SHOWER:
            particle->x += particle->vx;
            particle->y += particle->vy;
            particle->vy += QB_PARTICLE_GRAVITY;
            particle->z += particle->vz;
            _qb_age_particle(particle);
            break;
        case QB_PARTICLE_DEBRIS:
            particle->x += particle->vx;
            _qb_age_particle(particle);
            particle->y += particle->vy;
            particle->z += particle->vz;
            particle->vz = std::min(particle->vz + QB_PARTICLE_GRAVITY, QB_PARTICLE_MAX_FALL);
            if(particle->z > 0)
                particle->active = false;
            break;
        case QB_PARTICLE_FALL:
            particle->x += particle->vx;
            particle->y += particle->vy;
            particle->vy = std::min(particle->vy + QB_PARTICLE_GRAVITY, QB_PARTICLE_MAX_FALL);
            particle->life_left--;
            particle->z += particle->vz;
            if(particle->y > QB_SCREEN_BOTTOM)
                particle->active = false;
            break;
        case QB_PARTICLE_DRIFT:
            particle->x += particle->vx;
            particle->y += particle->vy;
            particle->z += particle->vz;
            _qb_age_particle(particle);
            break;
        default:
            break;
    }
}

void qb_process_particle_list(QB_PARTICLE_LIST *list)
{
    if(!list)
        return;
    for(int i = 0; i < list->capacity; i++)
        qb_process_particle(&list->particles[i]);
}

/* The fraction of life left, never below 0 (a falling particle outlives its life). */
static float _qb_life_fraction(const QB_PARTICLE *particle)
{
    if(particle->life <= 0)
        return 0.0f;
    return std::max(0.0f, static_cast<float>(particle->life_left) / static_cast<float>(particle->life));
}

bool qb_get_particle_tint(const QB_PARTICLE *particle, ALLEGRO_COLOR *tint)
{
    float r, g, b, a;
    al_unmap_rgba_f(particle->color, &r, &g, &b, &a);
    float f;
    switch(particle->kind)
    {
        case QB_PARTICLE_FLASH:
        case 3:
            if(particle->life_left > QB_FLASH_VISIBLE_TICKS)
                return false;
            f = std::max(0, particle->life_left) / 10.0f * 0.5f;
            *tint = al_map_rgba_f(r * f, g * f, b * f, f * f);
            return true;
        case QB_PARTICLE_SHOWER:
            f = _qb_life_fraction(particle) * a;
            *tint = al_map_rgba_f(r * f, g * f, b * f, f);
            return true;
        case QB_PARTICLE_DEBRIS:
        case QB_PARTICLE_FALL:
        case QB_PARTICLE_DRIFT:
            f = _qb_life_fraction(particle);
            *tint = al_map_rgba_f(r * f, g * f, b * f, f * f);
            return true;
        default:
            return false;
    }
}

void qb_render_particle(const QB_PARTICLE *particle)
{
    ALLEGRO_COLOR tint;
    if(!particle->active || !particle->animation || !qb_get_particle_tint(particle, &tint))
        return;
    switch(particle->kind)
    {
        case QB_PARTICLE_FLASH:
        case 3:
        {
            const R7F_ANIMATION_FRAME *frame = r7f_animation_get_frame(particle->animation, 0);
            if(frame && frame->width > 0)
                r7f_draw_scaled_animation(particle->animation, tint, 0, particle->x, particle->y, 0,
                                          particle->size / frame->width, 0);
            break;
        }
        case QB_PARTICLE_DEBRIS:
            r7f_draw_animation(particle->animation, tint, 0, QB_BOARD_X + particle->x,
                               QB_BOARD_Y + particle->y + particle->z, 0, 0);
            break;
        default:
            r7f_draw_animation(particle->animation, tint, 0, particle->x, particle->y, particle->z, 0);
            break;
    }
}

void qb_render_particle_list(QB_PARTICLE_LIST *list, int kind)
{
    if(!list)
        return;
    for(int i = 0; i < list->capacity; i++)
    {
        const QB_PARTICLE *particle = &list->particles[i];
        if(particle->active && (kind < 0 || particle->kind == kind))
            qb_render_particle(particle);
    }
}
