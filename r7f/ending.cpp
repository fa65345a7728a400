/* ending: a close signal only sets a flag, which the main loop and loading take as a
   window close answered yes, so the program ends through its ordinary saves. A lost
   X display cannot wait for the loop: Xlib's own handler would call exit() from
   whichever threads meet the loss (exit handlers run twice at once); this one saves
   once, with file writes only, and ends with _exit. An X error answered by Xlib's
   default would also call exit(), from inside Allegro's display creation, whose lock
   the exit handlers then wait for; the errors are reported and the call fails instead. */
#include "r7f/ending_internal.h"
#include "r7f/core.h"
#include "r7f/log.h"

#include <allegro5/allegro.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#if defined(ALLEGRO_UNIX) && !defined(ALLEGRO_ANDROID) && !defined(ALLEGRO_MACOSX) && defined(R7F_HAVE_X11)
#define R7F_WATCH_X 1
#include <X11/Xlib.h>
#endif

volatile sig_atomic_t _r7f_close_signal = 0;

/* the final saves: a recursive lock, so that a save proc that asks again returns */
static std::recursive_mutex _r7f_save_lock;
static int _r7f_save_state = 0; /* 0 not begun, 1 running, 2 done */
static R7F_FINAL_SAVE_PROC _r7f_final_save_proc = nullptr;
static void *_r7f_final_save_data = nullptr;

void r7f_set_final_save_proc(R7F_FINAL_SAVE_PROC proc, void *data)
{
    std::lock_guard<std::recursive_mutex> hold(_r7f_save_lock);
    _r7f_final_save_proc = proc;
    _r7f_final_save_data = data;
    if(proc)
        _r7f_save_state = 0;
}

void r7f_save_everything(void)
{
    std::lock_guard<std::recursive_mutex> hold(_r7f_save_lock);
    if(_r7f_save_state != 0)
        return;
    _r7f_save_state = 1;
    if(_r7f_final_save_proc)
        _r7f_final_save_proc(_r7f_final_save_data);
    if(r7f_config)
        r7f_save_config();
    if(r7f_user_data)
        r7f_save_user_data();
    _r7f_save_state = 2;
}

static void _r7f_note_close_signal(int number)
{
    _r7f_close_signal = number;
}

bool _r7f_take_close_signal(void)
{
    if(!_r7f_close_signal)
        return false;
    _r7f_close_signal = 0;
    return true;
}

bool _r7f_close_signal_arrived(void)
{
    return _r7f_close_signal != 0;
}

static const int _r7f_close_signals[] = {SIGTERM, SIGHUP, SIGINT};
static struct sigaction _r7f_replaced_action[3];
static bool _r7f_replaced[3];

static void _r7f_take_signal_as_close(int index)
{
    int number = _r7f_close_signals[index];
    struct sigaction action = {}, previous = {};
    if(sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
        return; /* started under nohup or in the background: the starter's choice holds */
    action.sa_handler = _r7f_note_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    _r7f_replaced[index] = sigaction(number, &action, &_r7f_replaced_action[index]) == 0;
}

void _r7f_restore_close_signals(void)
{
    for(int i = 0; i < 3; i++)
        if(_r7f_replaced[i])
            sigaction(_r7f_close_signals[i], &_r7f_replaced_action[i], nullptr);
    memset(_r7f_replaced, 0, sizeof(_r7f_replaced));
}

void _r7f_end_for_lost_display(void)
{
    static std::mutex ending;
    thread_local bool ending_in_this_thread = false;
    /* a second loss met inside the saves of this thread cannot wait for itself */
    if(ending_in_this_thread)
        _exit(1);
    ending.lock(); /* never unlocked: the first thread here ends the process */
    ending_in_this_thread = true;
    r7f_save_everything();
    r7f_log(R7F_LOG_ERROR, "The display connection was lost; progress saved.");
    fflush(stdout);
    _exit(1);
}

#ifdef R7F_WATCH_X
static int _r7f_display_lost(Display *)
{
    _r7f_end_for_lost_display();
}

/* reports the first few errors; every request that failed fails on its own */
static int _r7f_x_error(Display *display, XErrorEvent *error)
{
    static std::atomic<int> reported{0};
    if(reported++ >= 8)
        return 0;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof(text));
    r7f_log(R7F_LOG_WARNING, "The X server refused a request (%d.%d): %s", error->request_code, error->minor_code,
            text);
    return 0;
}
#endif

static void _r7f_forget_final_saves(void)
{
    std::lock_guard<std::recursive_mutex> hold(_r7f_save_lock);
    _r7f_save_state = 0;
    _r7f_final_save_proc = nullptr;
    _r7f_final_save_data = nullptr;
}

void _r7f_finish_ending(void)
{
    _r7f_restore_close_signals();
    _r7f_forget_final_saves();
}

void _r7f_install_ending_handlers(void)
{
    _r7f_forget_final_saves();
    _r7f_close_signal = 0;
    _r7f_restore_close_signals();
    for(int i = 0; i < 3; i++)
        _r7f_take_signal_as_close(i);
#ifdef R7F_WATCH_X
    XSetErrorHandler(_r7f_x_error);
    XSetIOErrorHandler(_r7f_display_lost);
#endif
}
