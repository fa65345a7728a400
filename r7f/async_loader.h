/* async_loader: runs one load procedure either at once or on a worker thread of
   its own. A threaded load hands out a placeholder at once (the load procedure
   called with no data); the caller polls the ready flag and fetches the object,
   and the loader destroys the placeholder. One loader holds at most one object
   and one worker at a time. */
#ifndef R7F_ASYNC_LOADER_H
#define R7F_ASYNC_LOADER_H

#include <allegro5/allegro.h>
#include <atomic>

typedef void *(*R7F_OBJECT_LOAD_PROC)(void *data);
typedef void (*R7F_OBJECT_DESTROY_PROC)(void *object);

typedef struct R7F_OBJECT_LOADER
{
    ALLEGRO_THREAD *worker;           /* running or finished worker, until joined */
    R7F_OBJECT_LOAD_PROC load;        /* the last load started */
    R7F_OBJECT_DESTROY_PROC destroy;  /* none: the loader never destroys anything */
    void *data;                       /* borrowed */
    void *object;                     /* owned until fetched */
    void *placeholder;                /* for a load done at once, the object itself */
    std::atomic<bool> ready;          /* raised after the object is stored */
} R7F_OBJECT_LOADER;

/* a new idle loader; null when out of memory */
R7F_OBJECT_LOADER *r7f_create_object_loader(void);
/* stops the loader and frees it; null is ignored */
void r7f_destroy_object_loader(R7F_OBJECT_LOADER *loader);
/* waits for a running load to end and destroys what it made, leaving the loader idle */
void r7f_stop_object_loader(R7F_OBJECT_LOADER *loader);
/* starts a load, dropping what the loader held; the placeholder when threaded, else the object */
void *r7f_load_object(R7F_OBJECT_LOADER *loader, R7F_OBJECT_LOAD_PROC load, R7F_OBJECT_DESTROY_PROC destroy,
                      void *data, bool threaded);
/* true from a threaded load's start until its object is fetched or the loader stopped */
bool r7f_object_loading(R7F_OBJECT_LOADER *loader);
/* true once the last load's object is there to fetch */
bool r7f_object_ready(R7F_OBJECT_LOADER *loader);
/* hands over the finished object and destroys the placeholder; null when not yet ready */
void *r7f_fetch_object(R7F_OBJECT_LOADER *loader);

#endif
