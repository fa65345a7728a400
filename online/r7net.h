/* r7net: the online client; requests, replies, the curl runner and leaderboards. */
#ifndef R7NET_H
#define R7NET_H

#include "online/request.h"
#include "online/reply.h"
#include "online/runner.h"
#include "online/leaderboard.h"

#endif
