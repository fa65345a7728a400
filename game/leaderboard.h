/* leaderboard: the leaderboard upload and download run on the object loader's worker. */
#ifndef QB_LEADERBOARD_H
#define QB_LEADERBOARD_H

#define QB_LEADERBOARD_HIGH_SCORE 0
#define QB_LEADERBOARD_BEST_WORD  1

struct QB_INSTANCE;

void *_qb_leaderboard_download_proc(void *data);
void _qb_leaderboard_destroy_proc(void *object);
/* destroys the instance's leaderboard */
void qb_free_leaderboard_data(QB_INSTANCE *instance);
/* destroys the shown leaderboard unless a run is loading */
void _qb_unload_leaderboard(QB_INSTANCE *instance);
/* asks for a leaderboard run; true once the run downloads scores (not yet: false) */
bool qb_download_scores(QB_INSTANCE *instance);

#endif
