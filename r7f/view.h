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

/* a new view on the display rectangle over the current virtual screen; null when out of memory */
R7F_VIEW *r7f_create_view(float x, float y, float width, float height, float vp_x, float vp_y, int flags);
/* frees the view, leaving no current view when it was the current one */
void r7f_destroy_view(R7F_VIEW *view);
/* moves and resizes the view and sets its focus and fit flags; it refits when next selected */
void r7f_adjust_view(R7F_VIEW *view, float x, float y, float width, float height, float vp_x, float vp_y, int flags);
/* moves the vanishing point that depth is projected toward */
void r7f_set_view_focus(R7F_VIEW *view, float vp_x, float vp_y);
/* sets the narrowest and widest display aspect a filling view crops to (0: no limit) */
void r7f_constrain_view_aspect_ratio(R7F_VIEW *view, float min_aspect, float max_aspect);
/* sets the size of the virtual screen the view shows */
void r7f_set_view_virtual_dimensions(R7F_VIEW *view, int width, int height);
/* fits the virtual screen into the view, updating its scale, offset and visible region */
void r7f_get_view_transformation(R7F_VIEW *view);
/* makes the child, placed within the parent (the default view when none), current for drawing */
void r7f_select_views(R7F_VIEW *parent, R7F_VIEW *child);
/* makes the view, placed within the default view, current for drawing */
void r7f_select_view(R7F_VIEW *view);
/* the view drawing goes through, or null */
R7F_VIEW *r7f_get_current_view(void);
/* clips drawing to a rectangle in the current view's units; a zero width or height means its whole visible part */
void r7f_set_clipping_rectangle(int x, int y, int width, int height);
/* maps mouse and touch positions into the view's units */
void r7f_select_input_view(R7F_VIEW *view);
/* x at depth z as seen in the current view; R7F_PROJECT_BEHIND_EYE behind the eye */
float r7f_project_x(float x, float z);
/* y at depth z as seen in the current view; R7F_PROJECT_BEHIND_EYE behind the eye */
float r7f_project_y(float y, float z);
/* projects the point at depth z toward the vanishing point in place; false when it lies behind the eye */
bool r7f_project_coordinates(float focal_length, float vp_x, float vp_y, float *x, float *y, float z);
/* the distance between two points */
float r7f_distance(float x1, float y1, float x2, float y2);
/* refits the default view to the display's present size and blackens the screen */
void handle_view_resize(void);

#endif
