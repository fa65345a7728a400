/* collision: axis-aligned collision boxes described by sample points on their four
   edges, overlap and placement tests, and the "R7F_COBJECT" box file. */
#ifndef R7F_COLLISION_H
#define R7F_COLLISION_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_COLLISION_MAX_POINTS 32

typedef struct R7F_COLLISION_POINT
{
    float x, y;
} R7F_COLLISION_POINT;

typedef struct R7F_COLLISION_LIST
{
    R7F_COLLISION_POINT point[R7F_COLLISION_MAX_POINTS];
    int32_t count;
} R7F_COLLISION_LIST;

typedef struct R7F_COLLISION_OBJECT
{
    R7F_COLLISION_LIST top, bottom, left, right;
    float x, y;
    float old_x, old_y;
    float vx, vy;
    int32_t flags;
} R7F_COLLISION_OBJECT;

R7F_COLLISION_OBJECT *r7f_create_collision_object(float x, float y, float w, float h, int step_x, int step_y, int flags);
R7F_COLLISION_OBJECT *r7f_recreate_collision_object(R7F_COLLISION_OBJECT *object, float x, float y, float w, float h,
                                                    int step_x, int step_y, int flags);
void r7f_destroy_collision_object(R7F_COLLISION_OBJECT *object);

void r7f_move_collision_object_x(R7F_COLLISION_OBJECT *object, float x);
void r7f_move_collision_object_y(R7F_COLLISION_OBJECT *object, float y);
void r7f_move_collision_object_xy(R7F_COLLISION_OBJECT *object, float x, float y);

float r7f_get_collision_object_left_x(const R7F_COLLISION_OBJECT *object);
float r7f_get_collision_object_right_x(const R7F_COLLISION_OBJECT *object);
float r7f_get_collision_object_top_x(const R7F_COLLISION_OBJECT *object);
float r7f_get_collision_object_bottom_x(const R7F_COLLISION_OBJECT *object);

bool r7f_check_object_collision(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
float r7f_get_object_left_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
float r7f_get_object_right_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
float r7f_get_object_collision_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
float r7f_get_object_top_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
float r7f_get_object_bottom_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
float r7f_get_object_collision_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);

R7F_COLLISION_OBJECT *r7f_load_collision_object_f(ALLEGRO_FILE *fp, int step_x, int step_y);
R7F_COLLISION_OBJECT *r7f_load_collision_object(const char *path, int step_x, int step_y);
bool r7f_save_collision_object_f(const R7F_COLLISION_OBJECT *object, ALLEGRO_FILE *fp);
bool r7f_save_collision_object(const R7F_COLLISION_OBJECT *object, const char *path);

#endif
