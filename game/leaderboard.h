/* leaderboard: the leaderboard upload and download run on the object loader's worker. */
#ifndef QB_LEADERBOARD_H
#define QB_LEADERBOARD_H

struct QB_INSTANCE;

void *_qb_leaderboard_download_proc(void *data);
void _qb_leaderboard_destroy_proc(void *object);
/* destroys the instance's leaderboard */
void qb_free_leaderboard_data(QB_INSTANCE *instance);

#endif
