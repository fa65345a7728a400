/* character: stand-in until characters are complete. */
#include "game/character.h"
#include "game/instance.h"
#include "game/level.h"
#include "r7f/r7f.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Builds characters from .ini files and keeps them in instance->character. The scan hands each
// file to _add_character_file, which picks out the character files and has qb_load_character read
// them. A character needs a name and all nine animations; if one is lacking, what was loaded is
// freed and nothing is stored. The atlas and name look-up functions work on characters loaded this
// way.
static const char *const _qb_character_key[QB_CHARACTER_ANIMATIONS] = {
    "state_normal", "state_happy", "state_sad",   "state_hurt", "state_up",
    "state_down",   "state_left",  "state_right", "shadow",
};

static const int _QB_CHARACTER_PADDING = 15;

static bool _load_character_animation(QB_CHARACTER *character, int slot, const ALLEGRO_CONFIG *config, float scale,
                                      const char *path)
{
    const char *value = al_get_config_value(config, "Character", _qb_character_key[slot]);
    if(!value)
        return false;
    char scaled[1024];
    char name[1024];
    // The scale picks a section of the animation file, rounded to one decimal: "a.ini" at scale
    // 1.5 becomes "a.ini#Size 1.5". The suffix is added before the name is resolved against the
    // character file's path.
    snprintf(scaled, sizeof(scaled), "%s#Size %1.1f", value, scale);
    if(!qb_resolve_data_file_name(path, scaled, name, sizeof(name)))
        return false;
    character->animation[slot] = r7f_load_animation(name, _QB_CHARACTER_PADDING, false);
    return character->animation[slot] != nullptr;
}

QB_CHARACTER *qb_load_character(const char *filename, float scale)
{
    ALLEGRO_CONFIG *config = al_load_config_file(filename);
    if(!config)
        return nullptr;
    // Zeroed memory matters here: after a partial load, qb_destroy_character finds null in the
    // slots that were not reached.
    QB_CHARACTER *character = static_cast<QB_CHARACTER *>(calloc(1, sizeof(QB_CHARACTER)));
    const char *name = al_get_config_value(config, "Character", "name");
    if(character && name)
        character->name = strdup(name);
    bool loaded = character && character->name;
    for(int i = 0; loaded && i < QB_CHARACTER_ANIMATIONS; i++)
        loaded = _load_character_animation(character, i, config, scale, filename);
    al_destroy_config(config);
    if(!loaded)
    {
        qb_destroy_character(character);
        return nullptr;
    }
    return character;
}

void qb_destroy_character(QB_CHARACTER *character)
{
    if(!character)
        return;
    free(character->name);
    for(R7F_ANIMATION *animation : character->animation)
        r7f_destroy_animation(animation);
    free(character);
}

static int _add_character_file(const char *filename, bool is_directory, void *data)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    const char *extension = r7f_get_path_extension(filename);
    if(is_directory || !extension || strcasecmp(extension, ".ini") != 0 || instance->character_count >= QB_MAX_CHARACTERS)
        return 0;
    // Opened only to see whether the file has a character name, as other .ini files may lie in the
    // same tree; qb_load_character reads it again. A file that fails to load is skipped and takes
    // no slot.
    ALLEGRO_CONFIG *config = al_load_config_file(filename);
    bool is_character = config && al_get_config_value(config, "Character", "name");
    if(config)
        al_destroy_config(config);
    if(!is_character)
        return 0;
    QB_CHARACTER *character = qb_load_character(filename, instance->resource_scale);
    if(character)
        instance->character[instance->character_count++] = character;
    return 0;
}

bool qb_load_characters(QB_INSTANCE *instance)
{
    return r7f_scan_files("data/characters", _add_character_file, true, instance);
}

int qb_add_character_to_atlas(QB_CHARACTER *character, R7F_ATLAS *atlas)
{
    if(!character)
        return 0;
    // A failure does not stop the loop, so the remaining animations are still placed, but the
    // result is 0.
    int all = 1;
    for(R7F_ANIMATION *animation : character->animation)
        if(animation && !r7f_add_animation_to_atlas(atlas, animation, 0))
            all = 0;
    return all;
}

int qb_get_character_by_name(const char *name, QB_INSTANCE *instance)
{
    // The match is case-sensitive and the first one wins; a null name skips the loop and gives -1.
    for(int i = 0; name && i < instance->character_count; i++)
        if(instance->character[i] && instance->character[i]->name && strcmp(instance->character[i]->name, name) == 0)
            return i;
    return -1;
}
