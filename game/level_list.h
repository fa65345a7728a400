/* level_list: stand-in until the level list is complete. The records of the
   catalogue of installed levels, their stories and what is unlocked. */
#ifndef QB_LEVEL_LIST_H
#define QB_LEVEL_LIST_H

#include <cstdint>

#define QB_MAX_STORIES 16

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
    int32_t powerup_health;
    int32_t powerup_guru;
    int32_t powerup_sneaker;
    int32_t laser_chances;
    int32_t bomb_chances;
    int32_t spike_chances;
} QB_LEVEL_ENTRY;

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
    int32_t powerup_health;
    int32_t powerup_guru;
    int32_t powerup_sneaker;
} QB_STORY_MODE;

typedef struct QB_LEVEL_LIST
{
    QB_LEVEL_ENTRY *entries;
    int32_t capacity;
    int32_t count;
    QB_STORY_MODE stories[QB_MAX_STORIES];
    int32_t story_capacity;
    int32_t story_count;
    uint8_t story_unlocked[QB_MAX_STORIES];
    int32_t *unlocked_levels;
    int32_t unlocked_count;
} QB_LEVEL_LIST;

#endif
