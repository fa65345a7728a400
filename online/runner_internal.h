/* runner_internal: the runner module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7NET_RUNNER_INTERNAL_H
#define R7NET_RUNNER_INTERNAL_H

#include "online/runner.h"

char *_r7net_default_url_runner(const char *url);

/* Makes the private reply directory inside dir ("" is the working directory). */
bool _r7net_make_reply_dir(const char *dir);
void _r7net_remove_reply_dir(void);
/* Removes the private directories in dir that processes now gone left behind. */
void _r7net_remove_stale_reply_dirs(const char *dir);
const char *_r7net_get_reply_dir(void);
/* Test seam: curl's overall limit and the grace before the child is killed, in seconds. */
void _r7net_set_time_limits(int time_limit, int kill_grace);

#endif
