/* controller: a controller is a list of up to 32 bindings, each tying one logical
   control (by its position in the list) to a key, a joystick button, a joystick axis
   direction or a mouse button. A binding is made by waiting for the player to press
   something; bindings are kept in a configuration section; each frame the caller
   reads the devices and then updates the pressed, held and released marks. Names of
   the device and of each binding are offered for menus. Main thread only. */
#ifndef R7F_CONTROLLER_H
#define R7F_CONTROLLER_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_CONTROLLER_MAX_BINDINGS 32
#define R7F_CONTROLLER_NAME_SIZE    256

#define R7F_CONTROLLER_BINDING_KEY             0
#define R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON 1
#define R7F_CONTROLLER_BINDING_JOYSTICK_AXIS   2
#define R7F_CONTROLLER_BINDING_MOUSE_BUTTON    3

#define R7F_CONTROLLER_FLAG_AXIS_NEGATIVE 1  /* held below -0.3 */
#define R7F_CONTROLLER_FLAG_AXIS_POSITIVE 2  /* held above 0.3 */
#define R7F_CONTROLLER_FLAG_AXIS_INVERT   8  /* the value is negated */
#define R7F_CONTROLLER_FLAG_AXIS_RAW      16 /* the value skips the calibration */

typedef struct R7F_CONTROLLER_BINDING
{
    int32_t type;
    int32_t sub_type; /* kept and saved for the application */
    int32_t button;   /* key code, joystick button or mouse button */
    int32_t joystick; /* index into r7f_joystick and r7f_joystick_state */
    int32_t stick;
    int32_t axis;
    float min, mid, max; /* axis readings at full negative, rest and full positive */
    int32_t flags;
} R7F_CONTROLLER_BINDING;

typedef struct R7F_CONTROLLER_STATE
{
    float value;   /* axis value from the last read */
    bool was_held; /* held at the update before the last one */
    bool down;     /* raw state from the last read */
    bool held;     /* down as of the last update */
    bool pressed;  /* became held at the last update */
    bool released; /* stopped being held at the last update */
} R7F_CONTROLLER_STATE;

typedef struct R7F_CONTROLLER
{
    R7F_CONTROLLER_BINDING binding[R7F_CONTROLLER_MAX_BINDINGS];
    R7F_CONTROLLER_STATE state[R7F_CONTROLLER_MAX_BINDINGS];
    int32_t bindings;  /* in use; fixed at creation */
    char *device_name; /* owned copy, or none */
} R7F_CONTROLLER;

/* The last results of the two name functions; each call overwrites its buffer. */
extern char r7f_controller_return_name[R7F_CONTROLLER_NAME_SIZE];
extern char r7f_binding_return_name[R7F_CONTROLLER_NAME_SIZE];

/* A zeroed controller of 1..32 bindings (all key 0), or none. */
R7F_CONTROLLER *r7f_create_controller(int bindings);
/* Frees the controller and its device name (none does nothing). */
void r7f_destroy_controller(R7F_CONTROLLER *controller);
/* Waits for the player to press a key, joystick button, joystick axis or mouse button
   and binds it; false, with the binding unchanged, on Escape, on a close of the
   display, or when nothing can be waited for. The game timer stands still meanwhile. */
bool r7f_bind_controller(R7F_CONTROLLER *controller, int binding);
/* Reads the devices into every binding's state. */
void r7f_read_controller(R7F_CONTROLLER *controller);
/* Computes held, pressed and released from the last read. */
void r7f_update_controller(R7F_CONTROLLER *controller);
/* Forgets every mark (values stay). */
void r7f_clear_controller_state(R7F_CONTROLLER *controller);
/* Name of the device of a binding: "Keyboard", "Mouse", "<joystick> (<n>)" or "N/A". */
const char *r7f_get_controller_name(const R7F_CONTROLLER *controller, int binding);
/* Name of a binding's input for menus; "Unknown" when there is none to show. */
const char *r7f_get_controller_binding_name(const R7F_CONTROLLER *controller, int binding);
/* Writes the device name and every binding into a section of a configuration. */
void r7f_write_controller_config(ALLEGRO_CONFIG *config, const char *section, const R7F_CONTROLLER *controller);
/* Reads the section back; false at the first missing key (the bindings read so far
   keep their new values). A stored device name picks the first connected joystick
   of that name that no controller has taken yet. */
bool r7f_read_controller_config(ALLEGRO_CONFIG *config, const char *section, R7F_CONTROLLER *controller);

#endif
