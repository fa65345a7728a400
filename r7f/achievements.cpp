/* achievements: the achievement list and its configuration storage. */
#include "r7f/achievements.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Guards the functions that take an index: a null list, a negative index or one at or past count
// is refused before entry is read. With count 3, the indexes 0, 1 and 2 pass.
static bool _r7f_valid_achievement(const R7F_ACHIEVEMENTS_LIST *list, int index)
{
    return list && index >= 0 && index < list->count;
}

// The copy belongs to the caller. Null comes back both for a null text and for no memory, so a
// caller that must tell them apart has to look at the text as well.
static char *_r7f_copy_text(const char *text)
{
    if(!text)
        return nullptr;
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(size));
    if(copy)
        memcpy(copy, text, size);
    return copy;
}

// Sets the pointers to null after freeing, so that a failed copy or a later destroy meets null and
// not a freed text.
static void _r7f_free_achievement_texts(R7F_ACHIEVEMENT_ENTRY *entry)
{
    free(entry->identifier);
    free(entry->name);
    free(entry->description);
    entry->identifier = nullptr;
    entry->name = nullptr;
    entry->description = nullptr;
}

R7F_ACHIEVEMENTS_LIST *r7f_create_achievements_list(int count)
{
    if(count < 0)
        return nullptr;
    R7F_ACHIEVEMENTS_LIST *list = static_cast<R7F_ACHIEVEMENTS_LIST *>(calloc(1, sizeof(R7F_ACHIEVEMENTS_LIST)));
    if(!list)
        return nullptr;
    // calloc may return null for zero elements, which would look like a lack of memory, so an
    // empty list still gets room for one entry. The zeroed texts are null, which free accepts.
    list->entry = static_cast<R7F_ACHIEVEMENT_ENTRY *>(calloc(count > 0 ? count : 1, sizeof(R7F_ACHIEVEMENT_ENTRY)));
    if(!list->entry)
    {
        free(list);
        return nullptr;
    }
    list->count = count;
    return list;
}

void r7f_destroy_achievements_list(R7F_ACHIEVEMENTS_LIST *list)
{
    if(!list)
        return;
    for(int i = 0; i < list->count; i++)
        _r7f_free_achievement_texts(&list->entry[i]);
    free(list->entry);
    free(list);
}

// The entry's old texts are freed before the new ones are copied, so the arguments must not point
// at the texts of that same entry.
bool r7f_set_achievement_details(R7F_ACHIEVEMENTS_LIST *list, int index, const char *identifier, const char *name,
                                 const char *description, int steps, bool hidden)
{
    if(!_r7f_valid_achievement(list, index) || !name || !description)
        return false;
    R7F_ACHIEVEMENT_ENTRY *entry = &list->entry[index];
    /* describing an entry again replaces its texts */
    _r7f_free_achievement_texts(entry);
    entry->identifier = _r7f_copy_text(identifier);
    entry->name = _r7f_copy_text(name);
    entry->description = _r7f_copy_text(description);
    // A null copy of the identifier is a failure only if there was an identifier to copy. On
    // failure steps and hidden keep their earlier values, and the texts that were copied stay with
    // the entry.
    if((identifier && !entry->identifier) || !entry->name || !entry->description)
        return false;
    entry->steps = steps;
    entry->hidden = hidden;
    return true;
}

// An equal step returns early, so repeating a value does not mark reported progress as waiting
// again. The step is stored as given, without a limit at steps.
void r7f_update_achievement_progress(R7F_ACHIEVEMENTS_LIST *list, int index, int step)
{
    if(!_r7f_valid_achievement(list, index) || list->entry[index].step == step)
        return;
    list->entry[index].step = step;
    list->entry[index].store_step = 1;
    list->dirty = true;
}

bool r7f_achievement_gotten(const R7F_ACHIEVEMENTS_LIST *list, int index)
{
    if(!_r7f_valid_achievement(list, index))
        return false;
    // An entry that needs 0 steps counts as gotten from the start, since 0 >= 0.
    return list->entry[index].step >= list->entry[index].steps;
}

// The list is const here: saving writes the marks out but clears neither store_step nor dirty.
void r7f_save_achievements_data(const R7F_ACHIEVEMENTS_LIST *list, ALLEGRO_CONFIG *config, const char *section)
{
    if(!list || !config || !section)
        return;
    char key[64];
    char value[32];
    for(int i = 0; i < list->count; i++)
    {
        snprintf(key, sizeof(key), "entry_%d_step", i);
        snprintf(value, sizeof(value), "%d", list->entry[i].step);
        al_set_config_value(config, section, key, value);
        snprintf(key, sizeof(key), "entry_%d_store_step", i);
        snprintf(value, sizeof(value), "%d", list->entry[i].store_step);
        al_set_config_value(config, section, key, value);
    }
}

void r7f_load_achievements_data(R7F_ACHIEVEMENTS_LIST *list, const ALLEGRO_CONFIG *config, const char *section)
{
    if(!list || !config || !section)
        return;
    char key[64];
    for(int i = 0; i < list->count; i++)
    {
        snprintf(key, sizeof(key), "entry_%d_step", i);
        const char *value = al_get_config_value(config, section, key);
        // atoi gives 0 for a value that does not begin with a number.
        if(value)
            list->entry[i].step = atoi(value);
        snprintf(key, sizeof(key), "entry_%d_store_step", i);
        value = al_get_config_value(config, section, key);
        if(value)
        {
            list->entry[i].store_step = atoi(value);
            // Progress that was still waiting when it was saved makes the list dirty again. Other
            // values leave dirty alone, so loading does not clear a mark set earlier.
            if(list->entry[i].store_step == 1 || list->entry[i].store_step == 2)
                list->dirty = true;
        }
    }
}
