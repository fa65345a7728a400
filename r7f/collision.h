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

/* a new w x h box at offset (x, y) with edges sampled every step_x and step_y, at 0, 0; null without memory */
R7F_COLLISION_OBJECT *r7f_create_collision_object(float x, float y, float w, float h, int step_x, int step_y, int flags);
/* rebuilds the object as a new box at 0, 0, as r7f_create_collision_object makes it; the object */
R7F_COLLISION_OBJECT *r7f_recreate_collision_object(R7F_COLLISION_OBJECT *object, float x, float y, float w, float h,
                                                    int step_x, int step_y, int flags);
/* frees the object; null is ignored */
void r7f_destroy_collision_object(R7F_COLLISION_OBJECT *object);

/* moves the object to x, keeping the old x and the motion */
void r7f_move_collision_object_x(R7F_COLLISION_OBJECT *object, float x);
/* moves the object to y, keeping the old y and the motion */
void r7f_move_collision_object_y(R7F_COLLISION_OBJECT *object, float y);
/* moves the object to (x, y), keeping the old position and the motion */
void r7f_move_collision_object_xy(R7F_COLLISION_OBJECT *object, float x, float y);

/* the x of the box's left edge where the object stands */
float r7f_get_collision_object_left_x(const R7F_COLLISION_OBJECT *object);
/* the x of the box's right edge where the object stands */
float r7f_get_collision_object_right_x(const R7F_COLLISION_OBJECT *object);
/* the y of the box's top edge where the object stands */
float r7f_get_collision_object_top_x(const R7F_COLLISION_OBJECT *object);
/* the y of the box's bottom edge where the object stands */
float r7f_get_collision_object_bottom_x(const R7F_COLLISION_OBJECT *object);

/* true when the two boxes overlap or touch */
bool r7f_check_object_collision(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
/* the x at which a stands just left of b */
float r7f_get_object_left_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
/* the x at which a stands just right of b */
float r7f_get_object_right_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
/* the x that puts a back beside b against its last horizontal motion; its own x when it did not move */
float r7f_get_object_collision_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
/* the y at which a stands just above b */
float r7f_get_object_top_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
/* the y at which a stands just below b */
float r7f_get_object_bottom_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);
/* the y that puts a back beside b against its last vertical motion; its own y when it did not move */
float r7f_get_object_collision_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b);

/* reads an "R7F_COBJECT" box from the file as a new object; null for a damaged or unreadable file */
R7F_COLLISION_OBJECT *r7f_load_collision_object_f(ALLEGRO_FILE *fp, int step_x, int step_y);
/* reads an "R7F_COBJECT" box file as a new object; null when missing, damaged or unreadable */
R7F_COLLISION_OBJECT *r7f_load_collision_object(const char *path, int step_x, int step_y);
/* writes the object's box to the file as "R7F_COBJECT"; false for a box too large or not finite */
bool r7f_save_collision_object_f(const R7F_COLLISION_OBJECT *object, ALLEGRO_FILE *fp);
/* writes the object's box to a file as "R7F_COBJECT"; false when it could not be written */
bool r7f_save_collision_object(const R7F_COLLISION_OBJECT *object, const char *path);

#endif
