/* atlas: texture atlases that pack small bitmaps onto large pages. */
#ifndef R7F_ATLAS_H
#define R7F_ATLAS_H

typedef struct R7F_ATLAS R7F_ATLAS;

void r7f_unload_atlases(void);
bool r7f_rebuild_atlases(void);

#endif
