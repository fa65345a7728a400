/* resource: stand-in until the resource manager is complete. */
#include "r7f/resource.h"

bool _r7f_initialize_resource_manager(int)
{
    return true;
}

void _r7f_uninitialize_resource_manager(void)
{
}

void r7f_unload_resources(void)
{
}

void r7f_reload_resources(void)
{
}

/* Nothing is tracked yet: no object is destroyed here and none is cloned. */
bool r7f_destroy_resource(void *)
{
    return false;
}

void *r7f_clone_resource(void **slot, void *)
{
    return slot ? *slot : nullptr;
}
