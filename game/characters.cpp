/* characters: loading the character files, the atlas and lookup by name. */
#include "game/characters.h"
#include "game/instance.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/bitmap_internal.h"
#include "r7f/file.h"
#include "r7f/path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

/* the keys of the nine animations, in slot order */
static const char *const _qb_character_keys[QB_CHARACTER_ANIMATIONS] = {
    "state_normal", "state_happy", "state_sad",   "state_hurt", "state_up",
    "state_down",   "state_left",  "state_right", "shadow",
};

// The instance travels through the scan as the callback's data pointer, and _add_character_file
// casts it back.
bool qb_load_characters(QB_INSTANCE *instance)
{
    return r7f_scan_files(QB_CHARACTERS_PATH, _add_character_file, true, instance);
}

// On true the caller owns *config and has to destroy it. On false nothing is left to free: a
// config without a character name is destroyed here and the pointer set back to null.
static bool _qb_is_character_file(const char *filename, ALLEGRO_CONFIG **config)
{
    const char *extension = r7f_get_path_extension(filename);
    if(!extension || strcasecmp(extension, ".ini") != 0)
        return false;
    *config = r7f_load_config_file(filename);
    if(!*config)
        return false;
    if(al_get_config_value(*config, QB_CHARACTER_SECTION, "name"))
        return true;
    al_destroy_config(*config);
    *config = nullptr;
    return false;
}

int _add_character_file(const char *filename, bool is_directory, void *data)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    ALLEGRO_CONFIG *config = nullptr;
    if(is_directory || !instance || !_qb_is_character_file(filename, &config))
        return 0;
    // The config served only to recognise the file; qb_load_character opens it again for itself.
    al_destroy_config(config);
    if(instance->character_count < 0 || instance->character_count >= QB_MAX_CHARACTERS)
        return 0;
    QB_CHARACTER *character = qb_load_character(filename, instance->resource_scale);
    // The result is stored even when it is null, but the count rises only on success. The next
    // character then reuses the slot, and the entries added below character_count are loaded ones.
    instance->character[instance->character_count] = character;
    if(character)
        instance->character_count++;
    return 0;
}

QB_CHARACTER *qb_load_character(const char *filename, float scale)
{
    ALLEGRO_CONFIG *config = filename ? r7f_load_config_file(filename) : nullptr;
    if(!config)
        return nullptr;
    QB_CHARACTER *character = static_cast<QB_CHARACTER *>(calloc(1, sizeof(QB_CHARACTER)));
    const char *name = al_get_config_value(config, QB_CHARACTER_SECTION, "name");
    // The name is copied because the config's own string does not outlive al_destroy_config below.
    // A missing name or a failed copy clears loaded, so no animation is tried.
    bool loaded = character && name && (character->name = strdup(name)) != nullptr;
    for(int slot = 0; loaded && slot < QB_CHARACTER_ANIMATIONS; slot++)
        loaded = _load_character_animation(character, slot, config, scale, _qb_character_keys[slot], filename);
    al_destroy_config(config);
    if(loaded)
        return character;
    // Also reached when the allocation failed, which the null test in qb_destroy_character covers.
    // Otherwise it frees the name and the animations loaded before the failure.
    qb_destroy_character(character);
    return nullptr;
}

/* The animation named by the key, beside the .ini, at the resource scale's size
   section. Names that are absolute or climb out of the data tree are refused. */
bool _load_character_animation(QB_CHARACTER *character, int slot, const ALLEGRO_CONFIG *config, float scale,
                               const char *key, const char *path)
{
    if(!character || slot < 0 || slot >= QB_CHARACTER_ANIMATIONS || !config || !key || !path)
        return false;
    const char *value = al_get_config_value(config, QB_CHARACTER_SECTION, key);
    char file[R7F_SCAN_PATH_SIZE];
    // The path is resolved before the size suffix is added, so the check sees the bare file name.
    // On failure the slot stays null.
    if(!value || !_r7f_resolve_description_path(path, value, file, sizeof(file)))
        return false;
    // The 32 extra bytes leave room for the suffix: at scale 2 the file gets "#Size 2.0" appended.
    char name[R7F_SCAN_PATH_SIZE + 32];
    if(!r7f_format_path(name, sizeof(name), "a character animation", "%s#Size %1.1f", file, scale))
        return false;
    character->animation[slot] = r7f_load_animation(name, R7F_BITMAP_PAD_ALL, false);
    return character->animation[slot] != nullptr;
}

void qb_destroy_character(QB_CHARACTER *character)
{
    if(!character)
        return;
    free(character->name);
    // Runs over all nine slots, including those a failed load left null from calloc.
    for(int slot = 0; slot < QB_CHARACTER_ANIMATIONS; slot++)
        r7f_destroy_animation(character->animation[slot]);
    free(character);
}

int qb_add_character_to_atlas(QB_CHARACTER *character, R7F_ATLAS *atlas)
{
    if(!character || !atlas)
        return 0;
    // One failed animation turns the result to 0, yet the loop goes on to place the others. Empty
    // slots are passed over and do not count as failures.
    int result = 1;
    for(int slot = 0; slot < QB_CHARACTER_ANIMATIONS; slot++)
    {
        if(character->animation[slot] && !r7f_add_animation_to_atlas(atlas, character->animation[slot], 0))
            result = 0;
    }
    return result;
}

int qb_get_character_by_name(const char *name, QB_INSTANCE *instance)
{
    if(!name || !instance)
        return -1;
    // Bounded by the array size as well as the count, so a count that is too high cannot lead past
    // the array. The comparison is case-sensitive and returns the first match.
    for(int i = 0; i < instance->character_count && i < QB_MAX_CHARACTERS; i++)
    {
        const QB_CHARACTER *character = instance->character[i];
        if(character && character->name && strcmp(character->name, name) == 0)
            return i;
    }
    return -1;
}
