/* resource: stand-in until the resource manager is complete; objects are made
   through their handler but not tracked. */
#include "r7f/resource.h"

bool _r7f_initialize_resource_manager(int)
{
    return true;
}

void _r7f_uninitialize_resource_manager(void)
{
}

void *r7f_load_resource(void **slot, R7F_RESOURCE_HANDLER proc, const char *filename, int option, intptr_t data,
                        int offset)
{
    void *temporary = nullptr;
    void **target = slot ? slot : &temporary;
    if(proc)
        proc(target, nullptr, filename, option, data, offset, false);
    return *target;
}

void *r7f_load_resource_f(void **slot, R7F_RESOURCE_HANDLER proc, ALLEGRO_FILE *file, const char *filename,
                          int option, intptr_t data)
{
    if(proc && slot)
        proc(slot, file, filename, option, data, static_cast<int>(al_ftell(file)), false);
    return slot ? *slot : nullptr;
}

bool r7f_destroy_resource(void *)
{
    return false;
}

void r7f_unload_resources(void)
{
}

void r7f_reload_resources(void)
{
}
