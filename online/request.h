/* request: query arguments with their percent-encoding, the request URL, the
   installed URL runner and the optional reply log. Requests block the calling
   thread and share one reply file, so only one may run at a time. */
#ifndef R7NET_REQUEST_H
#define R7NET_REQUEST_H

#include <cstdint>

#include "online/reply.h"

#define R7NET_MAX_ARGUMENTS 256
#define R7NET_PATH_SIZE     4096 /* PATH_MAX */

/* Turns a URL into the reply text (caller frees) or null when there is no reply. */
typedef char *(*R7NET_URL_RUNNER)(const char *url);

typedef struct
{
    char *name[R7NET_MAX_ARGUMENTS];
    char *value[R7NET_MAX_ARGUMENTS];
    int32_t count;
} R7NET_ARGUMENTS;

extern char r7net_temp_dir[R7NET_PATH_SIZE];
extern char r7net_server_message[1024];

/* Installs the runner (null: the default) and, when given, the temporary directory. */
bool r7net_setup(R7NET_URL_RUNNER runner, const char *temp_dir);
/* the program run for requests (found on PATH) */
const char *r7net_get_curl_command(void);

/* starts writing every reply (user keys masked) to a new log file; false when it cannot be opened */
bool r7net_open_log_file(const char *path);
/* closes the reply log, if one is open */
void r7net_close_log_file(void);
/* the same as r7net_close_log_file (an older name kept for callers) */
void r7met_close_log_file(void);

/* an empty argument list (null when memory runs out) */
R7NET_ARGUMENTS *r7net_create_arguments(void);
/* frees an argument list with its names and values */
void r7net_destroy_arguments(R7NET_ARGUMENTS *arguments);
/* a percent-encoded copy of text (caller frees); null for empty text */
char *r7net_escape(const char *text);
/* appends a name and its percent-encoded value; false when the list is full */
bool r7net_add_argument(R7NET_ARGUMENTS *arguments, const char *name, const char *value);

/* True for an http:// or https:// address, the only kind a request is sent to. */
bool r7net_url_allowed(const char *url);
/* runs one request with the arguments as its query; the reply text (caller frees) or null */
char *r7net_get_raw_data(const char *url, const R7NET_ARGUMENTS *arguments);
/* runs one request and parses its reply; null when there is none */
R7NET_DATA *r7net_get_data(const char *url, const R7NET_ARGUMENTS *arguments);

/* copies source cut to size - 1 characters and terminates; its length + 1 when it fit, size - 1 when cut */
int r7net_strcpy(char *destination, const char *source, int size);

#endif
