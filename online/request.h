/* request: query arguments with their percent-encoding, the request URL, the
   installed URL runner and the optional reply log. Requests block the calling
   thread and share one reply file, so only one may run at a time. */
#ifndef R7NET_REQUEST_H
#define R7NET_REQUEST_H

#include <cstdint>

#include "online/reply.h"

#define R7NET_MAX_ARGUMENTS 256
#define R7NET_PATH_SIZE     1024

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
const char *r7net_get_curl_command(void);

bool r7net_open_log_file(const char *path);
void r7net_close_log_file(void);
void r7met_close_log_file(void);

R7NET_ARGUMENTS *r7net_create_arguments(void);
void r7net_destroy_arguments(R7NET_ARGUMENTS *arguments);
char *r7net_escape(const char *text);
bool r7net_add_argument(R7NET_ARGUMENTS *arguments, const char *name, const char *value);

/* True for an http:// or https:// address, the only kind a request is sent to. */
bool r7net_url_allowed(const char *url);
char *r7net_get_raw_data(const char *url, const R7NET_ARGUMENTS *arguments);
R7NET_DATA *r7net_get_data(const char *url, const R7NET_ARGUMENTS *arguments);

int r7net_strcpy(char *destination, const char *source, int size);

#endif
