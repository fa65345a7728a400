/* runner: the default URL runner. It starts curl with an argument vector (no
   shell), hands it the address on standard input so that no secret in the query
   shows on a command line, bounds the whole exchange in time and reads the reply
   file from a private directory of this process. */
#ifndef R7NET_RUNNER_H
#define R7NET_RUNNER_H

#define R7NET_CONNECT_TIMEOUT 10
#define R7NET_TIME_LIMIT      30
#define R7NET_KILL_GRACE      5

char *_r7net_default_url_runner(const char *url);
/* The whole file as text, after which it is deleted; null when missing or over the size limit. */
char *r7net_load_file(const char *path);

/* Makes the private reply directory inside dir ("" is the working directory). */
bool _r7net_make_reply_dir(const char *dir);
void _r7net_remove_reply_dir(void);
/* Removes the private directories in dir that processes now gone left behind. */
void _r7net_remove_stale_reply_dirs(const char *dir);
const char *_r7net_get_reply_dir(void);
/* Test seam: curl's overall limit and the grace before the child is killed, in seconds. */
void _r7net_set_time_limits(int time_limit, int kill_grace);

#endif
