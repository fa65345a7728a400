/* profile: the player's lasting record (name, statistics, word history, story
   progress, high scores and best words per game mode, tutorial and unlock flags),
   its file "profile.dat" and the import of an older multi-profile file. */
#ifndef QB_PROFILE_H
#define QB_PROFILE_H

#include "r7f/core.h"

#include <allegro5/allegro.h>
#include <cstddef>
#include <cstdint>

#define QB_PROFILE_NAME_SIZE   256
#define QB_PROFILE_SLOTS       64
#define QB_PROFILE_STORIES     16
#define QB_PROFILE_HISTORY_STEP 1000
#define QB_PROFILE_VERSION     1
#define QB_STORY_PROGRESS_STEP 150

#define QB_PROFILE_FLAG_TUTORIAL_BASIC  0x01
#define QB_PROFILE_FLAG_TUTORIAL_STORY  0x02
#define QB_PROFILE_FLAG_TUTORIAL_CASUAL 0x04
#define QB_PROFILE_FLAG_TUTORIAL_PUZZLE 0x08
#define QB_PROFILE_FLAG_TUTORIAL_GURU   0x10
#define QB_PROFILE_FLAG_UNLOCKED        0x20
#define QB_PROFILE_FLAG_NO_TUTORIALS    0x40

/* header 16, name 256, history count 4, counters 16, progress 64, games 4,
   two tables of 64 records of 9 bytes, flags 4; then 4 bytes per history entry */
#define QB_PROFILE_FILE_BASE_SIZE 1516
#define QB_LEGACY_RECORD_BASE_SIZE 804

typedef struct QB_PROFILE
{
    char name[QB_PROFILE_NAME_SIZE];
    uint32_t *history;
    uint32_t history_capacity;
    uint32_t history_count;
    uint32_t play_ticks;
    uint32_t moves;
    uint32_t undos;
    uint32_t invalid_words;
    uint32_t story_progress[QB_PROFILE_STORIES];
    int32_t games_played;
    int32_t high_score[QB_PROFILE_SLOTS];
    int32_t high_score_extra[QB_PROFILE_SLOTS];
    uint8_t high_score_pending[QB_PROFILE_SLOTS];
    int32_t best_word[QB_PROFILE_SLOTS];
    int32_t best_word_extra[QB_PROFILE_SLOTS];
    uint8_t best_word_pending[QB_PROFILE_SLOTS];
    uint32_t flags;
} QB_PROFILE;

/* the profiles of a legacy file: count records and an all-zero terminator */
typedef struct QB_LEGACY_PROFILES
{
    int32_t count;
    QB_PROFILE *profile;
} QB_LEGACY_PROFILES;

QB_PROFILE *qb_create_profile(void);
void qb_destroy_profile(QB_PROFILE *profile);

/* what became of a profile file that was read */
typedef enum
{
    QB_PROFILE_LOADED,      /* read as it stands */
    QB_PROFILE_MISSING,     /* there is no file: none is returned */
    QB_PROFILE_UNREADABLE,  /* it exists and could not be read: none; the file must be left as it is */
    QB_PROFILE_REFUSED,     /* read and refused: a fresh profile; the file was set aside as kept */
    QB_PROFILE_REFUSED_HELD /* read and refused and it could not be set aside: a fresh profile; left as it is */
} QB_PROFILE_RESULT;

#define QB_PROFILE_PATH_SIZE (R7F_PATH_SIZE + 16) /* a profile path and its ".bad.N" */

typedef struct
{
    QB_PROFILE_RESULT result;
    int error;                       /* why it could not be read or set aside (r7f_file_error_text) */
    char kept[QB_PROFILE_PATH_SIZE]; /* the name a refused file was set aside under */
} QB_PROFILE_LOAD;

/* Loads a profile and says in load what became of the file. A refused file (damaged,
   foreign or of an unknown version) gives a fresh profile and is set aside beside the
   path as "<path>.bad" (or ".bad.N"); no file, and a file that cannot be read (left
   untouched), give none. */
QB_PROFILE *qb_read_profile(const char *path, QB_PROFILE_LOAD *load);
/* qb_read_profile without the account of the file */
QB_PROFILE *qb_load_profile(const char *path);
/* writes the file through a temporary file; false with errno set when it failed */
bool qb_save_profile(const QB_PROFILE *profile, const char *path);

bool qb_expand_profile(QB_PROFILE *profile, uint32_t n);
/* appends a dictionary index to the word history, growing it when it is full */
bool qb_add_profile_word(QB_PROFILE *profile, uint32_t index);

/* the profiles of a legacy file, or none; *error is then the reason the file could not
   be read (r7f_file_error_text), or 0 when it was read and is not such a file or damaged */
QB_LEGACY_PROFILES *qb_read_legacy_profiles(const char *path, int *error);
/* qb_read_legacy_profiles without the reason */
QB_LEGACY_PROFILES *qb_load_legacy_profiles(const char *path);
void qb_destroy_legacy_profiles(QB_LEGACY_PROFILES *legacy);
/* moves legacy record index (history included) into the profile, freeing its old history */
bool qb_take_legacy_profile(QB_LEGACY_PROFILES *legacy, int index, QB_PROFILE *profile);

#endif
