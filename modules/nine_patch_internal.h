/* nine_patch_internal: the nine_patch module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef NP_NINE_PATCH_INTERNAL_H
#define NP_NINE_PATCH_INTERNAL_H

#include "modules/nine_patch.h"

bool _np_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *filename, int option,
                                      uintptr_t data, int offset, bool destroy);

#endif
