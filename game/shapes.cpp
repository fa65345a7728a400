/* shapes: stand-in until level backgrounds are complete. */
#include "game/shapes.h"

#include <cstdlib>

QB_SHAPE_LISTS *qb_create_shape_lists(int capacity)
{
    if(capacity <= 0)
        return nullptr;
    QB_SHAPE_LISTS *lists = static_cast<QB_SHAPE_LISTS *>(calloc(1, sizeof(QB_SHAPE_LISTS)));
    if(!lists)
        return nullptr;
    lists->capacity = capacity;
    for(int i = 0; i < 2; i++)
    {
        lists->layer[i] = static_cast<QB_SHAPE *>(calloc(capacity, sizeof(QB_SHAPE)));
        lists->cache[i] = static_cast<QB_SHAPE *>(calloc(capacity, sizeof(QB_SHAPE)));
        if(!lists->layer[i] || !lists->cache[i])
        {
            qb_destroy_shape_lists(lists);
            return nullptr;
        }
    }
    return lists;
}

void qb_destroy_shape_lists(QB_SHAPE_LISTS *lists)
{
    if(!lists)
        return;
    for(int i = 0; i < 2; i++)
    {
        free(lists->layer[i]);
        free(lists->cache[i]);
    }
    free(lists);
}
