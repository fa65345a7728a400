/* resource: the table of tracked objects that live in video memory. For each one
   it keeps how it was made (a handler, a file name, an offset, an option word, a
   data word and the file interface in force) and the caller's variable that holds
   it (the slot). When the display is lost every tracked object is destroyed and
   made again into its own slot, so records holding the slot see the new object.
   One mutex guards the table, handler runs included. */
#ifndef R7F_RESOURCE_H
#define R7F_RESOURCE_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_MAX_RESOURCES 1024

/* Makes the object into the slot (from the open file when one is given, else from
   the named file at the offset) or, with destroy true, destroys the slot's object.
   Returns true in destroy mode, else whether the slot holds an object. */
typedef bool (*R7F_RESOURCE_HANDLER)(void **slot, ALLEGRO_FILE *fp, const char *filename, int option,
                                     uintptr_t data, int offset, bool destroy);

typedef struct
{
    R7F_RESOURCE_HANDLER proc;
    char *filename;
    int32_t offset;
    int32_t option;
    uintptr_t data;
    const ALLEGRO_FILE_INTERFACE *file_interface;
    void **slot;
} R7F_RESOURCE;

void *r7f_load_resource(void **slot, R7F_RESOURCE_HANDLER proc, const char *filename, int option, uintptr_t data,
                        int offset);
void *r7f_load_resource_f(void **slot, R7F_RESOURCE_HANDLER proc, ALLEGRO_FILE *fp, const char *filename,
                          int option, uintptr_t data);
bool r7f_destroy_resource(void **slot);
void r7f_unload_resources(void);
void r7f_reload_resources(void);
void *r7f_clone_resource(void **new_slot, void *object);
void r7f_show_resources(void);

#endif
