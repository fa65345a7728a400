/* character: the figures the player moves over the board, found under
   "data/characters" at start-up (stand-in until characters are complete: loading,
   atlas placement and look-up by name). */
#ifndef QB_CHARACTER_H
#define QB_CHARACTER_H

#define QB_CHARACTER_ANIMATIONS 9

struct R7F_ANIMATION;
struct R7F_ATLAS;
struct QB_INSTANCE;

typedef struct QB_CHARACTER
{
    R7F_ANIMATION *animation[QB_CHARACTER_ANIMATIONS]; /* normal, happy, sad, hurt, up, down, left, right, shadow */
    char *name;
} QB_CHARACTER;

bool qb_load_characters(QB_INSTANCE *instance);
QB_CHARACTER *qb_load_character(const char *filename, float scale);
void qb_destroy_character(QB_CHARACTER *character);
int qb_add_character_to_atlas(QB_CHARACTER *character, R7F_ATLAS *atlas);
int qb_get_character_by_name(const char *name, QB_INSTANCE *instance);

#endif
