/* async_loader: stand-in until the object loader is complete; nothing is ever ready. */
#include "r7f/async_loader.h"

R7F_OBJECT_LOADER *r7f_create_object_loader(void)
{
    return nullptr;
}

void r7f_destroy_object_loader(R7F_OBJECT_LOADER *)
{
}

void r7f_stop_object_loader(R7F_OBJECT_LOADER *)
{
}

void *r7f_load_object(R7F_OBJECT_LOADER *, R7F_OBJECT_LOAD_PROC, R7F_OBJECT_DESTROY_PROC, void *, bool)
{
    return nullptr;
}

bool r7f_object_loading(R7F_OBJECT_LOADER *)
{
    return false;
}

bool r7f_object_ready(R7F_OBJECT_LOADER *)
{
    return false;
}

void *r7f_fetch_object(R7F_OBJECT_LOADER *)
{
    return nullptr;
}
