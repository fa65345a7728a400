/* resource: the table of tracked video-memory objects that are unloaded and
   reloaded into their slots when the display changes. */
#ifndef R7F_RESOURCE_H
#define R7F_RESOURCE_H

#include <allegro5/allegro.h>
#include <cstdint>

typedef bool (*R7F_RESOURCE_HANDLER)(void **slot, ALLEGRO_FILE *file, const char *filename, int option,
                                     intptr_t data, int offset, bool destroy);

bool _r7f_initialize_resource_manager(int capacity);
void _r7f_uninitialize_resource_manager(void);
void *r7f_load_resource(void **slot, R7F_RESOURCE_HANDLER proc, const char *filename, int option, intptr_t data,
                        int offset);
void *r7f_load_resource_f(void **slot, R7F_RESOURCE_HANDLER proc, ALLEGRO_FILE *file, const char *filename,
                          int option, intptr_t data);
bool r7f_destroy_resource(void *object);
void r7f_unload_resources(void);
void r7f_reload_resources(void);

#endif
