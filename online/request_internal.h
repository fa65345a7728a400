/* request_internal: the request module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7NET_REQUEST_INTERNAL_H
#define R7NET_REQUEST_INTERNAL_H

#include "online/request.h"

extern R7NET_URL_RUNNER _r7net_url_runner;

#endif
