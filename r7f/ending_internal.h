/* ending_internal: the ending module's steps and state; included by the framework's
   own sources and by the tests. */
#ifndef R7F_ENDING_INTERNAL_H
#define R7F_ENDING_INTERNAL_H

#include "r7f/ending.h"

#include <csignal>

/* the close signal that came and was not taken yet, or 0 */
extern volatile sig_atomic_t _r7f_close_signal;

/* takes the signals a desktop sends as close requests (one ignored at the start stays
   ignored), answers X errors and a lost display, and forgets the last run's saves */
void _r7f_install_ending_handlers(void);
/* gives the close signals back what they did before the framework took them */
void _r7f_restore_close_signals(void);
/* the framework's end: the signals given back, and the next run's saves due again */
void _r7f_finish_ending(void);
/* true, once, when a close signal came since the last call */
bool _r7f_take_close_signal(void);
/* true when a close signal came and was not taken: a test hold's request */
bool _r7f_close_signal_arrived(void);
/* what a lost display does: saves everything once, says so and ends with status 1;
   a second thread that comes here waits for the first */
[[noreturn]] void _r7f_end_for_lost_display(void);

#endif
