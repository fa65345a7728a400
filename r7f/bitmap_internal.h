/* bitmap_internal: the bitmap module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_BITMAP_INTERNAL_H
#define R7F_BITMAP_INTERNAL_H

#include "r7f/bitmap.h"

extern ALLEGRO_BITMAP *_r7f_bitmap_placeholder;

/* internal steps, shared with the other loaders of descriptions */
bool _r7f_pad_bitmap(ALLEGRO_BITMAP **image, int flags);
/* measures the cover of an image as r7f_measure_bitmap_cover does; false when it cannot be read */
bool _r7f_measure_image_cover(ALLEGRO_BITMAP *image, R7F_BITMAP_COVER *cover);
ALLEGRO_BITMAP *_r7f_load_allegro_bitmap_padded(const char *filename, int flags);
bool _r7f_resolve_description_path(const char *description, const char *name, char *out, int size);
float _r7f_atof(const char *text);
/* reads "image" or "file.ini#Section": the image path and the target size (left as
   they are when absent); keys come from the section, then the fallback sections */
bool _r7f_read_description_name(const char *name, const char *const *fallbacks, char *path, int path_size,
                                 float *target_width, float *target_height);
/* Stores the new-bitmap parameters in state and has images made from now on not keep
   a copy of their texture: the resource manager remakes them after a lost display. */
void _r7f_begin_unpreserved(ALLEGRO_STATE *state);
/* Moves an image loaded off the main thread into video memory, made like the
   loaders make theirs; nothing for no image. */
void _r7f_convert_unpreserved(ALLEGRO_BITMAP *image);
bool _r7f_init_bitmap_system(void);
void _r7f_exit_bitmap_system(void);

#endif
