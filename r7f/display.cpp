/* display: mode changes once the display exists. Toggles and resizes are made in
   place; a change of resizability, or an in-place change that fails, re-creates the
   display. Video-memory objects are rebuilt for the changed display, the default
   view is refitted and the mode is written to section "R7F" for the next start. */
#include "r7f/display.h"
#include "r7f/display_internal.h"
#include "r7f/atlas.h"
#include "r7f/core.h"
#include "r7f/core_internal.h"
#include "r7f/desktop.h"
#include "r7f/platform.h"
#include "r7f/resource.h"
#include "r7f/view.h"

#include <climits>
#include <cstdio>
#include <cstring>

/* Decides between an in-place toggle, an in-place resize and a re-creation. */
R7F_MODE_PLAN _r7f_plan_mode_change(const ALLEGRO_CONFIG *config, uint32_t current_flags, int flags)
{
    R7F_MODE_PLAN plan = {};
    const char *force_resizable = config ? al_get_config_value(config, "R7F", "force_resizable") : nullptr;
    plan.fullscreen = (flags & R7F_INIT_FULLSCREEN) != 0;
    plan.resizable = (flags & R7F_INIT_RESIZABLE) || (force_resizable && strcmp(force_resizable, "true") == 0);
    bool is_resizable = (current_flags & R7F_INIT_RESIZABLE) != 0;
    bool is_fullscreen = (current_flags & R7F_INIT_FULLSCREEN) != 0;

    /* A full-screen request stays full screen even when it needs a new display. */
    plan.display_flags = (plan.resizable ? ALLEGRO_RESIZABLE : 0) | (plan.fullscreen ? ALLEGRO_FULLSCREEN_WINDOW : 0);
    plan.failure_result = R7F_MODE_CHANGE_FAILED;
    if(plan.resizable != is_resizable)
        plan.recreate = true;
    else if(plan.fullscreen)
        plan.toggle = is_fullscreen ? 0 : 1;
    else
    {
        plan.toggle = is_fullscreen ? -1 : 0;
        plan.resize = true;
        plan.failure_result = R7F_MODE_RESIZE_FAILED;
    }
    return plan;
}

static void _r7f_set_flag(uint32_t bit, bool on)
{
    if(on)
        r7f_flags |= bit;
    else
        r7f_flags &= ~bit;
}

/* The mode bits describe the display as it really is. */
static void _r7f_follow_display_mode(void)
{
    _r7f_follow_real_display(true);
    _r7f_set_flag(R7F_INIT_RESIZABLE, (al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE) != 0);
}

static void _r7f_rebuild_video_objects(void)
{
    r7f_unload_atlases();
    r7f_unload_resources();
    r7f_reload_resources();
    r7f_rebuild_atlases();
}

/* Destroys the display and creates a new one; failure leaves none. */
static int _r7f_recreate_display(const R7F_MODE_PLAN &plan, int width, int height, int failure_result)
{
    r7f_unload_atlases();
    r7f_unload_resources();
    al_destroy_display(r7f_display);
    al_set_new_display_flags(plan.display_flags | ALLEGRO_GENERATE_EXPOSE_EVENTS);
    r7f_display = al_create_display(width, height);
    _r7f_set_flag(R7F_INIT_FULLSCREEN, plan.fullscreen);
    _r7f_set_flag(R7F_INIT_RESIZABLE, plan.resizable);
    if(!r7f_display)
        return failure_result;
    _r7f_register_display_events();
    al_set_window_title(r7f_display, r7f_window_title);
    r7f_reload_resources();
    r7f_rebuild_atlases();
    _r7f_follow_display_mode();
    return 1;
}

/* A display put full screen by asking the window manager leaves it the same way;
   Allegro's flag knows nothing of that change. */
static bool _r7f_switch_fullscreen_window(bool on)
{
    if(r7f_is_requested_fullscreen_window(r7f_display))
        return on || r7f_request_fullscreen_window(r7f_display, false, R7F_FULLSCREEN_GRANT_WAIT);
    return al_set_display_flag(r7f_display, ALLEGRO_FULLSCREEN_WINDOW, on);
}

/* Toggles and resizes the display in place, re-creating it when a step fails. */
static int _r7f_change_in_place(const R7F_MODE_PLAN &plan, int width, int height)
{
    if(plan.toggle != 0)
    {
        if(!_r7f_switch_fullscreen_window(plan.toggle > 0))
            return _r7f_recreate_display(plan, width, height, R7F_MODE_CHANGE_FAILED);
        _r7f_set_flag(R7F_INIT_FULLSCREEN, plan.toggle > 0);
    }
    /* Allegro reports a resize to the size the window already has as a failure */
    bool same_size = al_get_display_width(r7f_display) == width && al_get_display_height(r7f_display) == height;
    if(plan.resize && !same_size && !al_resize_display(r7f_display, width, height))
        return _r7f_recreate_display(plan, width, height, plan.failure_result);
    if(!(r7f_flags & R7F_INIT_OPENGL))
        _r7f_rebuild_video_objects();
    _r7f_follow_display_mode();
    return 1;
}

static void _r7f_write_display_mode(void)
{
    if(!r7f_config)
        return;
    char text[32];
    al_set_config_value(r7f_config, "R7F", "force_fullscreen", (r7f_flags & R7F_INIT_FULLSCREEN) ? "true" : "false");
    snprintf(text, sizeof(text), "%d", al_get_display_width(r7f_display));
    al_set_config_value(r7f_config, "R7F", "display_width", text);
    snprintf(text, sizeof(text), "%d", al_get_display_height(r7f_display));
    al_set_config_value(r7f_config, "R7F", "display_height", text);
}

/* Brings the virtual screen and the default view in line with the changed display. */
static void _r7f_finish_mode_change(int width, int height, int flags)
{
    if(flags & R7F_INIT_SET_VIRTUAL_SIZE)
    {
        r7f_set_view_virtual_dimensions(r7f_default_view, width, height);
        r7f_virtual_display_width = width;
        r7f_virtual_display_height = height;
    }
    handle_view_resize();
    _r7f_write_display_mode();
    if(r7f_default_view)
    {
        r7f_default_view->dirty = true;
        r7f_select_view(r7f_default_view);
    }
}

int _r7f_change_gfx_mode(int width, int height, int flags)
{
    R7F_MODE_PLAN plan = _r7f_plan_mode_change(r7f_config, r7f_flags, flags);
    int result = plan.recreate ? _r7f_recreate_display(plan, width, height, R7F_MODE_CHANGE_FAILED)
                               : _r7f_change_in_place(plan, width, height);
    if(result == 1)
        _r7f_finish_mode_change(width, height, flags);
    r7f_set_windows_icon("allegro_icon");
    al_set_new_window_position(INT_MAX, INT_MAX);
    return result;
}
