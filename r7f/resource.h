/* resource: the table of tracked video-memory objects that are unloaded and
   reloaded into their slots when the display changes. */
#ifndef R7F_RESOURCE_H
#define R7F_RESOURCE_H

bool _r7f_initialize_resource_manager(int capacity);
void _r7f_uninitialize_resource_manager(void);
void r7f_unload_resources(void);
void r7f_reload_resources(void);
bool r7f_destroy_resource(void *object);
void *r7f_clone_resource(void **slot, void *object);

#endif
