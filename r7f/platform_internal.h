/* platform_internal: the platform module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_PLATFORM_INTERNAL_H
#define R7F_PLATFORM_INTERNAL_H

#include "r7f/platform.h"

/* starts the opener without waiting (the child is reaped in the background);
   its process id, or -1 when refused or not started */
pid_t _r7f_spawn_url_opener(const char *url);

/* the image of one place the window icon may be; none when there is no regular file */
ALLEGRO_BITMAP *_r7f_load_icon_image(const char *name);

/* Test seam: the first time the program reaches the moment that the environment
   variable R7F_TEST_HOLD names (the whole value, compared exactly), it writes
   "test hold: held at <moment>" to the debug log and waits there, asking arrived()
   every few milliseconds, until arrived() says the test's request has come or
   _r7f_test_hold_limit seconds have passed; then it writes "test hold: going on from
   <moment>" or "test hold: gave up at <moment>". Does nothing, without calling
   arrived(), at any other moment or without the variable. Main thread only; true
   when arrived() said so. */
bool _r7f_test_hold(const char *moment, bool (*arrived)(void));
/* the longest a test hold waits, in seconds */
extern double _r7f_test_hold_limit;

#endif
