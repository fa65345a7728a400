/* vector_internal: the vector module's internal steps; included by its own source and
   by the tests. */
#ifndef R7F_VECTOR_INTERNAL_H
#define R7F_VECTOR_INTERNAL_H

#include "r7f/vector.h"

/* A projected line on the screen, ends already offset to pixel centres. */
typedef struct R7F_VECTOR_LINE
{
    float x1, y1, x2, y2;
} R7F_VECTOR_LINE;

/* The screen line of a segment of an object at (x, y, z) scaled by (sx, sy, sz);
   false when an end lies at or behind the eye. */
bool _r7f_vector_segment_line(const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float sx, float sy,
                              float sz, R7F_VECTOR_LINE *line);
/* The screen line from a segment's first end to the same point depth further away;
   false when an end lies at or behind the eye. */
bool _r7f_vector_extrusion_line(const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float sx, float sy,
                                float sz, float depth, R7F_VECTOR_LINE *line);

#endif
