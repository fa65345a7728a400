/* resource: a flat table in load order. Entries are found by slot address for
   removal, so an empty slot never stands for another record's entry. */
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/platform.h"

#include <cstdlib>
#include <cstring>

R7F_RESOURCE **_r7f_resource = nullptr;
int _r7f_resources = 0;
int _r7f_max_resources = 0;
ALLEGRO_MUTEX *_r7f_resource_mutex = nullptr;

static void _r7f_lock_resources(void)
{
    if(_r7f_resource_mutex)
        al_lock_mutex(_r7f_resource_mutex);
}

static void _r7f_unlock_resources(void)
{
    if(_r7f_resource_mutex)
        al_unlock_mutex(_r7f_resource_mutex);
}

static void _r7f_free_resource(R7F_RESOURCE *resource)
{
    free(resource->filename);
    free(resource);
}

bool _r7f_initialize_resource_manager(int capacity)
{
    if(_r7f_resource)
        return true;
    if(capacity <= 0)
        return false;
    _r7f_resource = static_cast<R7F_RESOURCE **>(calloc(capacity, sizeof(R7F_RESOURCE *)));
    _r7f_resource_mutex = al_create_mutex();
    if(!_r7f_resource || !_r7f_resource_mutex)
    {
        _r7f_uninitialize_resource_manager();
        return false;
    }
    _r7f_max_resources = capacity;
    _r7f_resources = 0;
    return true;
}

/* Forgets every entry; the objects stay with their owners. */
void _r7f_uninitialize_resource_manager(void)
{
    for(int i = 0; i < _r7f_resources; i++)
        _r7f_free_resource(_r7f_resource[i]);
    free(_r7f_resource);
    _r7f_resource = nullptr;
    _r7f_resources = 0;
    _r7f_max_resources = 0;
    if(_r7f_resource_mutex)
        al_destroy_mutex(_r7f_resource_mutex);
    _r7f_resource_mutex = nullptr;
}

/* Appends an entry; when the table is full or memory runs out the object simply
   stays untracked. Called with the mutex held. */
static void r7f_add_resource(R7F_RESOURCE_HANDLER proc, const char *filename, int option, uintptr_t data, int offset,
                             const ALLEGRO_FILE_INTERFACE *file_interface, void **slot)
{
    if(!_r7f_resource || _r7f_resources >= _r7f_max_resources)
        return;
    R7F_RESOURCE *resource = static_cast<R7F_RESOURCE *>(calloc(1, sizeof(R7F_RESOURCE)));
    char *name = strdup(filename ? filename : "");
    if(!resource || !name)
    {
        free(resource);
        free(name);
        return;
    }
    resource->proc = proc;
    resource->filename = name;
    resource->offset = offset;
    resource->option = option;
    resource->data = data;
    resource->file_interface = file_interface;
    resource->slot = slot;
    _r7f_resource[_r7f_resources++] = resource;
}

void *r7f_load_resource(void **slot, R7F_RESOURCE_HANDLER proc, const char *filename, int option, uintptr_t data,
                        int offset)
{
    void *untracked = nullptr;
    void **target = slot ? slot : &untracked;
    _r7f_lock_resources();
    if(proc)
    {
        proc(target, nullptr, filename, option, data, offset, false);
        if(*target && slot)
            r7f_add_resource(proc, filename, option, data, offset, al_get_new_file_interface(), slot);
    }
    void *object = *target;
    _r7f_unlock_resources();
    return object;
}

/* The entry records the file's position, so a reload reads the named file there. */
void *r7f_load_resource_f(void **slot, R7F_RESOURCE_HANDLER proc, ALLEGRO_FILE *fp, const char *filename,
                          int option, uintptr_t data)
{
    if(!slot)
        return nullptr;
    _r7f_lock_resources();
    if(proc)
    {
        int offset = static_cast<int>(al_ftell(fp));
        proc(slot, fp, filename, option, data, offset, false);
        if(*slot)
            r7f_add_resource(proc, filename, option, data, offset, al_get_new_file_interface(), slot);
    }
    void *object = *slot;
    _r7f_unlock_resources();
    return object;
}

void *_r7f_adopt_resource(void **slot, void *object, R7F_RESOURCE_HANDLER proc, const char *filename, int option,
                          uintptr_t data, int offset)
{
    if(!slot)
        return nullptr;
    _r7f_lock_resources();
    *slot = object;
    if(object && proc)
        r7f_add_resource(proc, filename, option, data, offset, al_get_new_file_interface(), slot);
    _r7f_unlock_resources();
    return object;
}

static void _r7f_actually_unload_resource(R7F_RESOURCE *resource)
{
    if(!*resource->slot)
        return;
    resource->proc(resource->slot, nullptr, resource->filename, resource->option, resource->data, resource->offset,
                   true);
    *resource->slot = nullptr;
}

/* Destroys the object tracked in this slot and forgets its entry. False when the
   slot is not tracked: its owner then destroys the object itself. */
bool r7f_destroy_resource(void **slot)
{
    if(!slot)
        return false;
    _r7f_lock_resources();
    int index = 0;
    while(index < _r7f_resources && _r7f_resource[index]->slot != slot)
        index++;
    bool found = index < _r7f_resources;
    if(found)
    {
        _r7f_actually_unload_resource(_r7f_resource[index]);
        _r7f_free_resource(_r7f_resource[index]);
        memmove(&_r7f_resource[index], &_r7f_resource[index + 1],
                (_r7f_resources - index - 1) * sizeof(R7F_RESOURCE *));
        _r7f_resources--;
    }
    _r7f_unlock_resources();
    return found;
}

void r7f_unload_resources(void)
{
    _r7f_lock_resources();
    for(int i = 0; i < _r7f_resources; i++)
        _r7f_actually_unload_resource(_r7f_resource[i]);
    _r7f_unlock_resources();
}

/* Makes one entry's object again into a slot, under the entry's file interface. */
static void _r7f_remake_resource(R7F_RESOURCE *resource, void **slot)
{
    al_set_new_file_interface(resource->file_interface);
    resource->proc(slot, nullptr, resource->filename, resource->option, resource->data, resource->offset, false);
}

/* A slot that still holds an object is left alone; remaking it would lose the old
   object. A failed remake leaves the slot empty and is tried again next time. */
void r7f_reload_resources(void)
{
    _r7f_lock_resources();
    const ALLEGRO_FILE_INTERFACE *previous = al_get_new_file_interface();
    for(int i = 0; i < _r7f_resources; i++)
    {
        if(!*_r7f_resource[i]->slot)
            _r7f_remake_resource(_r7f_resource[i], _r7f_resource[i]->slot);
    }
    al_set_new_file_interface(previous);
    _r7f_unlock_resources();
}

/* A second, separately tracked copy of a tracked object; an untracked object (or
   none) leaves the new slot as it was. */
void *r7f_clone_resource(void **new_slot, void *object)
{
    if(!new_slot)
        return nullptr;
    _r7f_lock_resources();
    R7F_RESOURCE *source = nullptr;
    for(int i = 0; object && i < _r7f_resources && !source; i++)
    {
        if(*_r7f_resource[i]->slot == object)
            source = _r7f_resource[i];
    }
    if(source)
    {
        const ALLEGRO_FILE_INTERFACE *previous = al_get_new_file_interface();
        _r7f_remake_resource(source, new_slot);
        if(*new_slot)
            r7f_add_resource(source->proc, source->filename, source->option, source->data, source->offset,
                             source->file_interface, new_slot);
        al_set_new_file_interface(previous);
    }
    void *clone = *new_slot;
    _r7f_unlock_resources();
    return clone;
}

void r7f_show_resources(void)
{
    _r7f_lock_resources();
    r7f_debug_message("Total resources: %d\n", _r7f_resources);
    for(int i = 0; i < _r7f_resources; i++)
        r7f_debug_message("Resource %d: %s (%lu)\n", i, _r7f_resource[i]->filename,
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(*_r7f_resource[i]->slot)));
    _r7f_unlock_resources();
}
