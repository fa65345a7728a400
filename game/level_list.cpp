/* level_list: level catalogue, story modes and unlocking. */
#include "game/level_list.h"
#include "game/level_list_internal.h"
#include "game/hazards.h"
#include "game/level.h"
#include "game/player.h"
#include "game/scoring.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "modules/profile.h"
#include "r7f/file.h"

#include <algorithm>
#include <allegro5/allegro.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Scans the level directory into a list of entries, sorts that list, derives one record per story
// from it, and works out from a profile which levels and stories are open. The caller counts the
// files, creates a list of that size, catalogues into it once, and then refreshes the unlocked
// lists whenever the profile changes. Entries own their texts, while story records only borrow
// pointers to them or to the default literals. Cataloguing depends on order: story counting, story
// data and first and last levels all rely on the sorted entries, and the unlock rules rely on
// those level positions.
#define QB_LEVELS_PATH "data/levels"

/* the longest hazard delay, in seconds, whose ticks and random spread fit int32 */
static const int32_t QB_MAX_HAZARD_DELAY = (INT32_MAX - 150) / 60;

// Story records point straight at these literals, so their text fields must not be freed.
static const char *const QB_DEFAULT_CHARACTER = "Quorblex Guy";
static const char *const QB_DEFAULT_INTRO_SCRIPT = "data/scripts/story_main/intro.script";
static const char *const QB_DEFAULT_ENDING_SCRIPT = "data/scripts/story_main/ending.script";
static const char *const QB_DEFAULT_PAUSE_SCRIPT = "data/scripts/story_main/pause.script";
static const char *const QB_DEFAULT_CONTINUE_SCRIPT = "data/scripts/story_main/continue.script";
static const char *const QB_DEFAULT_QUIT_SCRIPT = "data/scripts/story_main/quit.script";

// Comparators of the qsort kind take no context argument, so the list being sorted is handed over
// here. It is set only while qb_update_unlocked_level_list sorts, so two such updates must not run
// at the same time.
QB_LEVEL_LIST *_qb_work_level_list = nullptr;

/* ---- reading level files ------------------------------------------------ */

static bool _qb_find_absurd_story_number(const ALLEGRO_CONFIG *config, QB_LEVEL_NUMBER *found);

/* The level file's configuration, or none when the file is not a level: a directory,
   no ".ini" extension (any case), unreadable, or without "Level Data" "name"; or a
   damaged level, one with a number no level could mean, which is reported when asked. */
static ALLEGRO_CONFIG *_qb_load_level_file(const char *filename, bool is_directory, bool report)
{
    if(is_directory || strcasecmp(r7f_get_path_extension(filename), ".ini") != 0)
        return nullptr;
    ALLEGRO_CONFIG *config = r7f_load_config_file(filename);
    if(!config)
        return nullptr;
    QB_LEVEL_NUMBER absurd;
    // The name is tested first so that an ini file that is no level is passed over without a
    // damage report.
    bool named = al_get_config_value(config, "Level Data", "name") != nullptr;
    bool damaged = named && (_qb_find_absurd_story_number(config, &absurd) ||
                             qb_find_absurd_level_number(config, &absurd));
    // The report has to come before the configuration is destroyed, because absurd.value points at
    // text the configuration owns.
    if(damaged && report)
        qb_report_absurd_level(filename, &absurd);
    if(!named || damaged)
    {
        al_destroy_config(config);
        return nullptr;
    }
    return config;
}

/* A whole number as atoi reads it, kept within int32. */
static int32_t _qb_read_int(const char *text)
{
    // Text without digits gives 0 and trailing text is ignored, so "12abc" reads as 12. Where long
    // is 64 bits, "3000000000" is clamped to 2147483647 instead of wrapping to a negative number.
    long value = strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

/* A decimal number with a point whatever the process locale; 0 when unreadable. */
static float _qb_read_float(const char *text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand.
    while(*text == ' ' || *text == '\t')
        text++;
    if(*text == '+')
        text++;
    float value = 0.0f;
    // On failure from_chars leaves value untouched, which yields the 0; a number too large for a
    // float, such as "1e99", ends the same way. It does accept "inf" and "nan", so callers have to
    // test for those themselves.
    std::from_chars(text, text + strlen(text), value);
    return value;
}

// A missing key leaves the caller's default in place, but a key with unreadable text stores 0.
static void _qb_story_int(ALLEGRO_CONFIG *config, const char *key, int32_t *value)
{
    const char *text = al_get_config_value(config, "Story Data", key);
    if(text)
        *value = _qb_read_int(text);
}

/* A story number kept within the range that means something: a move range past the
   board reaches no further, a delay past this would overflow its ticks, and the chart
   has ten places. */
static void _qb_story_int_within(ALLEGRO_CONFIG *config, const char *key, int32_t low, int32_t high, int32_t *value)
{
    const char *text = al_get_config_value(config, "Story Data", key);
    if(text)
        *value = std::clamp(_qb_read_int(text), low, high);
}

/* Story numbers no level could mean: a hop cost that is not finite, and a move range
   below -1 ("not given"), which would leave the story with no reach at all. */
static bool _qb_find_absurd_story_number(const ALLEGRO_CONFIG *config, QB_LEVEL_NUMBER *found)
{
    *found = QB_LEVEL_NUMBER{};
    snprintf(found->section, sizeof(found->section), "Story Data");
    const char *life = al_get_config_value(config, "Story Data", "life_decrease");
    // A base_range of -1 passes as "not given", while -3 makes the whole file refused, so it never
    // reaches the clamp in _qb_read_level_entry.
    const char *range = al_get_config_value(config, "Story Data", "base_range");
    if(life && !std::isfinite(_qb_read_float(life)))
        found->key = "life_decrease";
    else if(range && _qb_read_int(range) < -1)
        found->key = "base_range";
    // The value is borrowed from the configuration and is valid only until that is destroyed.
    if(found->key)
        found->value = al_get_config_value(config, "Story Data", found->key);
    return found->key != nullptr;
}

// False means only that memory ran out; a missing key is a success that leaves the value null. The
// old value is overwritten without being freed, so it must not own anything yet.
static bool _qb_story_text(ALLEGRO_CONFIG *config, const char *key, char **value)
{
    const char *text = al_get_config_value(config, "Story Data", key);
    if(!text)
        return true;
    *value = strdup(text);
    return *value != nullptr;
}

/* A file named inside a level file, resolved by the rule for names inside data files;
   an unusable name leaves the value alone (the story default stays). */
static bool _qb_story_file(ALLEGRO_CONFIG *config, const char *key, const char *ini_path, char **value)
{
    const char *name = al_get_config_value(config, "Story Data", key);
    char path[R7F_PATH_SIZE];
    if(!name || !_r7f_resolve_description_path(ini_path, name, path, sizeof(path)))
        return true;
    // The copy is made before the old text is released, so a failed allocation leaves the entry
    // with a valid pointer.
    char *copy = strdup(path);
    if(!copy)
        return false;
    free(*value);
    *value = copy;
    return true;
}

static void _qb_free_level_entry(QB_LEVEL_ENTRY *entry)
{
    // Each text an entry owns must be listed here, or it leaks. Null pointers are fine, so a
    // half-filled entry can be passed too.
    char *texts[] = {entry->path,           entry->level_name,      entry->story_name,   entry->unlock_name,
                     entry->character_name, entry->intro_script,    entry->ending_script, entry->pause_script,
                     entry->continue_script, entry->quit_script,    entry->game_over_script};
    for(char *text : texts)
        free(text);
    // Clearing the slot lets add_level_file fill it again with the next file.
    memset(entry, 0, sizeof(*entry));
}

/* Fills an entry from a level file: the defaults, then every "Story Data" key given. */
static bool _qb_read_level_entry(QB_LEVEL_ENTRY *entry, ALLEGRO_CONFIG *config, const char *filename)
{
    // Zeroing comes before anything that can fail, so that _qb_free_level_entry finds only null or
    // owned pointers after a partial read.
    memset(entry, 0, sizeof(*entry));
    entry->story_index = QB_LEVEL_NO_STORY;
    entry->slot = QB_LEVEL_FREE_SLOT;
    // -1 marks a number as not given. _qb_take_number skips negative numbers, so such a level does
    // not disturb what another level of its story has set.
    entry->base_range = -1;
    entry->health_box = entry->light_bulb = entry->hourglass = -1;
    entry->path = strdup(filename);
    // The name cannot be null here, since _qb_load_level_file refuses files without one.
    entry->level_name = strdup(al_get_config_value(config, "Level Data", "name"));
    _qb_story_int(config, "index", &entry->story_index);
    _qb_story_int(config, "slot", &entry->slot);
    _qb_story_int_within(config, "base_range", -1, QB_MAX_MOVE_RANGE, &entry->base_range);
    // A delay of 40000000 is stored as 35791391, whose 60 ticks a second plus 150 come to
    // 2147483610, just below the int32 limit of 2147483647.
    _qb_story_int_within(config, "hazard_delay", 0, QB_MAX_HAZARD_DELAY, &entry->hazard_delay);
    _qb_story_int(config, "powerup_health", &entry->health_box);
    _qb_story_int(config, "powerup_guru", &entry->light_bulb);
    _qb_story_int(config, "powerup_sneaker", &entry->hourglass);
    _qb_story_int_within(config, "laser_chances", 0, QB_HAZARD_CHART_SIZE, &entry->laser_chances);
    _qb_story_int_within(config, "bomb_chances", 0, QB_HAZARD_CHART_SIZE, &entry->bomb_chances);
    _qb_story_int_within(config, "spike_chances", 0, QB_HAZARD_CHART_SIZE, &entry->spike_chances);
    const char *life = al_get_config_value(config, "Story Data", "life_decrease");
    // The number is finite by now, because the load step refuses "inf" and "nan"; std::clamp would
    // let a NaN through.
    if(life)
        entry->life_decrease = std::clamp(_qb_read_float(life), -QB_MAX_LIFE, QB_MAX_LIFE);
    // The chain stops at the first failed allocation, and the caller then frees whatever had been
    // copied. Keys that are absent count as success.
    return entry->path && entry->level_name && _qb_story_text(config, "name", &entry->story_name) &&
           _qb_story_text(config, "unlock_name", &entry->unlock_name) &&
           _qb_story_text(config, "character", &entry->character_name) &&
           _qb_story_file(config, "intro_fn", filename, &entry->intro_script) &&
           _qb_story_file(config, "ending_fn", filename, &entry->ending_script) &&
           _qb_story_file(config, "pause_fn", filename, &entry->pause_script) &&
           _qb_story_file(config, "continue_fn", filename, &entry->continue_script) &&
           _qb_story_file(config, "quit_fn", filename, &entry->quit_script) &&
           _qb_story_file(config, "game_over_fn", filename, &entry->game_over_script);
}

int count_level_file(const char *filename, bool is_directory, void *data)
{
    // Counting stays silent about damaged levels; add_level_file applies the same filter with
    // reporting on, so counting and then cataloguing names a damaged file once.
    ALLEGRO_CONFIG *config = _qb_load_level_file(filename, is_directory, false);
    if(config)
    {
        (*static_cast<int *>(data))++;
        al_destroy_config(config);
    }
    return 0;
}

/* Appends the level file's entry; once the list is full, further files are left out. */
int add_level_file(const char *filename, bool is_directory, void *data)
{
    QB_LEVEL_LIST *list = static_cast<QB_LEVEL_LIST *>(data);
    // Checked before the file is opened, so a full list costs no parsing and entries[count] below
    // is within the array.
    if(list->count >= list->capacity)
        return 0;
    ALLEGRO_CONFIG *config = _qb_load_level_file(filename, is_directory, true);
    if(!config)
        return 0;
    // The entry is built in place, but count grows only after it is complete. A failed entry is
    // therefore never visible, and its slot is reused.
    QB_LEVEL_ENTRY *entry = &list->entries[list->count];
    if(_qb_read_level_entry(entry, config, filename))
        list->count++;
    else
        _qb_free_level_entry(entry);
    al_destroy_config(config);
    return 0;
}

// Uses the same directory and the same filter as qb_catalog_installed_levels, so the result serves
// as the capacity for qb_create_level_list.
int qb_count_installed_levels(void)
{
    int count = 0;
    r7f_scan_files(QB_LEVELS_PATH, count_level_file, true, &count);
    return count;
}

/* ---- the list ----------------------------------------------------------- */

QB_LEVEL_LIST *qb_create_level_list(int n)
{
    if(n < 0)
        return nullptr;
    QB_LEVEL_LIST *list = static_cast<QB_LEVEL_LIST *>(calloc(1, sizeof(QB_LEVEL_LIST)));
    if(!list)
        return nullptr;
    // calloc may return null for zero elements, which would look like a failed allocation. One
    // spare element avoids that, while capacity stays 0 and keeps the list empty.
    size_t room = n > 0 ? static_cast<size_t>(n) : 1;
    list->entries = static_cast<QB_LEVEL_ENTRY *>(calloc(room, sizeof(QB_LEVEL_ENTRY)));
    list->stories = static_cast<QB_STORY_MODE *>(calloc(QB_MAX_STORY_MODES, sizeof(QB_STORY_MODE)));
    list->story_unlocked = static_cast<uint8_t *>(calloc(QB_MAX_STORY_MODES, sizeof(uint8_t)));
    list->unlocked_levels = static_cast<int32_t *>(calloc(room, sizeof(int32_t)));
    list->capacity = n;
    list->story_capacity = QB_MAX_STORY_MODES;
    // All four allocations are tested together; the list itself came zeroed, so the destroy call
    // copes with the ones that failed.
    if(!list->entries || !list->stories || !list->story_unlocked || !list->unlocked_levels)
    {
        qb_destroy_level_list(list);
        return nullptr;
    }
    return list;
}

// Accepts null and a partly built list. Story records are dropped without freeing their texts,
// which belong to the entries or are literals, so no story pointer may be used afterwards.
void qb_destroy_level_list(QB_LEVEL_LIST *list)
{
    if(!list)
        return;
    free(list->unlocked_levels);
    free(list->story_unlocked);
    free(list->stories);
    if(list->entries)
    {
        // The texts go first, since their pointers live in the array freed below.
        for(int i = 0; i < list->count; i++)
            _qb_free_level_entry(&list->entries[i]);
    }
    free(list->entries);
    free(list);
}

/* ---- sorting ------------------------------------------------------------ */

static bool _qb_free_level(const QB_LEVEL_ENTRY *entry)
{
    return entry->slot > QB_LEVEL_LAST_STORY_SLOT;
}

static bool _qb_story_level(const QB_LEVEL_ENTRY *entry)
{
    // A level with a story slot but an index outside the stories array is neither a free level nor
    // a story level, and the index test protects the array accesses made after this check.
    return !_qb_free_level(entry) && entry->story_index >= 0 && entry->story_index < QB_MAX_STORY_MODES;
}

static int _qb_compare_ints(int32_t a, int32_t b)
{
    // Comparing instead of subtracting avoids signed overflow for numbers far apart, such as
    // INT32_MIN and 1, which a level file can supply.
    return a < b ? -1 : (a > b ? 1 : 0);
}

/* Story levels before free ones, so that a free level that names a story never
   lands among the story levels; then by story index and slot. */
int story_mode_slot_compare(const void *a, const void *b)
{
    const QB_LEVEL_ENTRY *first = static_cast<const QB_LEVEL_ENTRY *>(a);
    const QB_LEVEL_ENTRY *second = static_cast<const QB_LEVEL_ENTRY *>(b);
    // The flags compare as 0 and 1, so free levels end up as one block at the tail, which
    // qb_catalog_installed_levels relies on.
    int order = _qb_compare_ints(_qb_free_level(first), _qb_free_level(second));
    if(!order)
        order = _qb_compare_ints(first->story_index, second->story_index);
    return order ? order : _qb_compare_ints(first->slot, second->slot);
}

int story_mode_name_compare(const void *a, const void *b)
{
    return strcasecmp(static_cast<const QB_LEVEL_ENTRY *>(a)->level_name,
                      static_cast<const QB_LEVEL_ENTRY *>(b)->level_name);
}

// The elements are indexes into the entries of _qb_work_level_list, not entries themselves, so
// that pointer must be set before sorting.
int _unlocked_story_mode_name_compare(const void *a, const void *b)
{
    const QB_LEVEL_ENTRY *entries = _qb_work_level_list->entries;
    return strcasecmp(entries[*static_cast<const int32_t *>(a)].level_name,
                      entries[*static_cast<const int32_t *>(b)].level_name);
}

/* Sorts with a comparator of the qsort kind; equal entries keep their scan order, so
   the order never depends on the sort. */
template <typename T> static void _qb_sort(T *first, T *last, int (*compare)(const void *, const void *))
{
    // A negative result alone means "before"; equal elements must yield false, as std::stable_sort
    // requires.
    std::stable_sort(first, last, [compare](const T &a, const T &b) { return compare(&a, &b) < 0; });
}

/* ---- cataloguing -------------------------------------------------------- */

static void _qb_set_story_defaults(QB_LEVEL_LIST *list)
{
    // Each possible story gets a record, not only the story_count ones, because levels address
    // records by story index and the indexes may have gaps.
    for(int i = 0; i < QB_MAX_STORY_MODES; i++)
    {
        QB_STORY_MODE *story = &list->stories[i];
        memset(story, 0, sizeof(*story));
        story->character = QB_DEFAULT_CHARACTER;
        // The entry count is one past the last valid index and stands for "no first level".
        story->first_level = list->count;
        story->intro_script = QB_DEFAULT_INTRO_SCRIPT;
        story->ending_script = QB_DEFAULT_ENDING_SCRIPT;
        story->pause_script = QB_DEFAULT_PAUSE_SCRIPT;
        story->continue_script = QB_DEFAULT_CONTINUE_SCRIPT;
        story->quit_script = QB_DEFAULT_QUIT_SCRIPT;
    }
}

// Only the pointer is taken. The entry keeps ownership, so entries must outlive the story records.
static void _qb_take_text(const char **story_text, const char *entry_text)
{
    if(entry_text)
        *story_text = entry_text;
}

static void _qb_take_number(int32_t *story_number, int32_t entry_number)
{
    // Zero counts as given and replaces an earlier number; only negative numbers are skipped.
    if(entry_number >= 0)
        *story_number = entry_number;
}

/* Every text and every given number of a story's levels goes into its record; later
   levels win. */
static void _qb_copy_story_data(QB_LEVEL_LIST *list)
{
    for(int i = 0; i < list->count; i++)
    {
        const QB_LEVEL_ENTRY *entry = &list->entries[i];
        // Only the index is tested, not the slot, so a free level that names a story contributes
        // as well. Free levels sort last, so what they give overrides the story's own levels.
        if(entry->story_index < 0 || entry->story_index >= QB_MAX_STORY_MODES)
            continue;
        QB_STORY_MODE *story = &list->stories[entry->story_index];
        _qb_take_text(&story->name, entry->story_name);
        _qb_take_text(&story->unlock_name, entry->unlock_name);
        _qb_take_text(&story->character, entry->character_name);
        _qb_take_text(&story->intro_script, entry->intro_script);
        _qb_take_text(&story->ending_script, entry->ending_script);
        _qb_take_text(&story->pause_script, entry->pause_script);
        _qb_take_text(&story->continue_script, entry->continue_script);
        _qb_take_text(&story->quit_script, entry->quit_script);
        _qb_take_text(&story->game_over_script, entry->game_over_script);
        _qb_take_number(&story->base_range, entry->base_range);
        _qb_take_number(&story->health_box, entry->health_box);
        _qb_take_number(&story->light_bulb, entry->light_bulb);
        _qb_take_number(&story->hourglass, entry->hourglass);
    }
}

/* The number of stories: one for each run of story levels of the same story. */
static int _qb_count_stories(const QB_LEVEL_LIST *list)
{
    // Equal stories must be adjacent, which the sort by story index ensures: indexes 0, 0, 2, 2
    // make two runs and count as 2.
    int count = 0;
    int32_t previous = -1;
    for(int i = 0; i < list->count; i++)
    {
        const QB_LEVEL_ENTRY *entry = &list->entries[i];
        if(!_qb_story_level(entry))
            continue;
        if(count == 0 || entry->story_index != previous)
            count++;
        previous = entry->story_index;
    }
    return count;
}

/* Each story's first level (its slot 0) and last level, from its story levels. */
static void _qb_find_story_levels(QB_LEVEL_LIST *list)
{
    for(int i = 0; i < QB_MAX_STORY_MODES; i++)
    {
        // Both values are placeholders that make last_level minus first_level negative or zero for
        // a story without levels; _qb_level_unlocked compares that difference as unsigned.
        list->stories[i].first_level = list->count;
        list->stories[i].last_level = 0;
    }
    for(int j = 0; j < list->count; j++)
    {
        const QB_LEVEL_ENTRY *entry = &list->entries[j];
        if(!_qb_story_level(entry))
            continue;
        QB_STORY_MODE *story = &list->stories[entry->story_index];
        // The walk is ascending, so the last assignment wins. With story 0 at entries 0 to 2 and
        // story 1 at entries 3 and 4, story 1 gets last level 4 and, if entry 3 has slot 0, first
        // level 3.
        story->last_level = j;
        if(entry->slot == 0)
            story->first_level = j;
    }
}

// Expects a newly created list, since the scan appends to what is there. The result is 1 even when
// no level was found.
int qb_catalog_installed_levels(QB_LEVEL_LIST *list)
{
    r7f_scan_files(QB_LEVELS_PATH, add_level_file, true, list);
    QB_LEVEL_ENTRY *begin = list->entries, *end = list->entries + list->count;
    _qb_sort(begin, end, story_mode_slot_compare);
    // The first sort has moved the free levels to the end, so the first one found starts a block
    // that can be put in name order without touching the story levels.
    QB_LEVEL_ENTRY *free_levels = std::find_if(begin, end, [](const QB_LEVEL_ENTRY &e) { return _qb_free_level(&e); });
    _qb_sort(free_levels, end, story_mode_name_compare);
    list->story_count = _qb_count_stories(list);
    // Defaults must be set before the levels' data is copied over them, as this step clears each
    // record.
    _qb_set_story_defaults(list);
    _qb_copy_story_data(list);
    _qb_find_story_levels(list);
    return 1;
}

/* ---- unlocking ---------------------------------------------------------- */

static uint32_t _qb_story_progress(const QB_PROFILE *profile, int story)
{
    // The division rounds down, so an unfinished step opens nothing. Without a profile the
    // progress is 0. The story index must already be checked by the caller.
    return profile ? profile->story_progress[story] / QB_STORY_PROGRESS_STEP : 0;
}

/* The first story of that name, or -1. */
static int _qb_find_story(const QB_LEVEL_LIST *list, const char *name)
{
    for(int k = 0; k < QB_MAX_STORY_MODES; k++)
    {
        // Records without a name are skipped. The match is case-sensitive, unlike the name
        // sorting.
        if(list->stories[k].name && strcmp(list->stories[k].name, name) == 0)
            return k;
    }
    return -1;
}

// A free level is open to everyone. A story level needs progress in its own story equal to its
// distance from the first level, and, if it names another story to unlock it, enough progress
// there too.
bool _qb_level_unlocked(const QB_LEVEL_LIST *list, int level, const QB_PROFILE *profile)
{
    if(!list || level < 0 || level >= list->count)
        return false;
    const QB_LEVEL_ENTRY *entry = &list->entries[level];
    if(static_cast<uint32_t>(entry->slot) > QB_LEVEL_LAST_STORY_SLOT)
        return true;
    // The cast turns a negative index into a huge number, so one comparison rejects both ends of
    // the range.
    if(static_cast<uint32_t>(entry->story_index) >= QB_MAX_STORY_MODES)
        return false;
    if(entry->unlock_name)
    {
        int k = _qb_find_story(list, entry->unlock_name);
        // An unlock name that matches no story keeps the level locked.
        if(k < 0)
            return false;
        const QB_STORY_MODE *needed = &list->stories[k];
        // The progress asked for is the one that opens the needed story's last level: with levels
        // 3 to 6 it is 3. If that story has no first level, the negative difference becomes a huge
        // unsigned number and the level stays locked.
        if(_qb_story_progress(profile, k) < static_cast<uint32_t>(needed->last_level - needed->first_level))
            return false;
    }
    const QB_STORY_MODE *story = &list->stories[entry->story_index];
    // With the first level at 3, level 5 needs a progress of 2 and level 3 needs none. A level
    // placed before the first one gives a negative difference, which the cast makes too large to
    // reach.
    return _qb_story_progress(profile, entry->story_index) >= static_cast<uint32_t>(level - story->first_level);
}

static bool _qb_unlock_flag(const QB_PROFILE *profile)
{
    return profile && (profile->flags & QB_PROFILE_FLAG_UNLOCKED);
}

// Rebuilds both results from scratch, so it can be called again after each change of the profile.
// A null profile leaves the free levels and those that need no progress.
void qb_update_unlocked_level_list(QB_LEVEL_LIST *list, const QB_PROFILE *profile)
{
    if(!list)
        return;
    bool everything = _qb_unlock_flag(profile);
    int stories = std::min(list->story_count, static_cast<int32_t>(QB_MAX_STORY_MODES));
    // Clears the whole array, including flags beyond the current story count; its elements are
    // single bytes, so the element count is also the byte count.
    memset(list->story_unlocked, 0, QB_MAX_STORY_MODES);
    for(int k = 0; k < stories; k++)
    {
        int first = list->stories[k].first_level;
        /* a story without a first level cannot be started, even with everything unlocked */
        bool startable = first >= 0 && first < list->count;
        list->story_unlocked[k] = startable && (everything || _qb_level_unlocked(list, first, profile));
    }
    list->unlocked_count = 0;
    for(int i = 0; i < list->count; i++)
    {
        // At most one index is stored per entry, so the array, allocated with the list's capacity,
        // cannot overflow.
        if(everything || _qb_level_unlocked(list, i, profile))
            list->unlocked_levels[list->unlocked_count++] = i;
    }
    _qb_work_level_list = list;
    // Only the indexes are reordered. The entries stay where they are, since first_level,
    // last_level and the unlock rule depend on their positions.
    _qb_sort(list->unlocked_levels, list->unlocked_levels + list->unlocked_count, _unlocked_story_mode_name_compare);
    _qb_work_level_list = nullptr;
}

// The entry still belongs to the list and is valid until the list is destroyed. The index is a
// position in the catalogue, such as the values held in unlocked_levels, not a position within
// unlocked_levels.
const QB_LEVEL_ENTRY *qb_get_level_entry(const QB_LEVEL_LIST *list, int index)
{
    if(!list || !list->entries || index < 0 || index >= list->count)
        return nullptr;
    return &list->entries[index];
}
