/* picture_key_internal: the picture key module's steps; included by its own source
   and by the tests. */
#ifndef QB_PICTURE_KEY_INTERNAL_H
#define QB_PICTURE_KEY_INTERNAL_H

#include "game/picture_key.h"

#include <cstddef>

struct R7F_GUI;

/* a running 64-bit hash of bytes */
typedef struct QB_PICTURE_HASH
{
    uint64_t value;
} QB_PICTURE_HASH;

QB_PICTURE_HASH _qb_picture_hash_start(void);
void _qb_picture_hash_bytes(QB_PICTURE_HASH *hash, const void *bytes, size_t size);
/* the menu's rows, texts, selection and pointer, and the blink phase of a text cursor */
void _qb_picture_hash_menu(QB_PICTURE_HASH *hash, const R7F_GUI *menu, int tick);
/* the key of one state's screen; false when that screen has no key */
bool _qb_state_picture_key(int state, const QB_INSTANCE *instance, QB_PICTURE_HASH *hash);

#endif
