/* resource_internal: the resource module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_RESOURCE_INTERNAL_H
#define R7F_RESOURCE_INTERNAL_H

#include "r7f/resource.h"

extern R7F_RESOURCE **_r7f_resource;
extern int _r7f_resources;
extern int _r7f_max_resources;
extern ALLEGRO_MUTEX *_r7f_resource_mutex;

bool _r7f_initialize_resource_manager(int capacity);
void _r7f_uninitialize_resource_manager(void);
/* Puts an object made elsewhere (a finished threaded load) into the slot and tracks
   it as though proc had made it from the file, so a lost display remakes it the
   same way; the object, which stays untracked when the table is full. */
void *_r7f_adopt_resource(void **slot, void *object, R7F_RESOURCE_HANDLER proc, const char *filename, int option,
                          uintptr_t data, int offset);

#endif
