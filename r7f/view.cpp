/* view: maps a virtual screen onto the display (stretch, letterbox or crop within
   aspect limits), composes child views with their parent, clips drawing to the
   visible part, maps mouse and touch positions into virtual units and projects
   depth toward a vanishing point. */
#include "r7f/view.h"
#include "r7f/view_internal.h"
#include "r7f/core.h"
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

R7F_VIEW *r7f_default_view = nullptr;
R7F_VIEW *r7f_current_view = nullptr;

/* ---- views -------------------------------------------------------------- */

R7F_VIEW *r7f_create_view(float x, float y, float width, float height, float vp_x, float vp_y, int flags)
{
    R7F_VIEW *view = static_cast<R7F_VIEW *>(calloc(1, sizeof(R7F_VIEW)));
    if(!view)
        return nullptr;
    view->virtual_width = r7f_virtual_display_width;
    view->virtual_height = r7f_virtual_display_height;
    r7f_adjust_view(view, x, y, width, height, vp_x, vp_y, flags);
    /* A view that cannot be fitted yet (zero size) maps one unit to one pixel. */
    view->translate_x = x;
    view->translate_y = y;
    view->scale_x = view->scale_y = 1.0f;
    view->visible_right = static_cast<float>(view->virtual_width);
    view->visible_bottom = static_cast<float>(view->virtual_height);
    al_identity_transform(&view->transform);
    return view;
}

void r7f_destroy_view(R7F_VIEW *view)
{
    if(view && view == r7f_current_view)
        r7f_current_view = nullptr;
    free(view);
}

void r7f_adjust_view(R7F_VIEW *view, float x, float y, float width, float height, float vp_x, float vp_y, int flags)
{
    if(!view)
        return;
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
    if(!view)
        return;
    view->vp_x = vp_x;
    view->vp_y = vp_y;
}

void r7f_constrain_view_aspect_ratio(R7F_VIEW *view, float min_aspect, float max_aspect)
{
    if(!view)
        return;
    view->min_aspect = min_aspect;
    view->max_aspect = max_aspect;
    view->dirty = true;
}

void r7f_set_view_virtual_dimensions(R7F_VIEW *view, int width, int height)
{
    if(!view)
        return;
    view->virtual_width = width;
    view->virtual_height = height;
    view->dirty = true;
}

R7F_VIEW *r7f_get_current_view(void)
{
    return r7f_current_view;
}

/* ---- the fit ------------------------------------------------------------ */

/* Result of a fit, in double so that the aspect comparisons are exact enough. */
typedef struct
{
    double tx, ty, sx, sy;
    double left, top, right, bottom;
} R7F_FIT;

static R7F_FIT _r7f_fit_whole(double tx, double ty, double sx, double sy, double vw, double vh)
{
    return R7F_FIT{tx, ty, sx, sy, 0.0, 0.0, vw, vh};
}

/* Bars beside or above and below the whole virtual screen. */
static R7F_FIT _r7f_fit_letterbox(double x, double y, double w, double h, double vw, double vh)
{
    double v = vw / vh;
    if(v <= w / h)
    {
        double s = h / vh;
        return _r7f_fit_whole(x + (w - v * h) / 2.0, y, s, s, vw, vh);
    }
    double s = w / vw;
    return _r7f_fit_whole(x, y + (h - w / v) / 2.0, s, s, vw, vh);
}

/* Fills the view and crops what overflows, within the view's aspect limits. The
   display aspect is compared in double with the float limits widened to double,
   so 1024 x 768 counts as narrower than a 4:3 limit given as a float. */
static R7F_FIT _r7f_fit_fill(const R7F_VIEW *view, double x, double y, double w, double h, double vw, double vh)
{
    double d = w / h;
    double v = vw / vh;
    double min_aspect = view->min_aspect;
    double max_aspect = view->max_aspect;
    if(min_aspect > 0.0 && d < min_aspect)
    {
        double s = w / vw;
        return _r7f_fit_whole(x, y + (h - s * vh) / 2.0, s, s, vw, vh);
    }
    if(max_aspect > 0.0 && d > max_aspect)
        return _r7f_fit_letterbox(x, y, w, h, vw, vh);
    if(d >= v)
    {
        double s = w / vw;
        double c = (w / v - h) / 2.0;
        return R7F_FIT{x, y - c, s, s, 0.0, c / s, vw, vh - c / s};
    }
    double s = h / vh;
    double c = (h * v - w) / 2.0;
    return R7F_FIT{x - c, y, s, s, c / s, 0.0, vw - c / s, vh};
}

/* Computes translation, scale and visible region. A view or virtual screen of no
   size keeps its last fit, so nothing divides by zero. */
void r7f_get_view_transformation(R7F_VIEW *view)
{
    if(!view)
        return;
    double x = view->x, y = view->y, w = view->width, h = view->height;
    double vw = view->virtual_width, vh = view->virtual_height;
    R7F_FIT fit;
    if(view->flags & R7F_INIT_UNSCALED)
        fit = _r7f_fit_whole(x, y, 1.0, 1.0, w, h);
    else if(!(w > 0.0 && h > 0.0 && vw > 0.0 && vh > 0.0))
        return;
    else if(!(view->flags & R7F_INIT_FORCE_ASPECT))
        fit = _r7f_fit_whole(x, y, w / vw, h / vh, vw, vh);
    else if(view->flags & R7F_INIT_FILL_SCREEN)
        fit = _r7f_fit_fill(view, x, y, w, h, vw, vh);
    else
        fit = _r7f_fit_letterbox(x, y, w, h, vw, vh);
    view->translate_x = static_cast<float>(fit.tx);
    view->translate_y = static_cast<float>(fit.ty);
    view->scale_x = static_cast<float>(fit.sx);
    view->scale_y = static_cast<float>(fit.sy);
    view->visible_left = static_cast<float>(fit.left);
    view->visible_top = static_cast<float>(fit.top);
    view->visible_right = static_cast<float>(fit.right);
    view->visible_bottom = static_cast<float>(fit.bottom);
}

/* ---- selecting ---------------------------------------------------------- */

/* The child's mapping placed within its parent; a view under itself keeps its own. */
R7F_VIEW_MAPPING _r7f_compose_views(const R7F_VIEW *parent, const R7F_VIEW *child)
{
    R7F_VIEW_MAPPING m = {0.0f, 0.0f, 1.0f, 1.0f};
    const R7F_VIEW *own = child ? child : parent;
    if(!own)
        return m;
    m = {own->translate_x, own->translate_y, own->scale_x, own->scale_y};
    if(!parent || !child || child == parent)
        return m;
    m.translate_x = parent->translate_x + child->translate_x * parent->scale_x;
    m.translate_y = parent->translate_y + child->translate_y * parent->scale_y;
    m.scale_x = parent->scale_x * child->scale_x;
    m.scale_y = parent->scale_y * child->scale_y;
    return m;
}

/* Virtual (x, y) goes to (x * scale + translate) on the display. */
void _r7f_build_view_transform(ALLEGRO_TRANSFORM *transform, R7F_VIEW_MAPPING mapping)
{
    al_identity_transform(transform);
    al_scale_transform(transform, mapping.scale_x, mapping.scale_y);
    al_translate_transform(transform, mapping.translate_x, mapping.translate_y);
}

void r7f_select_views(R7F_VIEW *parent, R7F_VIEW *child)
{
    if(al_is_bitmap_drawing_held())
    {
        /* Batched drawing is done with the transform it was queued under. */
        al_hold_bitmap_drawing(false);
        al_hold_bitmap_drawing(true);
    }
    if(!parent)
        parent = r7f_default_view;
    if(!parent)
        return;
    bool parent_dirty = parent->dirty;
    if(parent_dirty)
        r7f_get_view_transformation(parent);
    R7F_VIEW *current = parent;
    bool rebuild = parent_dirty;
    if(child)
    {
        if(child->dirty)
        {
            r7f_get_view_transformation(child);
            child->dirty = false;
            rebuild = true;
        }
        current = child;
    }
    if(rebuild)
        _r7f_build_view_transform(&current->transform, _r7f_compose_views(parent, child));
    r7f_current_view = current;
    if(al_get_target_bitmap())
    {
        al_use_transform(&current->transform);
        r7f_set_clipping_rectangle(0, 0, 0, 0);
    }
}

void r7f_select_view(R7F_VIEW *view)
{
    r7f_select_views(nullptr, view);
}

/* ---- clipping ----------------------------------------------------------- */

/* Clamps into [low, high], truncated to a whole unit; low wins on an empty range. */
static float _r7f_clamp_unit(int value, float low, float high)
{
    return static_cast<float>(static_cast<int>(std::max(low, std::min(static_cast<float>(value), high))));
}

/* Display-pixel clip (x, y, width, height) for a rectangle in the view's virtual
   units; a width or height of 0 means the whole visible region. */
void _r7f_view_clip_rectangle(const R7F_VIEW *view, int x, int y, int width, int height, int clip[4])
{
    float x1, y1, x2, y2;
    if(width != 0 && height != 0)
    {
        x1 = _r7f_clamp_unit(x, view->visible_left, view->visible_right);
        y1 = _r7f_clamp_unit(y, view->visible_top, view->visible_bottom);
        x2 = x1 + width;
        y2 = y1 + height;
    }
    else
    {
        x1 = view->visible_left;
        y1 = view->visible_top;
        x2 = view->visible_right;
        y2 = view->visible_bottom;
    }
    al_transform_coordinates(&view->transform, &x1, &y1);
    al_transform_coordinates(&view->transform, &x2, &y2);
    clip[0] = static_cast<int>(x1 + 0.5f);
    clip[1] = static_cast<int>(y1 + 0.5f);
    clip[2] = std::max(0, static_cast<int>(x2 - x1 + 0.5f));
    clip[3] = std::max(0, static_cast<int>(y2 - y1 + 0.5f));
}

void r7f_set_clipping_rectangle(int x, int y, int width, int height)
{
    if(!r7f_current_view || !al_get_target_bitmap())
        return;
    int clip[4];
    _r7f_view_clip_rectangle(r7f_current_view, x, y, width, height, clip);
    al_set_clipping_rectangle(clip[0], clip[1], clip[2], clip[3]);
}

/* ---- input -------------------------------------------------------------- */

void r7f_select_input_view(R7F_VIEW *view)
{
    if(!view || !r7f_default_view)
        return;
    if(view->dirty)
    {
        R7F_VIEW *previous = r7f_current_view;
        r7f_select_views(r7f_default_view, view);
        r7f_current_view = previous;
    }
    R7F_VIEW_MAPPING m = _r7f_compose_views(r7f_default_view, view);
    if(r7f_flags & R7F_INIT_MOUSE)
    {
        _r7f_update_mouse_pos(m.translate_x, m.scale_x, m.translate_y, m.scale_y);
        _r7f_update_touch_pos(0, m.translate_x, m.scale_x, m.translate_y, m.scale_y);
    }
    if(r7f_flags & R7F_INIT_TOUCH)
        _r7f_update_touch_pos(-1, m.translate_x, m.scale_x, m.translate_y, m.scale_y);
}

/* ---- projection --------------------------------------------------------- */

bool r7f_project_coordinates(float focal_length, float vp_x, float vp_y, float *x, float *y, float z)
{
    float depth = focal_length + z;
    if(!(depth > 0.0f))
        return false;
    if(x)
        *x = vp_x + focal_length * (*x - vp_x) / depth;
    if(y)
        *y = vp_y + focal_length * (*y - vp_y) / depth;
    return true;
}

float r7f_project_x(float x, float z)
{
    if(!r7f_current_view)
        return x;
    const R7F_VIEW *view = r7f_current_view;
    if(!r7f_project_coordinates(static_cast<float>(view->virtual_width), view->vp_x, view->vp_y, &x, nullptr, z))
        return R7F_PROJECT_BEHIND_EYE;
    return x;
}

float r7f_project_y(float y, float z)
{
    if(!r7f_current_view)
        return y;
    const R7F_VIEW *view = r7f_current_view;
    if(!r7f_project_coordinates(static_cast<float>(view->virtual_width), view->vp_x, view->vp_y, nullptr, &y, z))
        return R7F_PROJECT_BEHIND_EYE;
    return y;
}

float r7f_distance(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

/* ---- default view ------------------------------------------------------- */

/* Refits the default view to the display and blackens both buffers, so that the
   bars outside the view are black whichever buffer is shown. */
void handle_view_resize(void)
{
    if(!r7f_default_view || !r7f_display)
        return;
    R7F_VIEW *previous = r7f_current_view;
    int width = al_get_display_width(r7f_display);
    int height = al_get_display_height(r7f_display);
    r7f_adjust_view(r7f_default_view, 0, 0, width, height, r7f_virtual_display_width / 2,
                    r7f_virtual_display_height / 2, r7f_flags);
    r7f_select_view(r7f_default_view);
    al_set_clipping_rectangle(0, 0, width, height);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_flip_display();
    al_clear_to_color(al_map_rgb(0, 0, 0));
    r7f_select_view(previous);
}
