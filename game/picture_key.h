/* picture_key: for the screens whose drawing is a pure function of a few values,
   a 64-bit key of those values, so that the framework leaves an unchanged picture
   on screen; every other screen has no key and is drawn on every frame. */
#ifndef QB_PICTURE_KEY_H
#define QB_PICTURE_KEY_H

#include <cstdint>

struct QB_INSTANCE;

/* the framework's picture key procedure: false when the current screen has no key */
bool qb_picture_key(void *data, uint64_t *key);

#endif
