/* cinema internals: the skip counter and the picture loader seam, for tests. */
#ifndef QB_CINEMA_INTERNAL_H
#define QB_CINEMA_INTERNAL_H

#include "modules/cinema.h"

typedef R7F_ANIMATION *(*QB_CINEMA_PICTURE_LOADER)(const char *name);

/* ticks select has been held; the skip runs on the tick it leaves 0 */
extern int32_t _qb_cinema_click_count;

/* the first entity named so, or the default (with an error line) when none is */
int _get_entity_id(const QB_CINEMA *cinema, const char *name, int default_id);

/* replaces the scene picture loader (none restores the framework's animation loader) */
void _qb_set_cinema_picture_loader(QB_CINEMA_PICTURE_LOADER loader);

#endif
