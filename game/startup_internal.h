/* startup_internal: the startup module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_STARTUP_INTERNAL_H
#define QB_STARTUP_INTERNAL_H

#include "game/startup.h"

/* command-line steps, on the arguments after the program name as main gets them */
void _qb_apply_config_arguments(int argc, char **argv, ALLEGRO_CONFIG *config);
/* the last "--import_profile" file, resolved against start_directory when relative;
   null when none is given or it does not fit */
const char *_qb_find_import_file(int argc, char **argv, const char *start_directory, char *buffer, int size);
void _qb_reset_achievements(int argc, char **argv, QB_INSTANCE *instance);
void _qb_reset_profile(int argc, char **argv, QB_INSTANCE *instance);
void _qb_apply_lock_arguments(int argc, char **argv, QB_INSTANCE *instance);
/* writes the leaderboard endpoint defaults that are missing */
void _qb_write_config_defaults(ALLEGRO_CONFIG *config);

/* draws one frame of the load icon, at most once a second */
void _qb_show_load_icon(R7F_BITMAP *icon);
/* the load icon's clock, replaceable by tests; seconds */
extern double (*_qb_load_icon_clock)(void);
/* forgets the last icon frame, so that the next one is drawn */
void _qb_reset_load_icon(void);

#endif
