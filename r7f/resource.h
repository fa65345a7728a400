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

/* makes an object from a named file into the slot and tracks it; the object, or null when making failed */
void *r7f_load_resource(void **slot, R7F_RESOURCE_HANDLER proc, const char *filename, int option, uintptr_t data,
                        int offset);
/* makes an object from an open file into the slot and tracks it; the object, or null */
void *r7f_load_resource_f(void **slot, R7F_RESOURCE_HANDLER proc, ALLEGRO_FILE *fp, const char *filename,
                          int option, uintptr_t data);
/* destroys the slot's tracked object and stops tracking it; false when the slot is not tracked */
bool r7f_destroy_resource(void **slot);
/* destroys every tracked object, keeping the records to make them again */
void r7f_unload_resources(void);
/* makes again every tracked object whose slot is empty */
void r7f_reload_resources(void);
/* makes a separately tracked copy of a tracked object into a new slot; the copy, or null */
void *r7f_clone_resource(void **new_slot, void *object);
/* writes the table of tracked objects to the debug output */
void r7f_show_resources(void);

#endif
