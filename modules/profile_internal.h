/* profile_internal: the profile module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_PROFILE_INTERNAL_H
#define QB_PROFILE_INTERNAL_H

#include "modules/profile.h"

/* readers on an open file positioned at the start of the data; false or none when refused */
bool _qb_read_profile_f(ALLEGRO_FILE *file, QB_PROFILE *profile);
QB_LEGACY_PROFILES *_qb_read_legacy_profiles_f(ALLEGRO_FILE *file);

/* the write that saving goes through; tests replace it to interrupt a save */
extern size_t (*_qb_profile_fwrite)(ALLEGRO_FILE *file, const void *data, size_t size);

#endif
