// The framework's image services without a display: memory bitmaps, the resource
// manager, and the bitmap and animation systems with their placeholders.
#ifndef QB_TEST_IMAGE_TRACKING_H
#define QB_TEST_IMAGE_TRACKING_H

#include "r7f/animation.h"
#include "r7f/animation_internal.h"
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"

#include <allegro5/allegro.h>

inline bool qb_start_image_tracking()
{
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    r7f_color_white = al_map_rgb_f(1, 1, 1);
    return _r7f_initialize_resource_manager(1024) && _r7f_init_bitmap_system() && _r7f_init_animation_system();
}

inline void qb_stop_image_tracking()
{
    _r7f_exit_animation_system();
    _r7f_exit_bitmap_system();
    _r7f_uninitialize_resource_manager();
}

#endif
