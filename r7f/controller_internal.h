/* controller_internal: the controller module's internal steps and its source of
   device facts; included by its own source and by the tests. Tests replace the
   device facts and write r7f_joystick_state themselves, so every joystick path runs
   without a pad. */
#ifndef R7F_CONTROLLER_INTERNAL_H
#define R7F_CONTROLLER_INTERNAL_H

#include "r7f/controller.h"

/* What the module asks of the devices. Joystick numbers given are 0..15; the names
   may be none. */
typedef struct R7F_CONTROLLER_DEVICES
{
    int (*joystick_count)(void);                              /* connected joysticks */
    bool (*joystick_present)(int joystick);                   /* r7f_joystick holds one there */
    const char *(*joystick_name)(int joystick);
    const char *(*stick_name)(int joystick, int stick);
    const char *(*axis_name)(int joystick, int stick, int axis);
    const char *(*button_name)(int joystick, int button);
    const char *(*key_name)(int key);                         /* key is 1..ALLEGRO_KEY_MAX-1 */
    int (*joystick_number)(ALLEGRO_JOYSTICK *joystick);       /* -1 when not in the table */
    void (*refresh_joysticks)(void);                          /* fills r7f_joystick and its states */
} R7F_CONTROLLER_DEVICES;

/* What one event means to a wait for a binding. */
typedef enum
{
    R7F_CONTROLLER_BIND_IGNORED,
    R7F_CONTROLLER_BIND_BOUND,
    R7F_CONTROLLER_BIND_CANCELLED
} R7F_CONTROLLER_BIND_RESULT;

/* device facts: Allegro's by default; none restores them */
void _r7f_set_controller_devices(const R7F_CONTROLLER_DEVICES *devices);
/* acts on one event of a wait: binds what qualifies (and recomputes the device name) */
R7F_CONTROLLER_BIND_RESULT _r7f_controller_bind_event(R7F_CONTROLLER *controller, int binding,
                                                      const ALLEGRO_EVENT *event);
/* the device name becomes the joystick's name when every binding is on that one joystick */
void _r7f_find_controller_device_name(R7F_CONTROLLER *controller);
/* the calibrated (or raw) value of an axis binding for a raw reading */
float _r7f_controller_axis_value(const R7F_CONTROLLER_BINDING *binding, float reading);
/* forgets which joysticks configurations have taken (the run keeps them otherwise) */
void _r7f_reset_controller_claims(void);

#endif
