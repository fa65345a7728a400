/* log: formats a report line and hands it to the callback or standard output. */
#include "r7f/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

/* Lines may come from loader threads: one lock keeps them whole and the callback
   stable while it runs. */
static std::mutex r7f_log_lock;
static R7F_LOG_CALLBACK r7f_log_callback = nullptr;
static void *r7f_log_callback_data = nullptr;

void r7f_log(int level, const char *format, ...)
{
    char text[R7F_LOG_LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(r7f_log_lock);
    if(r7f_log_callback)
        r7f_log_callback(level, text, r7f_log_callback_data);
    else
    {
        printf("%s\n", text);
        fflush(stdout);
    }
}

void r7f_set_log_callback(R7F_LOG_CALLBACK callback, void *data)
{
    std::lock_guard<std::mutex> hold(r7f_log_lock);
    r7f_log_callback = callback;
    r7f_log_callback_data = data;
}
