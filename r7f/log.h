/* log: the framework's one reporting path. Start-up failures, load failures and
   warnings of the framework and the game are reported through r7f_log, one line
   each. By default a line goes to standard output and is flushed at once; a callback
   set with r7f_set_log_callback receives the lines instead (tests capture them so). */
#ifndef R7F_LOG_H
#define R7F_LOG_H

#define R7F_LOG_INFO    0
#define R7F_LOG_WARNING 1
#define R7F_LOG_ERROR   2

/* longest line kept, with its terminator; longer lines are cut */
#define R7F_LOG_LINE_SIZE 1024

/* receives one formatted line (no newline) and the data given with the callback */
typedef void (*R7F_LOG_CALLBACK)(int level, const char *text, void *data);

/* reports one line, formatted printf-style; outside text goes as an argument */
void r7f_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* sends every later line to callback (none: back to standard output) */
void r7f_set_log_callback(R7F_LOG_CALLBACK callback, void *data);

#endif
