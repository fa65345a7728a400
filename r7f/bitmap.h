/* bitmap: the framework's image handle with target size, scale and padding. */
#ifndef R7F_BITMAP_H
#define R7F_BITMAP_H

typedef struct R7F_BITMAP R7F_BITMAP;

bool _r7f_init_bitmap_system(void);
void _r7f_exit_bitmap_system(void);

#endif
