/* platform: hooks for a store platform and a mobile platform that this system does
   not serve (they do nothing), opening a web page in the default browser, the debug
   log, trimming the heap, a cache that batches vertices for one primitive
   call, the window icon and a conversion of single-byte Western text to UTF-8. */
#ifndef R7F_PLATFORM_H
#define R7F_PLATFORM_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

#define R7F_DEBUG_MESSAGE_SIZE 1024

/* the window icon the display code asks for, shipped as a PNG in the data directory */
#define R7F_WINDOW_ICON_NAME "allegro_icon"
#define R7F_WINDOW_ICON_FILE "data/graphics/core/icon.png"

typedef struct R7F_PRIMITIVES_CACHE
{
    int32_t capacity;
    ALLEGRO_VERTEX *vertex;
    int32_t count;
} R7F_PRIMITIVES_CACHE;

extern FILE *r7f_debug_file;

/* store platform */
/* always false: there is no store platform to join */
bool r7f_init_steam_integration(void);
/* does nothing: there is no store platform */
void r7f_shutdown_steam_integration(void);
/* always true, showing nothing: there is no store platform's text input */
bool r7f_show_steam_text_input(void);
/* always null: there is no store platform user */
const char *r7f_get_steam_user_display_name(void);
/* does nothing: there is no store platform */
void r7f_reset_steam_stats(void);
/* does nothing: there is no store platform */
void r7f_steam_integration_logic(void);

/* mobile platform */
/* does nothing: there is no mobile platform */
void r7f_android_support_helper(void);
/* does nothing: there is no mobile platform */
void r7f_open_edit_box(void);
/* does nothing: there is no mobile platform */
void r7f_show_soft_keyboard(void);
/* always false: there is no mobile platform to hand an address to */
bool r7f_run_url(void);

/* Opens an http:// or https:// address with the desktop's opener; the logic timer
   is stopped meanwhile. Anything else is refused. */
void r7f_open_url(const char *url);

/* debug log; the format is a printf format, so outside text goes as an argument */
/* starts writing the debug log to a new file, closing any open one; false when it cannot be opened */
bool r7f_open_debug_log(const char *path);
/* closes the debug log, if open */
void r7f_close_debug_log(void);
/* writes a formatted message to the debug log, or to standard output when none is open */
void r7f_debug_message(const char *format, ...);
/* opens the debug log at the path the environment variable R7F_DEBUG_LOG names,
   when it names one; false otherwise */
bool r7f_open_debug_log_from_environment(void);
/* writes "start-up: <phase> <seconds since the program started> s (+<seconds since
   the previous phase> s)" to the debug log when one is open; nothing otherwise, so
   standard output keeps only the program's own messages; a test may hold the
   program there until its close request has come (platform_internal.h) */
void r7f_log_startup_phase(const char *phase);

/* heap */
/* hands the heap's free pages back to the system, those of every thread's part of it too */
void r7f_release_free_memory(void);

/* primitives cache */
/* an empty cache for capacity vertices; null for no capacity or no memory */
R7F_PRIMITIVES_CACHE *r7f_create_primitives_cache(int capacity);
/* frees the cache; null is ignored */
void r7f_destroy_primitives_cache(R7F_PRIMITIVES_CACHE *cache);
/* appends n vertices; false, adding none, when they do not all fit */
bool r7f_cache_primitive(R7F_PRIMITIVES_CACHE *cache, const ALLEGRO_VERTEX *vertices, int n);
/* appends one vertex; false when the cache is full */
bool r7f_cache_vertex(R7F_PRIMITIVES_CACHE *cache, float x, float y, float z, ALLEGRO_COLOR color, float u, float v);
/* draws the cached vertices as one primitive of the type and empties the cache; what Allegro drew */
int r7f_flush_cached_primitives(R7F_PRIMITIVES_CACHE *cache, ALLEGRO_BITMAP *texture, int type);

/* Sets the display's icon from the PNG shipped for the named icon; nothing when
   there is no display, no such icon or no file. */
void r7f_set_windows_icon(const char *resource_name);
/* text whose bytes are code points 0 to 255 into UTF-8, cut at a character boundary
   to at most size - 1 bytes and always terminated */
char *r7f_windows_text_to_utf8(const char *text, char *buffer, int size);

#endif
