/* level_list: the catalogue of every installed level, found under "data/levels" at
   start-up, sorted with the story levels first (by story, then slot) and the free
   levels after them (by name); the up to 16 story modes drawn from the levels' "Story
   Data"; and which stories and levels the player's progress has unlocked. Levels are
   named everywhere by their index in this list. */
#ifndef QB_LEVEL_LIST_H
#define QB_LEVEL_LIST_H

#include <cstdint>

#define QB_MAX_STORY_MODES 16
#define QB_LEVEL_NO_STORY  16
#define QB_LEVEL_FREE_SLOT 100000
/* a slot above this makes the level free: always unlocked, outside every story */
#define QB_LEVEL_LAST_STORY_SLOT 99999

struct QB_PROFILE;

typedef struct QB_LEVEL_ENTRY
{
    char *path;
    char *level_name;
    char *story_name;
    char *unlock_name;
    char *character_name;
    char *intro_script;
    char *ending_script;
    char *pause_script;
    char *continue_script;
    char *quit_script;
    char *game_over_script;
    int32_t story_index;
    int32_t slot;
    int32_t base_range;
    float life_decrease;
    int32_t hazard_delay;
    int32_t health_box;
    int32_t light_bulb;
    int32_t hourglass;
    int32_t laser_chances;
    int32_t bomb_chances;
    int32_t spike_chances;
} QB_LEVEL_ENTRY;

/* The texts point at the entries' texts or at fixed defaults and are never freed here. */
typedef struct QB_STORY_MODE
{
    const char *name;
    const char *unlock_name;
    const char *character;
    int32_t first_level;
    int32_t last_level;
    const char *intro_script;
    const char *ending_script;
    const char *pause_script;
    const char *continue_script;
    const char *quit_script;
    const char *game_over_script;
    int32_t base_range;
    int32_t health_box;
    int32_t light_bulb;
    int32_t hourglass;
} QB_STORY_MODE;

typedef struct QB_LEVEL_LIST
{
    QB_LEVEL_ENTRY *entries;
    int32_t capacity;
    int32_t count;
    QB_STORY_MODE *stories;
    int32_t story_capacity;
    int32_t story_count;
    uint8_t *story_unlocked;
    int32_t *unlocked_levels;
    int32_t unlocked_count;
} QB_LEVEL_LIST;

/* the number of level files under "data/levels" */
/* the entry of a level index, or none outside the list */
const QB_LEVEL_ENTRY *qb_get_level_entry(const QB_LEVEL_LIST *list, int index);
int qb_count_installed_levels(void);

QB_LEVEL_LIST *qb_create_level_list(int n);
void qb_destroy_level_list(QB_LEVEL_LIST *list);

/* fills the list from "data/levels", sorts it and derives the story modes; returns 1 */
int qb_catalog_installed_levels(QB_LEVEL_LIST *list);

/* recomputes the unlocked stories and the unlocked levels (sorted by name) */
void qb_update_unlocked_level_list(QB_LEVEL_LIST *list, const QB_PROFILE *profile);

/* scan procedures for r7f_scan_files: data is an int counter or the level list */
int count_level_file(const char *filename, bool is_directory, void *data);
int add_level_file(const char *filename, bool is_directory, void *data);

/* comparators for qsort-style sorting: entries by story and slot, entries by level
   name, and level indexes of _qb_work_level_list by level name */
int story_mode_slot_compare(const void *a, const void *b);
int story_mode_name_compare(const void *a, const void *b);
int _unlocked_story_mode_name_compare(const void *a, const void *b);

#endif
