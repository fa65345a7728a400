/* leaderboard: user keys and names, score upload and leaderboard download. */
#ifndef R7NET_LEADERBOARD_H
#define R7NET_LEADERBOARD_H

#include <cstdint>

#define R7NET_MAX_USER_KEY 255

typedef struct
{
    char *name;
    int32_t score;
    char *extra;
} R7NET_LEADERBOARD_ENTRY;

typedef struct R7NET_LEADERBOARD
{
    R7NET_LEADERBOARD_ENTRY **entry;
    int32_t entry_count;
    int32_t entries_filled;
} R7NET_LEADERBOARD;

/* a leaderboard of n empty entries */
R7NET_LEADERBOARD *r7net_create_leaderboard(int n);
/* frees a leaderboard with its entries */
void r7net_destroy_leaderboard(R7NET_LEADERBOARD *leaderboard);

/* asks the service for a new user key for the name (caller frees); null on failure */
char *r7net_get_new_leaderboard_user_key(const char *url, const char *user_name);
/* renames the user of a key at the service; false on failure */
bool r7net_update_leaderboard_user_name(const char *url, const char *user_key, const char *user_name);
/* downloads at most limit scores of a game's mode, ascending when asked; null on failure */
R7NET_LEADERBOARD *r7net_get_leaderboard(const char *url, const char *game, const char *version, const char *mode,
                                         const char *mode_option, int limit, bool ascend);
/* uploads one score with its extra text for the key's user; false on failure */
bool r7net_upload_score(const char *url, const char *game, const char *version, const char *mode,
                        const char *mode_option, const char *user_key, int score, const char *extra);

#endif
