/* menu_profile: the profile menu (the player's name, HIGH SCORES, STATS, RENAME,
   UNLOCK CONTENT, BACK), the stats screen, and the menu that imports a profile from
   an older multi-profile file. All of them live in the dynamic menu slot. */
#ifndef QB_MENU_PROFILE_H
#define QB_MENU_PROFILE_H

#include "r7f/gui.h"

#include <cstddef>
#include <cstdint>

struct QB_INSTANCE;

/* builds the profile menu into the dynamic slot */
void qb_create_profile_menu(QB_INSTANCE *instance);
/* builds the import menu from the given legacy file; false when it gives no profiles */
bool qb_create_import_profile_menu(QB_INSTANCE *instance);

/* the play time of the stats screen from a count of 60-per-second ticks */
void qb_format_play_time(uint32_t ticks, char *text, size_t size);
/* the number of different values among the first count entries */
int qb_count_unique_words(const uint32_t *history, uint32_t count);

int qb_menu_proc_profiles_view(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_high_scores(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_stats(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_stats_back(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_rename(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_unlock(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_back(void *data, int element, R7F_GUI *gui);
/* the same as the profile menu's BACK; no row uses it */
int qb_menu_proc_profiles_back(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_import_profile(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_import_profile_cancel(void *data, int element, R7F_GUI *gui);

#endif
