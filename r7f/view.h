/* view: maps a virtual screen onto the display (stretch, letterbox or crop), child
   views, clipping, the input view and depth projection toward a vanishing point. */
#ifndef R7F_VIEW_H
#define R7F_VIEW_H

#include <allegro5/allegro.h>
#include <cstdint>

typedef struct R7F_VIEW
{
    int32_t virtual_width, virtual_height;
    float min_aspect, max_aspect;
    float x, y, width, height;
    float vp_x, vp_y;
    int32_t flags;
    bool dirty;
    float translate_x, translate_y;
    float scale_x, scale_y;
    ALLEGRO_TRANSFORM transform;
    float visible_top, visible_bottom, visible_left, visible_right;
} R7F_VIEW;

/* Value of a projection whose point lies at or behind the eye. */
#define R7F_PROJECT_BEHIND_EYE -65536.0f

extern R7F_VIEW *r7f_default_view;
extern R7F_VIEW *r7f_current_view;

R7F_VIEW *r7f_create_view(float x, float y, float width, float height, float vp_x, float vp_y, int flags);
void r7f_destroy_view(R7F_VIEW *view);
void r7f_adjust_view(R7F_VIEW *view, float x, float y, float width, float height, float vp_x, float vp_y, int flags);
void r7f_set_view_focus(R7F_VIEW *view, float vp_x, float vp_y);
void r7f_constrain_view_aspect_ratio(R7F_VIEW *view, float min_aspect, float max_aspect);
void r7f_set_view_virtual_dimensions(R7F_VIEW *view, int width, int height);
void r7f_get_view_transformation(R7F_VIEW *view);
void r7f_select_views(R7F_VIEW *parent, R7F_VIEW *child);
void r7f_select_view(R7F_VIEW *view);
R7F_VIEW *r7f_get_current_view(void);
void r7f_set_clipping_rectangle(int x, int y, int width, int height);
void r7f_select_input_view(R7F_VIEW *view);
float r7f_project_x(float x, float z);
float r7f_project_y(float y, float z);
bool r7f_project_coordinates(float focal_length, float vp_x, float vp_y, float *x, float *y, float z);
float r7f_distance(float x1, float y1, float x2, float y2);
void handle_view_resize(void);

#endif
