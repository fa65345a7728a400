/* view: stand-in until the view module is complete; the default view maps one
   virtual unit to one pixel. */
#include "r7f/view.h"
#include "r7f/core.h"

#include <cmath>
#include <cstdlib>

R7F_VIEW *r7f_default_view = nullptr;
R7F_VIEW *r7f_current_view = nullptr;

R7F_VIEW *r7f_create_view(float x, float y, float width, float height, float vp_x, float vp_y, int flags)
{
    R7F_VIEW *view = static_cast<R7F_VIEW *>(calloc(1, sizeof(R7F_VIEW)));
    if(!view)
        return nullptr;
    view->virtual_width = r7f_virtual_display_width;
    view->virtual_height = r7f_virtual_display_height;
    r7f_adjust_view(view, x, y, width, height, vp_x, vp_y, flags);
    view->scale_x = view->scale_y = 1.0f;
    al_identity_transform(&view->transform);
    return view;
}

void r7f_destroy_view(R7F_VIEW *view)
{
    if(view == r7f_current_view)
        r7f_current_view = nullptr;
    free(view);
}

void r7f_adjust_view(R7F_VIEW *view, float x, float y, float width, float height, float vp_x, float vp_y, int flags)
{
    view->x = x;
    view->y = y;
    view->width = width;
    view->height = height;
    view->vp_x = vp_x;
    view->vp_y = vp_y;
    view->flags = flags;
    view->dirty = true;
}

void r7f_set_view_focus(R7F_VIEW *view, float vp_x, float vp_y)
{
    view->vp_x = vp_x;
    view->vp_y = vp_y;
}

void r7f_constrain_view_aspect_ratio(R7F_VIEW *view, float min_aspect, float max_aspect)
{
    view->min_aspect = min_aspect;
    view->max_aspect = max_aspect;
    view->dirty = true;
}

void r7f_set_view_virtual_dimensions(R7F_VIEW *view, int width, int height)
{
    view->virtual_width = width;
    view->virtual_height = height;
    view->dirty = true;
}

void r7f_get_view_transformation(R7F_VIEW *view)
{
    view->translate_x = view->x;
    view->translate_y = view->y;
    view->scale_x = view->scale_y = 1.0f;
    view->visible_left = view->visible_top = 0.0f;
    view->visible_right = static_cast<float>(view->virtual_width);
    view->visible_bottom = static_cast<float>(view->virtual_height);
}

void r7f_select_views(R7F_VIEW *parent, R7F_VIEW *child)
{
    R7F_VIEW *view = child ? child : (parent ? parent : r7f_default_view);
    if(!view)
        return;
    r7f_get_view_transformation(view);
    al_identity_transform(&view->transform);
    al_translate_transform(&view->transform, view->translate_x, view->translate_y);
    r7f_current_view = view;
    if(al_get_target_bitmap())
        al_use_transform(&view->transform);
}

void r7f_select_view(R7F_VIEW *view)
{
    r7f_select_views(nullptr, view);
}

R7F_VIEW *r7f_get_current_view(void)
{
    return r7f_current_view;
}

void r7f_set_clipping_rectangle(int, int, int, int)
{
}

void r7f_select_input_view(R7F_VIEW *)
{
}

float r7f_project_x(float x, float)
{
    return x;
}

float r7f_project_y(float y, float)
{
    return y;
}

bool r7f_project_coordinates(float, float, float, float *, float *, float)
{
    return true;
}

float r7f_distance(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

void handle_view_resize(void)
{
    if(!r7f_default_view || !r7f_display)
        return;
    r7f_adjust_view(r7f_default_view, 0, 0, al_get_display_width(r7f_display), al_get_display_height(r7f_display),
                    r7f_virtual_display_width / 2, r7f_virtual_display_height / 2, r7f_flags);
    r7f_select_view(r7f_default_view);
}
