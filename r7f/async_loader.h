/* async_loader: runs one load procedure on a worker thread, hands out a placeholder
   at once and the finished object on fetch. */
#ifndef R7F_ASYNC_LOADER_H
#define R7F_ASYNC_LOADER_H

typedef void *(*R7F_OBJECT_LOAD_PROC)(void *data);
typedef void (*R7F_OBJECT_DESTROY_PROC)(void *object);

typedef struct R7F_OBJECT_LOADER R7F_OBJECT_LOADER;

R7F_OBJECT_LOADER *r7f_create_object_loader(void);
void r7f_destroy_object_loader(R7F_OBJECT_LOADER *loader);
void r7f_stop_object_loader(R7F_OBJECT_LOADER *loader);
void *r7f_load_object(R7F_OBJECT_LOADER *loader, R7F_OBJECT_LOAD_PROC load, R7F_OBJECT_DESTROY_PROC destroy,
                      void *data, bool threaded);
bool r7f_object_loading(R7F_OBJECT_LOADER *loader);
bool r7f_object_ready(R7F_OBJECT_LOADER *loader);
void *r7f_fetch_object(R7F_OBJECT_LOADER *loader);

#endif
