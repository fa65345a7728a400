/* view_internal: the view module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_VIEW_INTERNAL_H
#define R7F_VIEW_INTERNAL_H

#include "r7f/view.h"

/* Display position of virtual (0, 0) and display pixels per virtual unit. */
typedef struct
{
    float translate_x, translate_y;
    float scale_x, scale_y;
} R7F_VIEW_MAPPING;

/* pieces that tests drive on their own */
R7F_VIEW_MAPPING _r7f_compose_views(const R7F_VIEW *parent, const R7F_VIEW *child);
void _r7f_build_view_transform(ALLEGRO_TRANSFORM *transform, R7F_VIEW_MAPPING mapping);
void _r7f_view_clip_rectangle(const R7F_VIEW *view, int x, int y, int width, int height, int clip[4]);

#endif
