// STAND-IN: leaderboard synchronisation (no scores are downloaded)
/* leaderboard: stand-in until leaderboard synchronisation is complete. */
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/instance.h"
#include "online/leaderboard.h"

void *_qb_leaderboard_download_proc(void *)
{
    return nullptr;
}

void _qb_leaderboard_destroy_proc(void *object)
{
    r7net_destroy_leaderboard(static_cast<R7NET_LEADERBOARD *>(object));
}

void qb_free_leaderboard_data(QB_INSTANCE *instance)
{
    r7net_destroy_leaderboard(instance->leaderboard);
    instance->leaderboard = nullptr;
}

void _qb_unload_leaderboard(QB_INSTANCE *instance)
{
    qb_free_leaderboard_data(instance);
}

/* The request is raised so the screens that wait for a download see it come back
   empty; nothing is downloaded, so this never reports success. */
bool qb_download_scores(QB_INSTANCE *instance)
{
    instance->download_request = true;
    return false;
}
