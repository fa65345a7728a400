/* async_loader_internal: the async_loader module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_ASYNC_LOADER_INTERNAL_H
#define R7F_ASYNC_LOADER_INTERNAL_H

#include "r7f/async_loader.h"

/* Starts a worker thread; tests replace it to make a start fail. */
typedef ALLEGRO_THREAD *(*R7F_THREAD_CREATE_PROC)(void *(*proc)(ALLEGRO_THREAD *thread, void *arg), void *arg);

extern R7F_THREAD_CREATE_PROC _r7f_object_loader_create_thread;

#endif
