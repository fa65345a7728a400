/* achievements: a program's achievements as a fixed list of entries, each with the
   steps it needs, the progress made and a mark telling whether that progress still
   waits to be reported to a store platform. The list is kept in any configuration
   section the caller names, as the numbered keys "entry_%d_step" and
   "entry_%d_store_step". */
#ifndef R7F_ACHIEVEMENTS_H
#define R7F_ACHIEVEMENTS_H

#include <allegro5/allegro.h>
#include <cstdint>

typedef struct R7F_ACHIEVEMENT_ENTRY
{
    char *identifier;   /* name at a store platform, may be null */
    char *name;
    char *description;
    int32_t steps;      /* progress needed */
    bool hidden;
    int32_t step;       /* progress made */
    int32_t store_step; /* 0 reported; 1 (or 2 from a stored file) waiting */
} R7F_ACHIEVEMENT_ENTRY;

typedef struct R7F_ACHIEVEMENTS_LIST
{
    R7F_ACHIEVEMENT_ENTRY *entry;
    int32_t count;
    bool dirty;
} R7F_ACHIEVEMENTS_LIST;

/* an empty list of count entries; null for a negative count or no memory */
R7F_ACHIEVEMENTS_LIST *r7f_create_achievements_list(int count);
/* frees the list and all its texts; null is ignored */
void r7f_destroy_achievements_list(R7F_ACHIEVEMENTS_LIST *list);
/* copies the texts into the entry; false for a bad index, a missing name or
   description, or no memory */
bool r7f_set_achievement_details(R7F_ACHIEVEMENTS_LIST *list, int index, const char *identifier, const char *name,
                                 const char *description, int steps, bool hidden);
/* a changed step marks the entry waiting and the list dirty */
void r7f_update_achievement_progress(R7F_ACHIEVEMENTS_LIST *list, int index, int step);
/* true once the entry has made all its steps; false for a bad index */
bool r7f_achievement_gotten(const R7F_ACHIEVEMENTS_LIST *list, int index);
/* writes every entry's progress into the section */
void r7f_save_achievements_data(const R7F_ACHIEVEMENTS_LIST *list, ALLEGRO_CONFIG *config, const char *section);
/* a missing key leaves its field as it was */
void r7f_load_achievements_data(R7F_ACHIEVEMENTS_LIST *list, const ALLEGRO_CONFIG *config, const char *section);

#endif
