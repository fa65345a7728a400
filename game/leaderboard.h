/* leaderboard: the online leaderboards. One run on the leaderboard loader's worker
   obtains an account key when the game has none, uploads the profile's pending high
   scores and best words, tells the service the player's name and downloads one
   board; the main thread copies everything the run needs before it starts and
   applies what it achieved once it has been fetched, so the worker never touches
   the profile, the configurations or the instance while the game goes on. */
#ifndef QB_LEADERBOARD_H
#define QB_LEADERBOARD_H

#define QB_LEADERBOARD_HIGH_SCORE 0
#define QB_LEADERBOARD_BEST_WORD  1
#define QB_LEADERBOARD_ROWS       10
#define QB_LEADERBOARD_NAME_SIZE  256

struct QB_INSTANCE;

/* scrambles a score for the service: increasing and exactly reversible on game scores */
int qb_obfuscate_score(int score);
/* restores a scrambled score; values no scramble gives pass through unchanged */
int qb_unobfuscate_score(int score);
/* asks the next logic tick to start a leaderboard run; true */
bool qb_download_scores(QB_INSTANCE *instance);
/* destroys the instance's leaderboard */
void qb_free_leaderboard_data(QB_INSTANCE *instance);
/* takes the finished run's board as the leaderboard when one is ready */
void qb_update_leaderboard(QB_INSTANCE *instance);
/* starts a run on the loader's worker; the placeholder board shown while it loads */
struct R7NET_LEADERBOARD *qb_start_leaderboard_run(QB_INSTANCE *instance);
/* hands over the finished run's board (or none) and applies what the run achieved */
struct R7NET_LEADERBOARD *qb_fetch_leaderboard(QB_INSTANCE *instance);
/* writes a key the service issued since the last call to the user data and saves it */
void qb_store_leaderboard_user_key(QB_INSTANCE *instance);
/* ends a running run at once (its requests are cut short), keeping what it achieved */
void qb_stop_leaderboard(QB_INSTANCE *instance);

#endif
