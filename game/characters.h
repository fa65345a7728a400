/* characters: the figures the player moves over the board. Each is an .ini file
   under "data/characters" with section "Character": a "name" and nine animation
   files (standing, happy, sad, hurt, the four direction poses and a shadow), named
   relative to the .ini. At most 16 are kept, in the order of a sorted directory
   walk; a character missing any animation is not kept. */
#ifndef QB_CHARACTERS_H
#define QB_CHARACTERS_H

#include <allegro5/allegro.h>

#define QB_CHARACTER_NORMAL     0
#define QB_CHARACTER_HAPPY      1
#define QB_CHARACTER_SAD        2
#define QB_CHARACTER_HURT       3
#define QB_CHARACTER_UP         4
#define QB_CHARACTER_DOWN       5
#define QB_CHARACTER_LEFT       6
#define QB_CHARACTER_RIGHT      7
#define QB_CHARACTER_SHADOW     8
#define QB_CHARACTER_ANIMATIONS 9

#define QB_CHARACTER_SECTION "Character"
#define QB_CHARACTERS_PATH   "data/characters"

struct R7F_ANIMATION;
struct R7F_ATLAS;
struct QB_INSTANCE;

typedef struct QB_CHARACTER
{
    R7F_ANIMATION *animation[QB_CHARACTER_ANIMATIONS];
    char *name;
} QB_CHARACTER;

/* loads every character under "data/characters"; false when it cannot be scanned */
bool qb_load_characters(QB_INSTANCE *instance);
/* directory-walk procedure: keeps a character .ini in the instance's next slot */
int _add_character_file(const char *filename, bool is_directory, void *data);

QB_CHARACTER *qb_load_character(const char *filename, float scale);
bool _load_character_animation(QB_CHARACTER *character, int slot, const ALLEGRO_CONFIG *config, float scale,
                               const char *key, const char *path);
void qb_destroy_character(QB_CHARACTER *character);

/* 1 when every animation of the character went onto the atlas */
int qb_add_character_to_atlas(QB_CHARACTER *character, R7F_ATLAS *atlas);
/* index of the first character with exactly this name, or -1 */
int qb_get_character_by_name(const char *name, QB_INSTANCE *instance);

#endif
