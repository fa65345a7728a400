/* collision: axis-aligned collision boxes with edge sample points, overlap and
   placement tests, and the "R7F_COBJECT" file. */
#include "r7f/collision.h"
#include "r7f/file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Builds boxes as four lists of sample points, moves them, compares them, and reads and writes
// them. Point 0 of a list is the middle of its edge, and the edge getters, the placement functions
// and the saver take the box from it, so it must stay first. Points are offsets from the object's
// position, so a move changes x and y and leaves the lists alone. A move also records the old
// position and the motion, whose sign decides on which side the collision_x and collision_y
// functions put the box, so they belong after the move.
static const char R7F_COBJECT_MAGIC[12] = "R7F_COBJECT";
// The magic with its ending zero takes 12 bytes, three zero bytes follow, and byte 15 holds the
// version.
static const int R7F_COBJECT_HEADER_SIZE = 16;
static const int R7F_COBJECT_VERSION = 0;

/* Fills one edge list: the middle point, samples every step from start while below
   end, then the corner. Sampling stops early when only the corner still fits. */
static void _r7f_build_edge_list(R7F_COLLISION_LIST *list, R7F_COLLISION_POINT middle, bool horizontal,
                                 float start, float length, float fixed, int step)
{
    list->count = 0;
    list->point[list->count++] = middle;
    // A step of zero or less would keep s from reaching the end, so such an edge gets just its
    // middle and its corner.
    if(step > 0)
    {
        // The bound keeps the last slot free for the corner and ends the loop however long the
        // edge is. With start 0, length 32 and step 16 the samples are 0 and 16, the corner is 31
        // and the list holds 4 points.
        for(float s = start; s < start + length && list->count < R7F_COLLISION_MAX_POINTS - 1; s += step)
            list->point[list->count++] = horizontal ? R7F_COLLISION_POINT{s, fixed} : R7F_COLLISION_POINT{fixed, s};
    }
    float corner = start + length - 1;
    list->point[list->count++] = horizontal ? R7F_COLLISION_POINT{corner, fixed} : R7F_COLLISION_POINT{fixed, corner};
}

static void _r7f_build_collision_lists(R7F_COLLISION_OBJECT *object, float x, float y, float w, float h, int step_x,
                                       int step_y)
{
    // Edges are inclusive: a 16 wide box at 0 has its right edge at 15, so getting the size back
    // takes right - left + 1.
    float bottom = y + h - 1;
    float right = x + w - 1;
    _r7f_build_edge_list(&object->top, {x + w / 2, y}, true, x, w, y, step_x);
    _r7f_build_edge_list(&object->bottom, {x + w / 2, bottom}, true, x, w, bottom, step_x);
    _r7f_build_edge_list(&object->left, {x, y + h / 2}, false, y, h, x, step_y);
    _r7f_build_edge_list(&object->right, {right, y + h / 2}, false, y, h, right, step_y);
}

R7F_COLLISION_OBJECT *r7f_create_collision_object(float x, float y, float w, float h, int step_x, int step_y, int flags)
{
    // Zeroed memory gives the new object an old position of 0, 0 and no motion.
    R7F_COLLISION_OBJECT *object = static_cast<R7F_COLLISION_OBJECT *>(calloc(1, sizeof(R7F_COLLISION_OBJECT)));
    if(!object)
        return nullptr;
    return r7f_recreate_collision_object(object, x, y, w, h, step_x, step_y, flags);
}

R7F_COLLISION_OBJECT *r7f_recreate_collision_object(R7F_COLLISION_OBJECT *object, float x, float y, float w, float h,
                                                    int step_x, int step_y, int flags)
{
    object->x = 0.0f;
    object->y = 0.0f;
    _r7f_build_collision_lists(object, x, y, w, h, step_x, step_y);
    object->flags = flags;
    return object;
}

void r7f_destroy_collision_object(R7F_COLLISION_OBJECT *object)
{
    free(object);
}

void r7f_move_collision_object_x(R7F_COLLISION_OBJECT *object, float x)
{
    // The old x must be taken before x is overwritten. Moving to the same x makes vx 0, while vy
    // keeps the value of the last vertical move.
    object->old_x = object->x;
    object->x = x;
    object->vx = x - object->old_x;
}

void r7f_move_collision_object_y(R7F_COLLISION_OBJECT *object, float y)
{
    object->old_y = object->y;
    object->y = y;
    object->vy = y - object->old_y;
}

void r7f_move_collision_object_xy(R7F_COLLISION_OBJECT *object, float x, float y)
{
    // Both axes are refreshed, so an axis whose coordinate stays the same ends with zero motion.
    r7f_move_collision_object_x(object, x);
    r7f_move_collision_object_y(object, y);
}

float r7f_get_collision_object_left_x(const R7F_COLLISION_OBJECT *object)
{
    return object->x + object->left.point[0].x;
}

float r7f_get_collision_object_right_x(const R7F_COLLISION_OBJECT *object)
{
    return object->x + object->right.point[0].x;
}

float r7f_get_collision_object_top_x(const R7F_COLLISION_OBJECT *object)
{
    return object->y + object->top.point[0].y;
}

float r7f_get_collision_object_bottom_x(const R7F_COLLISION_OBJECT *object)
{
    return object->y + object->bottom.point[0].y;
}

bool r7f_check_object_collision(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    // With inclusive edges, >= counts a shared line of pixels as contact: a right edge at 15 meets
    // a left edge at 15 but not one at 16.
    return r7f_get_collision_object_bottom_x(b) >= r7f_get_collision_object_top_x(a) &&
           r7f_get_collision_object_bottom_x(a) >= r7f_get_collision_object_top_x(b) &&
           r7f_get_collision_object_right_x(b) >= r7f_get_collision_object_left_x(a) &&
           r7f_get_collision_object_right_x(a) >= r7f_get_collision_object_left_x(b);
}

float r7f_get_object_left_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    // For a 16 wide a with left offset 0 and b starting at 100 this gives 84: a then covers 84 to
    // 99 and no longer touches b.
    float a_left = a->left.point[0].x;
    float a_width = a->right.point[0].x - a_left + 1;
    return (b->x + b->left.point[0].x) - (a_left + a_width);
}

float r7f_get_object_right_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    // With b's right edge at 115 and a's left offset 0 this gives 116, the first free pixel.
    return b->x + b->right.point[0].x - a->left.point[0].x + 1;
}

float r7f_get_object_collision_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    // A box moving left came from the right, so it goes back to the right side of b.
    if(a->vx < 0)
        return r7f_get_object_right_x(a, b);
    if(a->vx > 0)
        return r7f_get_object_left_x(a, b);
    return a->x;
}

float r7f_get_object_top_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    float a_top = a->top.point[0].y;
    float a_height = a->bottom.point[0].y - a_top + 1;
    return (b->y + b->top.point[0].y) - (a_top + a_height);
}

float r7f_get_object_bottom_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    return b->y + b->bottom.point[0].y - a->top.point[0].y + 1;
}

float r7f_get_object_collision_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    if(a->vy < 0)
        return r7f_get_object_bottom_y(a, b);
    if(a->vy > 0)
        return r7f_get_object_top_y(a, b);
    return a->y;
}

/* A box read from a file must be finite and small enough to sample. */
static bool _r7f_box_is_sane(float left, float top, float width, float height)
{
    const float limit = 1.0e7f;
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(width) && std::isfinite(height) &&
           std::fabs(left) < limit && std::fabs(top) < limit && std::fabs(width) < limit &&
           std::fabs(height) < limit;
}

R7F_COLLISION_OBJECT *r7f_load_collision_object_f(ALLEGRO_FILE *fp, int step_x, int step_y)
{
    unsigned char header[R7F_COBJECT_HEADER_SIZE];
    if(!fp || al_fread(fp, header, sizeof(header)) != sizeof(header))
        return nullptr;
    if(memcmp(header, R7F_COBJECT_MAGIC, sizeof(R7F_COBJECT_MAGIC)) != 0 || header[15] != R7F_COBJECT_VERSION)
        return nullptr;
    float left = r7f_fread_float(fp);
    float top = r7f_fread_float(fp);
    float width = r7f_fread_float(fp);
    float height = r7f_fread_float(fp);
    int32_t flags = al_fread32le(fp);
    // A failed al_fread32le gives -1, which could also be a stored flags value, so the file's
    // state is checked after the last read. This catches a short read in the earlier fields too.
    if(al_feof(fp) || al_ferror(fp) || !_r7f_box_is_sane(left, top, width, height))
        return nullptr;
    // Sample points are not part of the file; they are made again with the caller's steps.
    return r7f_create_collision_object(left, top, width, height, step_x, step_y, flags);
}

R7F_COLLISION_OBJECT *r7f_load_collision_object(const char *path, int step_x, int step_y)
{
    ALLEGRO_FILE *fp = r7f_fopen(path, "rb");
    if(!fp)
        return nullptr;
    R7F_COLLISION_OBJECT *object = r7f_load_collision_object_f(fp, step_x, step_y);
    al_fclose(fp);
    return object;
}

bool r7f_save_collision_object_f(const R7F_COLLISION_OBJECT *object, ALLEGRO_FILE *fp)
{
    float left = object->left.point[0].x;
    float top = object->top.point[0].y;
    // Undoes the inclusive edge: 15 - 0 + 1 is 16. The object's position and motion are not
    // stored, so a loaded box starts at 0, 0.
    float width = object->right.point[0].x - left + 1;
    float height = object->bottom.point[0].y - top + 1;
    // Checked before the first write, so a refused box puts nothing into the file.
    if(!_r7f_box_is_sane(left, top, width, height))
        return false;
    unsigned char header[R7F_COBJECT_HEADER_SIZE] = {};
    memcpy(header, R7F_COBJECT_MAGIC, sizeof(R7F_COBJECT_MAGIC));
    header[15] = R7F_COBJECT_VERSION;
    al_fwrite(fp, header, sizeof(header));
    r7f_fwrite_float(fp, left);
    r7f_fwrite_float(fp, top);
    r7f_fwrite_float(fp, width);
    r7f_fwrite_float(fp, height);
    al_fwrite32le(fp, object->flags);
    return true;
}

bool r7f_save_collision_object(const R7F_COLLISION_OBJECT *object, const char *path)
{
    ALLEGRO_FILE *fp = r7f_fopen(path, "wb");
    if(!fp)
        return false;
    bool saved = r7f_save_collision_object_f(object, fp);
    // The close comes first in the expression so that the file is closed even when saving failed.
    return al_fclose(fp) && saved;
}
