/* leaderboard_internal: the leaderboard module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_LEADERBOARD_INTERNAL_H
#define QB_LEADERBOARD_INTERNAL_H

#include "game/leaderboard.h"
#include "modules/profile.h"

#include <atomic>
#include <cstdint>

/* scores above this pass the scramble unchanged (no game comes near it) */
#define QB_OBFUSCATE_MAX ((INT32_MAX - QB_OBFUSCATE_OFFSET) / QB_OBFUSCATE_FACTOR)
#define QB_OBFUSCATE_FACTOR 29
#define QB_OBFUSCATE_OFFSET 1009

/* one score of the profile that a run is to send */
typedef struct QB_LEADERBOARD_UPLOAD
{
    bool pending;                          /* to be sent by the run */
    bool dropped;                          /* a best word outside the dictionary: cleared unsent */
    char board[QB_LEADERBOARD_NAME_SIZE];
    int32_t score;                         /* the profile's plain value (points for a best word) */
    int32_t extra;                         /* the high score's extra, or the best word's index */
    bool sent;                             /* the service took it */
} QB_LEADERBOARD_UPLOAD;

/* Everything one run reads, copied on the main thread before it starts, and what it
   achieved, applied on the main thread after it ended. */
typedef struct QB_LEADERBOARD_RUN
{
    char *key_url, *name_url, *upload_url, *download_url;
    char *key;                             /* the key the run holds */
    bool key_obtained;                     /* the service issued key during this run */
    char profile_name[QB_PROFILE_NAME_SIZE];
    char *stored_name;                     /* "Leaderboards"/"user_name" when the run began */
    bool name_accepted;                    /* the service took profile_name */
    bool uploads_allowed;                  /* the player lets scores and the name be sent */
    char mode_option[16];
    QB_LEADERBOARD_UPLOAD high_score[QB_PROFILE_SLOTS];
    QB_LEADERBOARD_UPLOAD best_word[QB_PROFILE_SLOTS];
    char download_board[QB_LEADERBOARD_NAME_SIZE]; /* "" when the shown slot has no board */
    std::atomic<bool> stop;                /* the program is ending: no further request */
} QB_LEADERBOARD_RUN;

/* writes the board name of a prefix and a profile slot; false (buffer untouched) for a
   slot without board */
bool _qb_get_mode_name(const QB_INSTANCE *instance, char *buffer, const char *prefix, int slot);
/* copies what a run needs from the instance, the profile and the configurations */
QB_LEADERBOARD_RUN *_qb_prepare_leaderboard_run(QB_INSTANCE *instance);
void _qb_destroy_leaderboard_run(QB_LEADERBOARD_RUN *run);
/* the run's steps, on the worker: key, uploads, name, download */
struct R7NET_LEADERBOARD *_qb_run_leaderboard(QB_LEADERBOARD_RUN *run);
/* applies what a finished run achieved to the instance, the profile and the user data */
void _qb_apply_leaderboard_run(QB_INSTANCE *instance, const QB_LEADERBOARD_RUN *run);
/* the run's key: its own, else a new one from the service (uploads allowed); none */
char *qb_get_leaderboard_user_key(QB_LEADERBOARD_RUN *run);
/* tells the service the profile name unless it already has it; true when it has it */
bool qb_update_leaderboard_username(QB_LEADERBOARD_RUN *run);

/* the loader's procedures: with none the placeholder board, with the instance one run */
void *_qb_leaderboard_download_proc(void *data);
void _qb_leaderboard_destroy_proc(void *object);

/* forgets a failed download, and destroys the shown leaderboard unless a run is loading */
void _qb_unload_leaderboard(QB_INSTANCE *instance);

#endif
