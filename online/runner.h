/* runner: the default URL runner. It starts curl with an argument vector (no
   shell), hands it the address on standard input so that no secret in the query
   shows on a command line, bounds the whole exchange in time and reads the reply
   file from a private directory of this process. */
#ifndef R7NET_RUNNER_H
#define R7NET_RUNNER_H

#define R7NET_CONNECT_TIMEOUT 10
#define R7NET_TIME_LIMIT      30
#define R7NET_KILL_GRACE      5

/* While set, requests end at once without a reply and a running curl is killed
   (a program that is ending does not wait for a slow service). */
void r7net_abort_requests(bool abort);

/* The whole file as text, after which it is deleted; null when missing or over the size limit. */
char *r7net_load_file(const char *path);

#endif
