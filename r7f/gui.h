/* gui: flat lists of up to 128 selectable text or image elements at a position on
   the virtual screen, with one selected element, pointer hover selection, previous
   and next selection that wraps once, activation through per-element procedures and
   drawing. Measuring and drawing go through a driver table; a plain default driver
   serves until a program installs its own.
   Text elements name a slot holding an R7F_FONT pointer, image elements a slot
   holding an Allegro bitmap (a resource manager object), so an element follows an
   object reloaded into its slot. */
#ifndef R7F_GUI_H
#define R7F_GUI_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_GUI_MAX_ELEMENTS 128

#define R7F_GUI_ELEMENT_TEXT  0
#define R7F_GUI_ELEMENT_IMAGE 1

#define R7F_GUI_FLAG_STATIC     0x01
#define R7F_GUI_FLAG_CENTRED    0x02
#define R7F_GUI_FLAG_SHADOW     0x04
#define R7F_GUI_FLAG_HOVER_ONLY 0x08
#define R7F_GUI_FLAG_OWN_DATA   0x10

/* flags of r7f_process_gui */
#define R7F_GUI_PROCESS_KEEP_SELECTION 0x2
#define R7F_GUI_PROCESS_NO_TOUCH       0x4
/* flag of the render functions: draw hover-only elements too */
#define R7F_GUI_RENDER_ALL 0x2

#define R7F_GUI_NO_MOUSE_X -100000.0f

struct R7F_GUI;

typedef int (*R7F_GUI_ELEMENT_PROC)(void *data, int element, struct R7F_GUI *gui);

typedef struct R7F_GUI_ELEMENT
{
    int32_t type;
    char *text;
    char *text_copy;
    void **resource;
    ALLEGRO_COLOR static_color, normal_color, selected_color;
    int32_t flags;
    R7F_GUI_ELEMENT_PROC procedure;
    char *description;
    int32_t x, y;
    float shadow_x, shadow_y;
    float lift_x, lift_y;
    void *own_resource; /* an own-data image's private slot */
} R7F_GUI_ELEMENT;

typedef struct R7F_GUI
{
    R7F_GUI_ELEMENT element[R7F_GUI_MAX_ELEMENTS];
    int32_t element_count;
    int32_t x, y;
    float pointer_y;
    int32_t selected;
} R7F_GUI;

typedef struct R7F_GUI_DRIVER
{
    void (*get_element_edges)(R7F_GUI *gui, int element, int *left, int *top, int *right, int *bottom);
    void (*render_element)(R7F_GUI *gui, int element, bool selected, int flags);
} R7F_GUI_DRIVER;

extern R7F_GUI_DRIVER *r7f_gui_current_driver;
extern R7F_GUI_DRIVER r7f_gui_allegro_driver;
extern float r7f_gui_mouse_x;

/* installs the driver that measures and draws elements; null installs the default one */
void r7f_set_gui_driver(R7F_GUI_DRIVER *driver);
/* a new empty list at (x, y) with nothing selected; null when out of memory */
R7F_GUI *r7f_create_gui(int x, int y);
/* frees the list and the copies its own-data elements made; null is ignored */
void r7f_destroy_gui(R7F_GUI *gui);
/* appends a text element drawn with the font in the slot; false when the list is full or out of memory */
bool r7f_add_gui_text_element(R7F_GUI *gui, R7F_GUI_ELEMENT_PROC procedure, const char *text, void **font_slot,
                              int x, int y, ALLEGRO_COLOR color, int flags);
/* appends an image element showing the bitmap in the slot; false when the list is full */
bool r7f_add_gui_image_element(R7F_GUI *gui, R7F_GUI_ELEMENT_PROC procedure, void **bitmap_slot, int x, int y,
                               int flags);
/* gives the last element a description; false for an empty list or out of memory */
bool r7f_describe_last_gui_element(R7F_GUI *gui, const char *text);
/* the width of the widest element */
int r7f_get_gui_width(R7F_GUI *gui);
/* the height from the highest element top to the lowest bottom, with that top stored in top */
int r7f_get_gui_height(R7F_GUI *gui, float *top);
/* moves the list up or down so its elements are centred between top and bottom */
void r7f_center_gui(R7F_GUI *gui, float top, float bottom);
/* sets the shadow offset of every element */
void r7f_set_gui_shadow(R7F_GUI *gui, float x, float y);
/* sets how far every element moves while the pointer is over it */
void r7f_set_gui_hover_lift(R7F_GUI *gui, float x, float y);
/* sets the normal and selected colours of every element */
void r7f_set_gui_element_interaction_colors(R7F_GUI *gui, ALLEGRO_COLOR normal, ALLEGRO_COLOR selected);
/* true when y lies within the rows of a non-static element */
bool r7f_gui_check_hover_y(R7F_GUI *gui, int element, float y);
/* selects the non-static element under the point; false, selecting none, when there is none */
bool r7f_select_hover_gui_element(R7F_GUI *gui, float x, float y);
/* selects the selectable element before the selection, wrapping once; none when there is none */
void r7f_select_previous_gui_element(R7F_GUI *gui);
/* selects the selectable element after the selection, wrapping once; none when there is none */
void r7f_select_next_gui_element(R7F_GUI *gui);
/* calls the selected element's procedure */
void r7f_activate_selected_gui_element(R7F_GUI *gui, void *data);
/* clears the selection and takes the present pointer position as seen */
void r7f_reset_gui_input(R7F_GUI *gui);
/* follows the pointer or touch and calls the procedure of a pressed element; true when one was pressed */
bool r7f_process_gui(R7F_GUI *gui, int flags, void *data);
/* draws one element, a hover-only one only under the pointer unless the flags say all */
void r7f_render_gui_element(R7F_GUI *gui, int element, bool selected, int flags);
/* draws every element, the selected one last */
void r7f_render_gui(R7F_GUI *gui, int flags);

#endif
