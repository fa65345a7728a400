/* async_loader: stand-in until the object loader is complete; every load runs at once. */
#include "r7f/async_loader.h"

#include <cstdlib>

struct R7F_OBJECT_LOADER
{
    void *object;
    R7F_OBJECT_DESTROY_PROC destroy;
    bool ready;
};

R7F_OBJECT_LOADER *r7f_create_object_loader(void)
{
    return static_cast<R7F_OBJECT_LOADER *>(calloc(1, sizeof(R7F_OBJECT_LOADER)));
}

void r7f_destroy_object_loader(R7F_OBJECT_LOADER *loader)
{
    if(loader && loader->object && loader->destroy)
        loader->destroy(loader->object);
    free(loader);
}

void r7f_stop_object_loader(R7F_OBJECT_LOADER *loader)
{
    loader->object = nullptr;
    loader->ready = false;
}

void *r7f_load_object(R7F_OBJECT_LOADER *loader, R7F_OBJECT_LOAD_PROC load, R7F_OBJECT_DESTROY_PROC destroy, void *data,
                      bool)
{
    loader->destroy = destroy;
    loader->object = load ? load(data) : nullptr;
    loader->ready = true;
    return loader->object;
}

bool r7f_object_loading(R7F_OBJECT_LOADER *)
{
    return false;
}

bool r7f_object_ready(R7F_OBJECT_LOADER *loader)
{
    return loader->ready;
}

void *r7f_fetch_object(R7F_OBJECT_LOADER *loader)
{
    void *object = loader->object;
    loader->object = nullptr;
    loader->ready = false;
    return object;
}
