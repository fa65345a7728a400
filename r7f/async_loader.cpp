/* async_loader: the worker stores the object and only then raises ready with
   release ordering; the caller's thread reads the object only after seeing ready
   (acquire) or after joining the worker, so the hand-over is free of races. */
#include "r7f/async_loader.h"
#include "r7f/async_loader_internal.h"

#include <new>

R7F_THREAD_CREATE_PROC _r7f_object_loader_create_thread = al_create_thread;

static void *_r7f_object_loader_thread_proc(ALLEGRO_THREAD *, void *arg)
{
    R7F_OBJECT_LOADER *loader = static_cast<R7F_OBJECT_LOADER *>(arg);
    loader->object = loader->load ? loader->load(loader->data) : nullptr;
    loader->ready.store(true, std::memory_order_release);
    return nullptr;
}

/* Waits for the worker to end and releases it. */
static void _r7f_join_object_loader(R7F_OBJECT_LOADER *loader)
{
    if(!loader->worker)
        return;
    al_join_thread(loader->worker, nullptr);
    al_destroy_thread(loader->worker);
    loader->worker = nullptr;
}

/* Destroys and forgets the held object when the loader may destroy it. */
static void _r7f_discard_object(R7F_OBJECT_LOADER *loader)
{
    if(loader->object && loader->destroy)
    {
        loader->destroy(loader->object);
        loader->object = nullptr;
    }
}

R7F_OBJECT_LOADER *r7f_create_object_loader(void)
{
    return new(std::nothrow) R7F_OBJECT_LOADER();
}

void r7f_destroy_object_loader(R7F_OBJECT_LOADER *loader)
{
    if(!loader)
        return;
    r7f_stop_object_loader(loader);
    delete loader;
}

/* Ends the running load; a placeholder already handed out stays the caller's. */
void r7f_stop_object_loader(R7F_OBJECT_LOADER *loader)
{
    _r7f_join_object_loader(loader);
    _r7f_discard_object(loader);
    loader->placeholder = nullptr;
    loader->ready.store(false, std::memory_order_relaxed);
}

/* Runs the load on the caller's thread; the object is also the placeholder. */
static void *_r7f_load_object_at_once(R7F_OBJECT_LOADER *loader)
{
    loader->object = loader->load ? loader->load(loader->data) : nullptr;
    loader->placeholder = loader->object;
    loader->ready.store(true, std::memory_order_release);
    return loader->object;
}

void *r7f_load_object(R7F_OBJECT_LOADER *loader, R7F_OBJECT_LOAD_PROC load, R7F_OBJECT_DESTROY_PROC destroy,
                      void *data, bool threaded)
{
    _r7f_join_object_loader(loader);
    _r7f_discard_object(loader);
    loader->object = nullptr;
    loader->ready.store(false, std::memory_order_relaxed);
    loader->load = load;
    loader->destroy = destroy;
    loader->data = data;
    loader->placeholder = nullptr;
    if(!threaded)
        return _r7f_load_object_at_once(loader);
    void *placeholder = load ? load(nullptr) : nullptr;
    loader->placeholder = placeholder;
    loader->worker = _r7f_object_loader_create_thread(_r7f_object_loader_thread_proc, loader);
    if(loader->worker)
    {
        al_start_thread(loader->worker);
        return placeholder;
    }
    /* No worker: the caller never received the placeholder, so it goes. */
    void *object = _r7f_load_object_at_once(loader);
    if(placeholder && placeholder != object && destroy)
        destroy(placeholder);
    return object;
}

bool r7f_object_loading(R7F_OBJECT_LOADER *loader)
{
    return loader->worker != nullptr;
}

bool r7f_object_ready(R7F_OBJECT_LOADER *loader)
{
    return loader->ready.load(std::memory_order_acquire);
}

/* Hands the object over once ready; before that it gives none, and the object
   the worker finishes later is destroyed. */
void *r7f_fetch_object(R7F_OBJECT_LOADER *loader)
{
    bool ready = loader->ready.load(std::memory_order_acquire);
    void *object = ready ? loader->object : nullptr;
    if(ready)
        loader->object = nullptr;
    if(loader->placeholder && loader->placeholder != object && loader->destroy)
        loader->destroy(loader->placeholder);
    loader->placeholder = nullptr;
    _r7f_join_object_loader(loader);
    _r7f_discard_object(loader);
    loader->ready.store(false, std::memory_order_relaxed);
    return object;
}
