/* platform: store and mobile hooks (no such platform here), the web page opener,
   the debug log, the primitives cache, the window icon and the text conversion. */
#include "r7f/platform.h"
#include "r7f/platform_internal.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/file_internal.h"
#include "r7f/utf8.h"

#include <allegro5/allegro_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
#include <thread>

// Gives the rest of the program its contact with the desktop and the C library, while the store
// and mobile hooks only return fixed answers. The pieces are mostly independent and meet in the
// debug log: start-up timing and the test hold both write through r7f_debug_message, which picks
// its destination by whether r7f_debug_file is set. Each logged phase also passes through the test
// hold, so a start-up call can block there. The vertex cache is filled by appending and emptied by
// one draw call, with its count as the only cursor.
extern char **environ;

FILE *r7f_debug_file = nullptr;

/* ---- store platform ----------------------------------------------------- */

bool r7f_init_steam_integration(void)
{
    return false;
}

void r7f_shutdown_steam_integration(void)
{
}

bool r7f_show_steam_text_input(void)
{
    return true;
}

const char *r7f_get_steam_user_display_name(void)
{
    return nullptr;
}

void r7f_reset_steam_stats(void)
{
}

void r7f_steam_integration_logic(void)
{
}

/* ---- mobile platform ---------------------------------------------------- */

void r7f_android_support_helper(void)
{
}

void r7f_open_edit_box(void)
{
}

void r7f_show_soft_keyboard(void)
{
}

bool r7f_run_url(void)
{
    return false;
}

/* ---- web pages ---------------------------------------------------------- */

static bool _r7f_web_address(const char *url)
{
    return url && (strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0);
}

pid_t _r7f_spawn_url_opener(const char *url)
{
    // The scheme test runs before anything is started. It also means the argument can't begin with
    // a dash and be taken by the opener as an option.
    if(!_r7f_web_address(url))
        return -1;
    char program[] = "xdg-open";
    char *argv[] = {program, const_cast<char *>(url), nullptr};
    pid_t pid = -1;
    // The address travels as one argv entry with no shell in between, so characters such as & or ;
    // keep their plain meaning. posix_spawnp returns an error number, zero meaning started.
    if(posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    /* The browser may take its time; a detached waiter reaps the opener whenever it ends. */
    std::thread([pid]() {
        int status = 0;
        // A signal can interrupt the wait, so EINTR tries again; without a completed wait the
        // ended child would stay a zombie.
        while(waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return pid;
}

void r7f_open_url(const char *url)
{
    if(r7f_timer)
        al_stop_timer(r7f_timer);
    // This returns once the opener is launched, so the timer stands still for the launch only, not
    // while the page is open.
    _r7f_spawn_url_opener(url);
    if(r7f_timer)
        al_start_timer(r7f_timer);
}

/* ---- debug log ---------------------------------------------------------- */

bool r7f_open_debug_log(const char *path)
{
    // Closing comes first, so a null path or a failed open still ends the previous log and later
    // messages go to standard output.
    r7f_close_debug_log();
    if(!path)
        return false;
    int fd = r7f_open_regular_fd(path, "w");
    // On success the stream owns the descriptor and fclose releases it; when fdopen fails the
    // descriptor is still ours and is closed by hand below.
    r7f_debug_file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if(!r7f_debug_file && fd >= 0)
        close(fd);
    return r7f_debug_file != nullptr;
}

void r7f_close_debug_log(void)
{
    if(r7f_debug_file)
        fclose(r7f_debug_file);
    r7f_debug_file = nullptr;
}

void r7f_debug_message(const char *format, ...)
{
    char text[R7F_DEBUG_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to R7F_DEBUG_MESSAGE_SIZE - 1 bytes, terminator included in the
    // buffer.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if(r7f_debug_file)
    {
        // The text is already formatted, so it is written as plain data; a % that came in through
        // an argument must not be read as a format again.
        fputs(text, r7f_debug_file);
        // Flushing per message keeps the last lines in the file if the program then crashes.
        fflush(r7f_debug_file);
    }
    else
        printf("%s", text);
}

bool r7f_open_debug_log_from_environment(void)
{
    const char *path = getenv("R7F_DEBUG_LOG");
    return path && path[0] && r7f_open_debug_log(path);
}

/* Seconds since the process began: the kernel's record of its start where there is
   one (so the program loader's time counts too), else since this module's
   statics were set up. */
static double _r7f_seconds_since_start(void)
{
    // Both statics are set once, on the first call, and in this order; later calls add the steady
    // time since then to the age measured there.
    static const std::chrono::steady_clock::time_point first = std::chrono::steady_clock::now();
    static const double loaded_before = []()
    {
        FILE *stat = fopen("/proc/self/stat", "r");
        char text[1024] = {};
        size_t got = stat ? fread(text, 1, sizeof(text) - 1, stat) : 0;
        if(stat)
            fclose(stat);
        // The second field is the program name in parentheses and may itself hold spaces or
        // parentheses, so counting starts at the last one. The step with i = 2 finds the space
        // before field 3, and the one with i = 21 the space before field 22, the start time.
        const char *field = got ? strrchr(text, ')') : nullptr;
        for(int i = 2; field && i < 22; i++)
            field = strchr(field + 1, ' ');
        timespec boot = {};
        if(!field || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
            return 0.0;
        // The start time is in clock ticks since boot: 5000 ticks at 100 per second is 50.0 s.
        // With the boot clock at 52.5 s the process is 2.5 s old.
        double started = strtod(field + 1, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
        double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
        return now > started ? now - started : 0.0;
    }();
    return loaded_before + std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
}

void r7f_release_free_memory(void)
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void r7f_log_startup_phase(const char *phase)
{
    static double previous = 0.0;
    double now = _r7f_seconds_since_start();
    if(r7f_debug_file)
        r7f_debug_message("start-up: %s %.3f s (+%.3f s)\n", phase ? phase : "", now, now - previous);
    // Updated even with no log open, so the next difference runs from the previous call, logged or
    // not.
    previous = now;
    /* a test closes the window here: the hold takes display events as loading does */
    if(phase)
        _r7f_test_hold(phase, r7f_close_requested_during_start);
}

/* ---- test hold ---------------------------------------------------------- */

double _r7f_test_hold_limit = 120.0;

bool _r7f_test_hold(const char *moment, bool (*arrived)(void))
{
    static std::string held;
    const char *wanted = getenv("R7F_TEST_HOLD");
    if(!moment || !arrived || !wanted || !wanted[0] || strcmp(wanted, moment) != 0 || held == moment)
        return false;
    // Recorded before waiting, so a hold that gave up also counts and the same moment doesn't hold
    // twice in a row.
    held = moment;
    if(r7f_debug_file)
        r7f_debug_message("test hold: held at %s\n", moment);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(_r7f_test_hold_limit);
    // Asked once before the deadline is looked at, so a request already there passes without
    // sleeping, even with a limit of 0.
    bool came = arrived();
    while(!came && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        came = arrived();
    }
    if(r7f_debug_file)
        r7f_debug_message(came ? "test hold: going on from %s\n" : "test hold: gave up at %s\n", moment);
    return came;
}

/* ---- primitives cache --------------------------------------------------- */

R7F_PRIMITIVES_CACHE *r7f_create_primitives_cache(int capacity)
{
    if(capacity <= 0)
        return nullptr;
    R7F_PRIMITIVES_CACHE *cache = static_cast<R7F_PRIMITIVES_CACHE *>(calloc(1, sizeof(R7F_PRIMITIVES_CACHE)));
    if(!cache)
        return nullptr;
    cache->vertex = static_cast<ALLEGRO_VERTEX *>(calloc(capacity, sizeof(ALLEGRO_VERTEX)));
    if(!cache->vertex)
    {
        free(cache);
        return nullptr;
    }
    cache->capacity = capacity;
    return cache;
}

void r7f_destroy_primitives_cache(R7F_PRIMITIVES_CACHE *cache)
{
    if(!cache)
        return;
    free(cache->vertex);
    free(cache);
}

bool r7f_cache_primitive(R7F_PRIMITIVES_CACHE *cache, const ALLEGRO_VERTEX *vertices, int n)
{
    // Comparing n with the room left avoids the overflow that count + n could have. With capacity
    // 100 and count 90, 10 vertices fit and 11 are refused whole.
    if(!cache || !vertices || n <= 0 || n > cache->capacity - cache->count)
        return false;
    memcpy(&cache->vertex[cache->count], vertices, sizeof(ALLEGRO_VERTEX) * static_cast<size_t>(n));
    cache->count += n;
    return true;
}

bool r7f_cache_vertex(R7F_PRIMITIVES_CACHE *cache, float x, float y, float z, ALLEGRO_COLOR color, float u, float v)
{
    if(!cache || cache->count >= cache->capacity)
        return false;
    ALLEGRO_VERTEX *vertex = &cache->vertex[cache->count++];
    vertex->x = x;
    vertex->y = y;
    vertex->z = z;
    vertex->color = color;
    vertex->u = u;
    vertex->v = v;
    return true;
}

int r7f_flush_cached_primitives(R7F_PRIMITIVES_CACHE *cache, ALLEGRO_BITMAP *texture, int type)
{
    if(!cache)
        return 0;
    int drawn = al_draw_prim(cache->vertex, nullptr, texture, 0, cache->count, type);
    // Emptied whatever the draw returned, so a failed batch is dropped and not drawn again with
    // the next.
    cache->count = 0;
    return drawn;
}

/* ---- window icon -------------------------------------------------------- */

ALLEGRO_BITMAP *_r7f_load_icon_image(const char *name)
{
    return al_filename_exists(name) ? r7f_load_image(name) : nullptr;
}

/* The icon file beside the working directory, else beside the program. */
static ALLEGRO_BITMAP *_r7f_load_icon_file(void)
{
    ALLEGRO_BITMAP *icon = _r7f_load_icon_image(R7F_WINDOW_ICON_FILE);
    ALLEGRO_PATH *resources = icon ? nullptr : al_get_standard_path(ALLEGRO_RESOURCES_PATH);
    if(resources)
    {
        ALLEGRO_PATH *file = al_create_path(R7F_WINDOW_ICON_FILE);
        // Rebasing changes file, putting the resources directory in front of its relative path;
        // both paths belong to this function and are destroyed below.
        al_rebase_path(resources, file);
        icon = _r7f_load_icon_image(al_path_cstr(file, ALLEGRO_NATIVE_PATH_SEP));
        al_destroy_path(file);
        al_destroy_path(resources);
    }
    return icon;
}

void r7f_set_windows_icon(const char *resource_name)
{
    if(!r7f_display || !resource_name || strcmp(resource_name, R7F_WINDOW_ICON_NAME) != 0 ||
       !al_is_image_addon_initialized())
        return;
    ALLEGRO_STATE state;
    // The memory bitmap flag is meant for this one load, so the caller's bitmap settings are saved
    // here and restored before the early return.
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *icon = _r7f_load_icon_file();
    al_restore_state(&state);
    if(!icon)
        return;
    al_set_display_icon(r7f_display, icon);
    al_destroy_bitmap(icon);
}

/* ---- text --------------------------------------------------------------- */

char *r7f_windows_text_to_utf8(const char *text, char *buffer, int size)
{
    if(!text || !buffer || size <= 0)
        return buffer;
    ALLEGRO_USTR *converted = al_ustr_new("");
    if(!converted)
        return buffer;
    // Bytes are read as unsigned so that 0xE9 becomes code point 233, two bytes in UTF-8, and not
    // a negative number.
    for(const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++)
        al_ustr_append_chr(converted, *c);
    /* cut where a whole character still fits, so the result stays valid UTF-8 */
    size_t length = r7f_utf8_prefix(al_cstr(converted), al_ustr_size(converted), static_cast<size_t>(size) - 1);
    // The length is at most size - 1, leaving room for the terminator. Two such two-byte
    // characters into a buffer of 4 give a limit of 3, so one character is copied.
    memcpy(buffer, al_cstr(converted), length);
    buffer[length] = '\0';
    al_ustr_free(converted);
    return buffer;
}
