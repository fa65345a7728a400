/* gui: element lists, their selection, pointer handling and drawing, and the
   default driver. */
#include "r7f/gui.h"
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/mouse.h"
#include "r7f/resource.h"
#include "r7f/touch.h"

#include <cstdlib>
#include <cstring>

// Element lists are arrays inside R7F_GUI, and pointer, touch or step input is reduced to one
// selected index that activation and drawing then read. Measuring and drawing are left to the
// driver table, installed on first use; edges come back relative to the list, so callers add its x
// and y. Hover-only elements are drawn by the stored pointer_y, so input has to be processed
// before the list is rendered. Element procedures run as the last step because they may free the
// list. The driver and the last mouse x are shared by all lists.
R7F_GUI_DRIVER *r7f_gui_current_driver = nullptr;
// Starts empty and is filled by r7f_set_gui_driver, so its members are null until the default
// driver has been installed once.
R7F_GUI_DRIVER r7f_gui_allegro_driver = {nullptr, nullptr};
// The mouse x at the last processing or reset. A value at or below the sentinel means that no
// mouse position has been taken yet.
float r7f_gui_mouse_x = R7F_GUI_NO_MOUSE_X;

// The search for the highest top starts from this value, so the first element with a smaller top
// replaces it. An empty list reports this top and the height below.
static const float R7F_GUI_EMPTY_TOP = 10000.0f;
static const int R7F_GUI_EMPTY_HEIGHT = -10000;

/* ---- default driver ------------------------------------------------------ */

static const char *_r7f_gui_text(const R7F_GUI_ELEMENT *e)
{
    // A missing text is measured and drawn as an empty one, so the font functions get a string in
    // either case.
    return e->text ? e->text : "";
}

static R7F_FONT *_r7f_gui_font(const R7F_GUI_ELEMENT *e)
{
    // Null stands both for an element without a slot and for a slot that is empty at the moment;
    // callers have to test for it.
    return e->resource ? static_cast<R7F_FONT *>(*e->resource) : nullptr;
}

static ALLEGRO_BITMAP *_r7f_gui_bitmap(const R7F_GUI_ELEMENT *e)
{
    return e->resource ? static_cast<ALLEGRO_BITMAP *>(*e->resource) : nullptr;
}

// A caller interested in one edge may pass null for the others.
static void _r7f_put_edges(int l, int t, int r, int b, int *left, int *top, int *right, int *bottom)
{
    if(left)
        *left = l;
    if(top)
        *top = t;
    if(right)
        *right = r;
    if(bottom)
        *bottom = b;
}

/* Top-left corner of an image as it is drawn: centred images stand on their centre. */
static void _r7f_image_corner(const R7F_GUI_ELEMENT *e, ALLEGRO_BITMAP *bitmap, int *x, int *y)
{
    *x = e->x;
    *y = e->y;
    // The halves are whole numbers: a bitmap 5 pixels wide at x 100 starts at 98 and ends at 103.
    if(e->flags & R7F_GUI_FLAG_CENTRED)
    {
        *x -= al_get_bitmap_width(bitmap) / 2;
        *y -= al_get_bitmap_height(bitmap) / 2;
    }
}

// Right and bottom are exclusive, as the hover tests expect. An element of another type leaves the
// outputs untouched, so the caller has to set them beforehand.
static void allegro_get_element_edges(R7F_GUI *gui, int element, int *left, int *top, int *right, int *bottom)
{
    const R7F_GUI_ELEMENT *e = &gui->element[element];
    if(e->type == R7F_GUI_ELEMENT_TEXT)
    {
        // Without a font the box has no width or height, and since the hover ranges are half-open,
        // nothing can hit it.
        R7F_FONT *font = _r7f_gui_font(e);
        float width = font ? r7f_get_text_width(font, _r7f_gui_text(e)) : 0.0f;
        float height = font ? r7f_get_font_line_height(font) : 0.0f;
        float x = static_cast<float>(e->x);
        bool centred = (e->flags & R7F_GUI_FLAG_CENTRED) != 0;
        // The casts drop the fraction at the end: centred text 41 wide at x 100 spans 79.5 to
        // 120.5 and is reported as 79 to 120.
        float l = centred ? x - width * 0.5f : x;
        float r = centred ? x + width * 0.5f : x + width;
        _r7f_put_edges(static_cast<int>(l), e->y, static_cast<int>(r), static_cast<int>(static_cast<float>(e->y) + height),
                       left, top, right, bottom);
    }
    else if(e->type == R7F_GUI_ELEMENT_IMAGE)
    {
        ALLEGRO_BITMAP *bitmap = _r7f_gui_bitmap(e);
        // An image that is not loaded gets an empty box at its position, even when centred,
        // because there is no size to halve.
        if(!bitmap)
        {
            _r7f_put_edges(e->x, e->y, e->x, e->y, left, top, right, bottom);
            return;
        }
        int x, y;
        _r7f_image_corner(e, bitmap, &x, &y);
        _r7f_put_edges(x, y, x + al_get_bitmap_width(bitmap), y + al_get_bitmap_height(bitmap), left, top, right,
                       bottom);
    }
}

// Selection takes precedence over the static flag when a caller asks for a selected drawing.
static ALLEGRO_COLOR _r7f_element_color(const R7F_GUI_ELEMENT *e, bool selected)
{
    if(selected)
        return e->selected_color;
    return (e->flags & R7F_GUI_FLAG_STATIC) ? e->static_color : e->normal_color;
}

static void _r7f_render_text_element(const R7F_GUI_ELEMENT *e, float x, float y, int ox, int oy, bool selected)
{
    R7F_FONT *font = _r7f_gui_font(e);
    if(!font)
        return;
    int align = (e->flags & R7F_GUI_FLAG_CENTRED) ? R7F_FONT_ALIGN_CENTER : 0;
    // The shadow is drawn first so that the text covers it. The lift is not added to it: with the
    // default shadow of 2 and lift of -2, a selected text stands 4 pixels from its shadow instead
    // of 2.
    if(e->flags & R7F_GUI_FLAG_SHADOW)
        r7f_draw_text(font, al_map_rgba_f(0, 0, 0, 0.5f), x + e->shadow_x, y + e->shadow_y, 0.0f, align,
                      _r7f_gui_text(e));
    r7f_draw_text(font, _r7f_element_color(e, selected), x + ox, y + oy, 0.0f, align, _r7f_gui_text(e));
}

/* The shadow of an image lies under the unlifted position, so it shows only while lifted. */
static void _r7f_render_image_element(const R7F_GUI *gui, const R7F_GUI_ELEMENT *e, int ox, int oy)
{
    ALLEGRO_BITMAP *bitmap = _r7f_gui_bitmap(e);
    if(!bitmap)
        return;
    int x, y;
    _r7f_image_corner(e, bitmap, &x, &y);
    float px = static_cast<float>(gui->x + x);
    float py = static_cast<float>(gui->y + y);
    // Tinting with black at half alpha turns the bitmap into a dark silhouette of itself. The
    // element's shadow offset plays no part here.
    if(e->flags & R7F_GUI_FLAG_SHADOW)
        al_draw_tinted_bitmap(bitmap, al_map_rgba_f(0, 0, 0, 0.5f), px, py, 0);
    al_draw_bitmap(bitmap, px + ox, py + oy, 0);
}

// The lift is cut to whole pixels, so -2.5 moves by -2 and anything smaller than 1 does not move
// at all. The render flags are not used by this driver.
static void allegro_render_element(R7F_GUI *gui, int element, bool selected, int)
{
    const R7F_GUI_ELEMENT *e = &gui->element[element];
    int ox = selected ? static_cast<int>(e->lift_x) : 0;
    int oy = selected ? static_cast<int>(e->lift_y) : 0;
    if(e->type == R7F_GUI_ELEMENT_TEXT)
        _r7f_render_text_element(e, static_cast<float>(gui->x + e->x), static_cast<float>(gui->y + e->y), ox, oy,
                                 selected);
    else if(e->type == R7F_GUI_ELEMENT_IMAGE)
        _r7f_render_image_element(gui, e, ox, oy);
}

void r7f_set_gui_driver(R7F_GUI_DRIVER *driver)
{
    // The default table is filled again on each null call, which undoes changes made to its
    // members. A table passed in is kept by pointer and must live as long as it is installed.
    if(!driver)
    {
        r7f_gui_allegro_driver.get_element_edges = allegro_get_element_edges;
        r7f_gui_allegro_driver.render_element = allegro_render_element;
        driver = &r7f_gui_allegro_driver;
    }
    r7f_gui_current_driver = driver;
}

/* The driver in use; the default one when none was installed. */
static R7F_GUI_DRIVER *_r7f_gui_driver(void)
{
    if(!r7f_gui_current_driver)
        r7f_set_gui_driver(nullptr);
    return r7f_gui_current_driver;
}

/* Element edges relative to the GUI; zero when the driver gives none. */
static void _r7f_gui_edges(R7F_GUI *gui, int element, int *left, int *top, int *right, int *bottom)
{
    *left = *top = *right = *bottom = 0;
    // The zeroes set above also serve when a driver returns without writing, as the default one
    // does for an unknown element type.
    R7F_GUI_DRIVER *driver = _r7f_gui_driver();
    if(driver->get_element_edges)
        driver->get_element_edges(gui, element, left, top, right, bottom);
}

/* ---- lists ---------------------------------------------------------------- */

static bool _r7f_gui_has(const R7F_GUI *gui, int element)
{
    // Also turns down a null list and the -1 that means no selection, so callers need no tests of
    // their own.
    return gui && element >= 0 && element < gui->element_count;
}

R7F_GUI *r7f_create_gui(int x, int y)
{
    // Zeroed memory gives an element count of 0. The selection needs its own value below, because
    // 0 would name the first element.
    R7F_GUI *gui = static_cast<R7F_GUI *>(calloc(1, sizeof(R7F_GUI)));
    if(!gui)
        return nullptr;
    gui->x = x;
    gui->y = y;
    gui->selected = -1;
    return gui;
}

static void _r7f_free_element_data(R7F_GUI_ELEMENT *e)
{
    // Without the own-data flag the strings and the slot belong to the caller and must not be
    // freed here.
    if(!(e->flags & R7F_GUI_FLAG_OWN_DATA))
        return;
    // For an own-data text, text points to this same copy, so it is freed through text_copy alone.
    free(e->text_copy);
    free(e->description);
    if(e->type != R7F_GUI_ELEMENT_IMAGE)
        return;
    /* An emptied slot (after an unload or a failed reload) still has its entry. */
    ALLEGRO_BITMAP *image = static_cast<ALLEGRO_BITMAP *>(e->own_resource);
    // The bitmap pointer is read beforehand because the call receives the slot's address and may
    // change it. When the call reports false and there was a bitmap, the bitmap is destroyed
    // directly.
    if(!r7f_destroy_resource(&e->own_resource) && image)
        al_destroy_bitmap(image);
    e->own_resource = nullptr;
}

void r7f_destroy_gui(R7F_GUI *gui)
{
    if(!gui)
        return;
    // The elements are part of the list's own memory, so what they own has to go before the single
    // free below.
    for(int i = 0; i < gui->element_count; i++)
        _r7f_free_element_data(&gui->element[i]);
    free(gui);
}

static char *_r7f_copy_text(const char *text)
{
    // Null is copied as an empty string, so a null result can mean just one thing to the caller:
    // out of memory.
    return strdup(text ? text : "");
}

/* The next free element with the common defaults; none when the list is full. */
static R7F_GUI_ELEMENT *_r7f_new_element(R7F_GUI *gui, int type, R7F_GUI_ELEMENT_PROC procedure, int x, int y,
                                         int flags)
{
    // The count is not raised here. The caller does that once the element is complete, so a
    // failure in between leaves the list as it was and the place is reused by the next addition.
    if(!gui || gui->element_count >= R7F_GUI_MAX_ELEMENTS)
        return nullptr;
    R7F_GUI_ELEMENT *e = &gui->element[gui->element_count];
    *e = R7F_GUI_ELEMENT{};
    e->type = type;
    e->procedure = procedure;
    e->x = x;
    e->y = y;
    e->flags = flags;
    e->shadow_x = 2.0f;
    e->shadow_y = 2.0f;
    e->lift_x = -2.0f;
    e->lift_y = -2.0f;
    return e;
}

bool r7f_add_gui_text_element(R7F_GUI *gui, R7F_GUI_ELEMENT_PROC procedure, const char *text, void **font_slot,
                              int x, int y, ALLEGRO_COLOR color, int flags)
{
    R7F_GUI_ELEMENT *e = _r7f_new_element(gui, R7F_GUI_ELEMENT_TEXT, procedure, x, y, flags);
    if(!e)
        return false;
    // Without own data the text is borrowed, and the caller must keep it alive and may change it
    // in place; with own data it can be released after this call.
    if(flags & R7F_GUI_FLAG_OWN_DATA)
    {
        e->text_copy = _r7f_copy_text(text);
        if(!e->text_copy)
            return false;
        e->text = e->text_copy;
    }
    else
        e->text = const_cast<char *>(text);
    e->resource = font_slot;
    // The three colours start equal, so an element looks the same selected or not until the
    // interaction colours are set.
    e->static_color = e->normal_color = e->selected_color = color;
    gui->element_count++;
    return true;
}

bool r7f_add_gui_image_element(R7F_GUI *gui, R7F_GUI_ELEMENT_PROC procedure, void **bitmap_slot, int x, int y,
                               int flags)
{
    R7F_GUI_ELEMENT *e = _r7f_new_element(gui, R7F_GUI_ELEMENT_IMAGE, procedure, x, y, flags);
    if(!e)
        return false;
    e->resource = bitmap_slot;
    // The element points to a slot inside itself, which works because elements do not move within
    // the list; a byte copy of the list would still point into the old one. If the private slot
    // stays null, the element is still added but measures nothing and draws nothing.
    if((flags & R7F_GUI_FLAG_OWN_DATA) && bitmap_slot)
    {
        r7f_clone_resource(&e->own_resource, *bitmap_slot);
        e->resource = &e->own_resource;
    }
    gui->element_count++;
    return true;
}

bool r7f_describe_last_gui_element(R7F_GUI *gui, const char *text)
{
    if(!gui || gui->element_count <= 0)
        return false;
    R7F_GUI_ELEMENT *e = &gui->element[gui->element_count - 1];
    if(!(e->flags & R7F_GUI_FLAG_OWN_DATA))
    {
        e->description = const_cast<char *>(text);
        return true;
    }
    // The new copy is made before the old one is freed, so running out of memory keeps the old
    // description, and the old description itself may be passed as text. Null clears it.
    char *copy = text ? strdup(text) : nullptr;
    if(text && !copy)
        return false;
    free(e->description);
    e->description = copy;
    return true;
}

// Positions do not count: two elements 50 wide placed side by side still give 50. A null or empty
// list gives 0.
int r7f_get_gui_width(R7F_GUI *gui)
{
    int width = 0;
    for(int i = 0; gui && i < gui->element_count; i++)
    {
        int left, top, right, bottom;
        _r7f_gui_edges(gui, i, &left, &top, &right, &bottom);
        if(right - left > width)
            width = right - left;
    }
    return width;
}

int r7f_get_gui_height(R7F_GUI *gui, float *top)
{
    if(!gui || gui->element_count <= 0)
    {
        if(top)
            *top = R7F_GUI_EMPTY_TOP;
        return R7F_GUI_EMPTY_HEIGHT;
    }
    // Elements from 10 to 30 and from 40 to 60 give a top of 10 and a height of 50; the gap
    // between them is included.
    float highest = R7F_GUI_EMPTY_TOP;
    float lowest = 0.0f;
    for(int i = 0; i < gui->element_count; i++)
    {
        int l, t, r, b;
        _r7f_gui_edges(gui, i, &l, &t, &r, &b);
        if(static_cast<float>(t) < highest)
            highest = static_cast<float>(t);
        if(static_cast<float>(b) > lowest)
            lowest = static_cast<float>(b);
    }
    if(top)
        *top = highest;
    return static_cast<int>(lowest - highest);
}

void r7f_center_gui(R7F_GUI *gui, float top, float bottom)
{
    if(!gui)
        return;
    float element_top = 0.0f;
    float height = static_cast<float>(r7f_get_gui_height(gui, &element_top));
    // The first element's top need not be 0, so it is taken off at the end. With elements from 10
    // to 60 centred between 0 and 200, the middle is 100, the corner 75 and y becomes 65, which
    // puts the elements at 75 to 125.
    float middle = top + (bottom - top) * 0.5f;
    float corner = middle - height * 0.5f;
    gui->y = static_cast<int>(corner - element_top);
}

void r7f_set_gui_shadow(R7F_GUI *gui, float x, float y)
{
    // Reaches the elements present now; those added later start with the defaults again.
    for(int i = 0; gui && i < gui->element_count; i++)
    {
        gui->element[i].shadow_x = x;
        gui->element[i].shadow_y = y;
    }
}

void r7f_set_gui_hover_lift(R7F_GUI *gui, float x, float y)
{
    for(int i = 0; gui && i < gui->element_count; i++)
    {
        gui->element[i].lift_x = x;
        gui->element[i].lift_y = y;
    }
}

void r7f_set_gui_element_interaction_colors(R7F_GUI *gui, ALLEGRO_COLOR normal, ALLEGRO_COLOR selected)
{
    // The static colour is left alone, so static elements keep the colour they were added with.
    for(int i = 0; gui && i < gui->element_count; i++)
    {
        gui->element[i].normal_color = normal;
        gui->element[i].selected_color = selected;
    }
}

/* ---- selection ------------------------------------------------------------ */

static bool _r7f_gui_static(const R7F_GUI *gui, int element)
{
    // The index is not checked; callers pass one already known to be in the list.
    return (gui->element[element].flags & R7F_GUI_FLAG_STATIC) != 0;
}

/* An element that step selection may land on. */
static bool _r7f_gui_selectable(const R7F_GUI *gui, int element)
{
    // Pointer hovering is less strict and can also select an element that has no procedure.
    return gui->element[element].procedure && !_r7f_gui_static(gui, element);
}

bool r7f_gui_check_hover_y(R7F_GUI *gui, int element, float y)
{
    if(!_r7f_gui_has(gui, element) || _r7f_gui_static(gui, element))
        return false;
    int left, top, right, bottom;
    _r7f_gui_edges(gui, element, &left, &top, &right, &bottom);
    // The lower bound is included and the upper is not, so of two rows that touch, a point on the
    // border belongs to the lower one.
    return static_cast<float>(gui->y + top) <= y && y < static_cast<float>(gui->y + bottom);
}

bool r7f_select_hover_gui_element(R7F_GUI *gui, float x, float y)
{
    if(!gui)
        return false;
    // Stored even when nothing is hit, because drawing decides by it which hover-only elements to
    // show.
    gui->pointer_y = y;
    gui->selected = -1;
    for(int i = 0; i < gui->element_count; i++)
    {
        if(_r7f_gui_static(gui, i))
            continue;
        int left, top, right, bottom;
        _r7f_gui_edges(gui, i, &left, &top, &right, &bottom);
        // The search stops at the first hit, so where elements overlap the one added earlier is
        // selected.
        if(static_cast<float>(gui->x + left) <= x && x < static_cast<float>(gui->x + right) &&
           r7f_gui_check_hover_y(gui, i, y))
        {
            gui->selected = i;
            return true;
        }
    }
    return false;
}

/* The selection as a start point; -1 also for a selection beyond the list. */
static int _r7f_gui_current(const R7F_GUI *gui)
{
    return _r7f_gui_has(gui, gui->selected) ? gui->selected : -1;
}

void r7f_select_next_gui_element(R7F_GUI *gui)
{
    if(!gui)
        return;
    // Without a selection this gives 0, the first element.
    int i = _r7f_gui_current(gui) + 1;
    bool wrapped = false;
    // One wrap is allowed, which ends the search when nothing is selectable. With three elements
    // and just 1 selectable and selected, it tests 2, wraps, tests 0 and comes back to 1.
    for(;;)
    {
        if(i >= gui->element_count)
        {
            if(wrapped)
                break;
            wrapped = true;
            i = 0;
            continue;
        }
        if(_r7f_gui_selectable(gui, i))
        {
            gui->selected = i;
            return;
        }
        i++;
    }
    gui->selected = -1;
}

void r7f_select_previous_gui_element(R7F_GUI *gui)
{
    if(!gui)
        return;
    int current = _r7f_gui_current(gui);
    // Without a selection the search begins at the last element and counts as wrapped already,
    // since one pass down from there covers the list. From element 0 it starts at -1 and wraps to
    // the last.
    int i = current < 0 ? gui->element_count - 1 : current - 1;
    bool wrapped = current < 0;
    for(;;)
    {
        if(i < 0)
        {
            if(wrapped)
                break;
            wrapped = true;
            i = gui->element_count - 1;
            continue;
        }
        if(_r7f_gui_selectable(gui, i))
        {
            gui->selected = i;
            return;
        }
        i--;
    }
    gui->selected = -1;
}

/* The procedure may destroy or rebuild the list, so nothing touches it afterwards. */
void r7f_activate_selected_gui_element(R7F_GUI *gui, void *data)
{
    // The list is tested inside the argument as well, because gui->selected is read before
    // _r7f_gui_has can reject a null list.
    if(!_r7f_gui_has(gui, gui ? gui->selected : -1))
        return;
    int element = gui->selected;
    if(R7F_GUI_ELEMENT_PROC procedure = gui->element[element].procedure)
        procedure(data, element, gui);
}

void r7f_reset_gui_input(R7F_GUI *gui)
{
    if(gui)
        gui->selected = -1;
    // With a real position stored, the next r7f_process_gui does not treat the mouse as newly
    // appeared. This happens for a null list too.
    r7f_gui_mouse_x = r7f_get_mouse_x();
}

bool r7f_process_gui(R7F_GUI *gui, int flags, void *data)
{
    float x = 0.0f, y = 0.0f;
    bool press = false;
    if((r7f_flags & R7F_INIT_MOUSE) && !(flags & R7F_GUI_PROCESS_KEEP_SELECTION))
    {
        if(r7f_gui_mouse_x <= R7F_GUI_NO_MOUSE_X && gui)
            gui->selected = -1;
        x = r7f_get_mouse_x();
        y = r7f_get_mouse_y();
        r7f_gui_mouse_x = x;
        // The press is fetched before the list is tested, so this call is made even when the list
        // is null.
        press = r7f_use_mouse_button_press(0);
    }
    // A touch replaces the mouse position and counts as a press. It also works while the selection
    // is being kept, and is then the one way to reach the hover selection below.
    if((r7f_flags & R7F_INIT_TOUCH) && !(flags & R7F_GUI_PROCESS_NO_TOUCH) && r7f_touch_pressed(1))
    {
        x = r7f_get_touch_x(1);
        y = r7f_get_touch_y(1);
        r7f_use_touch_press(1);
        press = true;
    }
    if(!gui)
        return false;
    // With the selection steered by keys or a pad, pointer_y follows the selected element so that
    // hover-only elements on its row appear: an element at y 40 in a list at y 100 gives 140.
    if((flags & R7F_GUI_PROCESS_KEEP_SELECTION) && !press)
    {
        if(_r7f_gui_has(gui, gui->selected))
            gui->pointer_y = static_cast<float>(gui->element[gui->selected].y + gui->y);
        return false;
    }
    // The hover selection comes first in the condition so that it also runs without a press;
    // hovering alone selects but returns false.
    if(!r7f_select_hover_gui_element(gui, x, y) || !press)
        return false;
    // The index is copied first and the list is not read after the call. A press on an element
    // without a procedure still returns true.
    int element = gui->selected;
    if(R7F_GUI_ELEMENT_PROC procedure = gui->element[element].procedure)
        procedure(data, element, gui);
    return true;
}

/* ---- drawing -------------------------------------------------------------- */

void r7f_render_gui_element(R7F_GUI *gui, int element, bool selected, int flags)
{
    if(!_r7f_gui_has(gui, element))
        return;
    bool hover_only = (gui->element[element].flags & R7F_GUI_FLAG_HOVER_ONLY) != 0;
    // The test looks at the row alone, so the pointer may be anywhere along x. It fails for static
    // elements, which means a static hover-only element is drawn just with R7F_GUI_RENDER_ALL.
    if(hover_only && !(flags & R7F_GUI_RENDER_ALL) && !r7f_gui_check_hover_y(gui, element, gui->pointer_y))
        return;
    R7F_GUI_DRIVER *driver = _r7f_gui_driver();
    if(driver->render_element)
        driver->render_element(gui, element, selected, flags);
}

/* The selected element is drawn last, so that it lies on top. */
void r7f_render_gui(R7F_GUI *gui, int flags)
{
    if(!gui)
        return;
    // With no selection, or one beyond the list, nothing is left out here and the whole list is
    // drawn as unselected.
    for(int i = 0; i < gui->element_count; i++)
    {
        if(i != gui->selected)
            r7f_render_gui_element(gui, i, false, flags);
    }
    if(_r7f_gui_has(gui, gui->selected))
        r7f_render_gui_element(gui, gui->selected, true, flags);
}
