/* input: input handlers, device-independent lists of elements (sticks, triggers,
   buttons, pointer axes). Each element is bound to one control of one device and is
   turned once per tick into an analogue value with held, pressed and released flags,
   with dead zone, threshold, direction, offset and scale applied per element.
   Gamepad handlers have 20 elements in a fixed layout; the Xbox-style mapping binds
   them to a pad laid out as Windows reports it, or to a pad as Linux' joystick driver
   reports it when the pad looks like one. Joystick facts are read through a small
   source table that tests replace, so no hardware is needed to drive the mapping. */
#ifndef R7F_INPUT_H
#define R7F_INPUT_H

#include <allegro5/allegro.h>
#include <cstdint>

/* A key's or a button's state: held while down; pressed and released are raised
   by the edges and stay up until used or cleared. */
typedef struct R7F_INPUT_TRIPLE
{
    bool held, pressed, released;
} R7F_INPUT_TRIPLE;

#define R7F_INPUT_HANDLER_TYPE_GAMEPAD 1
#define R7F_INPUT_HANDLER_TYPE_MOUSE   2

#define R7F_INPUT_ELEMENT_TYPE_BUTTON  0
#define R7F_INPUT_ELEMENT_TYPE_AXIS    1
#define R7F_INPUT_ELEMENT_TYPE_POINTER 2

#define R7F_INPUT_DEVICE_KEYBOARD 0
#define R7F_INPUT_DEVICE_MOUSE    1
#define R7F_INPUT_DEVICE_JOYSTICK 3

#define R7F_INPUT_LAYOUT_ELEMENTS 20
#define R7F_INPUT_MAX_AXES        128

/* gamepad layouts the Xbox-style mapping can bind */
#define R7F_GAMEPAD_LAYOUT_XBOX  0
#define R7F_GAMEPAD_LAYOUT_LINUX 1

typedef struct R7F_INPUT_HANDLER_ELEMENT
{
    int32_t type;
    int32_t device_type;
    int32_t device_number;
    int32_t device_element;
    float direction;
    float dead_zone;
    float threshold;
    float offset;
    float scale;
    bool held, pressed, released;
    float value;
    int32_t axis_count;
    int32_t stick_of[R7F_INPUT_MAX_AXES];
    int32_t axis_of[R7F_INPUT_MAX_AXES];
    uint32_t axis_generation; /* joystick configuration the axis list was built for */
} R7F_INPUT_HANDLER_ELEMENT;

typedef struct R7F_INPUT_HANDLER
{
    int32_t type;
    R7F_INPUT_HANDLER_ELEMENT *element;
    int32_t element_count;
} R7F_INPUT_HANDLER;

/* lets input handlers be made; always true */
bool r7f_initialize_input(void);
/* stops new input handlers being made; existing ones stay usable */
void r7f_deinitialize_input(void);
/* a new handler, with its 20 elements for a gamepad or mouse type; null before r7f_initialize_input or on failure */
R7F_INPUT_HANDLER *r7f_create_input_handler(int type);
/* frees the handler; null is ignored */
void r7f_destroy_input_handler(R7F_INPUT_HANDLER *handler);
/* appends an unbound element of the type; false when out of memory */
bool r7f_add_input_handler_element(R7F_INPUT_HANDLER *handler, int element_type);
/* binds one element to a control of a device; a bad element number is ignored */
void r7f_bind_input_handler_element(R7F_INPUT_HANDLER *handler, int element, int device_type, int device_number,
                                    int device_element);
/* binds a gamepad handler's 20 elements to the joystick, in its detected layout; false for a bad handler or pad */
bool r7f_map_input_for_xbox_controller(R7F_INPUT_HANDLER *handler, int joystick);
/* binds the handler's first 20 elements to the mouse's pointer axes and buttons; false when it has fewer */
bool r7f_map_input_for_mouse(R7F_INPUT_HANDLER *handler);
/* reads every element's bound control into its value and held, pressed and released flags; call once a tick */
void r7f_update_input_handler_state(R7F_INPUT_HANDLER *handler);
/* lowers every element's held, pressed and released flags */
void r7f_clear_input_handler_state(R7F_INPUT_HANDLER *handler);

#endif
