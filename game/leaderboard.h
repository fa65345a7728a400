/* leaderboard: the leaderboard upload and download run on the object loader's worker. */
#ifndef QB_LEADERBOARD_H
#define QB_LEADERBOARD_H

#define QB_LEADERBOARD_HIGH_SCORE 0
#define QB_LEADERBOARD_BEST_WORD  1

struct QB_INSTANCE;

/* destroys the instance's leaderboard */
void qb_free_leaderboard_data(QB_INSTANCE *instance);
/* asks for a leaderboard run; true once the run downloads scores (not yet: false) */
bool qb_download_scores(QB_INSTANCE *instance);

#endif
