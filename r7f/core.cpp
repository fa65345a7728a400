/* core: framework start-up, configuration files, shutdown and the fixed-rate main
   loop with its default event handler. */
#include "r7f/core.h"
#include "r7f/core_internal.h"
#include "r7f/animation.h"
#include "r7f/animation_internal.h"
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/bitmap_internal.h"
#include "r7f/desktop.h"
#include "r7f/file.h"
#include "r7f/ending_internal.h"
#include "r7f/platform_internal.h"
#include "r7f/input.h"
#include "r7f/input_internal.h"
#include "r7f/log.h"
#include "r7f/keyboard.h"
#include "r7f/keyboard_internal.h"
#include "r7f/menu.h"
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/path.h"
#include "r7f/music.h"
#include "r7f/music_internal.h"
#include "r7f/platform.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/sound.h"
#include "r7f/sound_internal.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"
#include "r7f/view.h"

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

uint32_t r7f_flags = 0;
int32_t r7f_option[R7F_MAX_OPTIONS] = {};
ALLEGRO_CONFIG *r7f_config = nullptr;
ALLEGRO_CONFIG *r7f_user_data = nullptr;
char r7f_config_filename[R7F_PATH_SIZE] = "";
char r7f_user_data_filename[R7F_PATH_SIZE] = "";
ALLEGRO_PATH *r7f_config_path = nullptr;
ALLEGRO_PATH *r7f_data_path = nullptr;
ALLEGRO_PATH *r7f_temp_path = nullptr;
char r7f_window_title[R7F_TITLE_SIZE] = "";
ALLEGRO_EVENT_QUEUE *r7f_queue = nullptr;
ALLEGRO_TIMER *r7f_timer = nullptr;
ALLEGRO_DISPLAY *r7f_display = nullptr;
int32_t r7f_virtual_display_width = 0;
int32_t r7f_virtual_display_height = 0;
R7F_LOGIC_PROC r7f_logic_proc = nullptr;
R7F_RENDER_PROC r7f_render_proc = nullptr;
R7F_PICTURE_KEY_PROC r7f_picture_key_proc = nullptr;
R7F_SHOWN_PICTURE _r7f_shown_picture = {};
int32_t _r7f_frames_to_draw = 0;
int64_t _r7f_frames_flipped = 0;
void *r7f_app_data = nullptr;
ALLEGRO_COLOR r7f_color_black;
ALLEGRO_COLOR r7f_color_white;
ALLEGRO_JOYSTICK *r7f_joystick[R7F_MAX_JOYSTICKS] = {};
bool r7f_quit = false;
char *r7f_package_name = nullptr;
char *r7f_developer_name = nullptr;

R7F_EVENT_HANDLER r7f_event_handler_proc = nullptr;
R7F_QUEUED_PROC r7f_queued_call_proc = nullptr;
void *r7f_queued_call_data = nullptr;
int32_t _r7f_logic_ticks = 0;
double _r7f_last_timer_tick_timestamp = 0.0;
double _r7f_timer_tick_minimum_time = 0.0;
bool r7f_need_redraw = false;
int32_t r7f_halted = 0;
ALLEGRO_JOYSTICK_STATE r7f_joystick_state[R7F_MAX_JOYSTICKS];
bool r7f_joystick_state_updated[R7F_MAX_JOYSTICKS] = {};
ALLEGRO_STATE r7f_state_stack[R7F_MAX_STATES];
int32_t r7f_state_stack_size = 0;

static const int R7F_DEFAULT_WINDOW_POS = INT_MAX;

/* ---- configuration ------------------------------------------------------ */

/* True when the key holds exactly "true". */
static bool _r7f_config_true(const ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    const char *value = config ? al_get_config_value(config, section, key) : nullptr;
    return value && strcmp(value, "true") == 0;
}

static bool _r7f_config_has(const ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    return config && al_get_config_value(config, section, key) != nullptr;
}

/* A whole decimal number that fits an int; false for anything else. */
static bool _r7f_parse_int(const char *text, int *value)
{
    char *end = nullptr;
    errno = 0;
    long number = strtol(text, &end, 10);
    if(end == text || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    *value = static_cast<int>(number);
    return true;
}

static void _r7f_config_set_int(ALLEGRO_CONFIG *config, const char *section, const char *key, int value)
{
    char text[32];
    snprintf(text, sizeof(text), "%d", value);
    al_set_config_value(config, section, key, text);
}

/* Loads a configuration file from the file system whatever file interface is
   current; none when missing or refused by the checked reader. */
ALLEGRO_CONFIG *_r7f_load_config_file(const char *filename)
{
    return r7f_load_config_file(filename);
}

/* The pid in the name of a save's temporary file "<base>.<pid>.XXXXXX", or 0 when
   the entry is not one. */
static pid_t _r7f_save_file_owner(const char *entry, const std::string &base)
{
    if(strncmp(entry, base.c_str(), base.size()) != 0 || entry[base.size()] != '.')
        return 0;
    const char *number = entry + base.size() + 1;
    char *end = nullptr;
    long pid = strtol(number, &end, 10);
    if(end == number || *end != '.' || strlen(end + 1) != 6 || pid <= 0 || pid > INT_MAX)
        return 0;
    return static_cast<pid_t>(pid);
}

/* How many links a save follows to the file it writes, as the kernel allows. */
static const int R7F_MAX_SAVE_LINKS = 40;

/* The file a save writes: the name itself, or where its chain of symbolic links ends;
   a link that points nowhere gives the missing name it points to. False with errno
   set for a chain too long or one that cannot be read. */
static bool _r7f_save_target(const char *filename, std::string *target)
{
    std::string path(filename);
    for(int links = 0; links <= R7F_MAX_SAVE_LINKS; links++)
    {
        char next[PATH_MAX];
        ssize_t length = readlink(path.c_str(), next, sizeof(next));
        if(length < 0 && (errno == EINVAL || errno == ENOENT))
        {
            *target = path;
            return true;
        }
        if(length < 0)
            return false;
        if(static_cast<size_t>(length) >= sizeof(next) || length == 0)
        {
            errno = length ? ENAMETOOLONG : ENOENT;
            return false;
        }
        std::string link(next, static_cast<size_t>(length));
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

void r7f_remove_stale_save_files(const char *filename)
{
    std::string path;
    if(!filename || !filename[0] || !_r7f_save_target(filename, &path))
        return;
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR *dir = opendir(directory.c_str());
    if(!dir)
        return;
    while(struct dirent *entry = readdir(dir))
    {
        pid_t owner = _r7f_save_file_owner(entry->d_name, base);
        struct stat info;
        /* a save still running in another process keeps its file; links are never followed */
        if(owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH &&
           fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == geteuid())
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

/* Keeps the first failure's errno across the clean-up calls that follow it. */
static bool _r7f_step(bool ok, int *error)
{
    if(!ok && !*error)
        *error = errno ? errno : EIO;
    return ok;
}

/* Nothing but a regular file is replaced: a link to a device or a pipe keeps what it points to. */
static bool _r7f_may_replace(const std::string &target)
{
    struct stat info;
    if(lstat(target.c_str(), &info) != 0)
        return errno == ENOENT;
    if(S_ISREG(info.st_mode))
        return true;
    errno = S_ISDIR(info.st_mode) ? EISDIR : R7F_ERROR_NOT_REGULAR_FILE;
    return false;
}

/* Writes through the procedure to a private temporary file beside the target (the
   file at the end of a symbolic link, which stays), flushes it to disk and renames it
   over the old file, so a crash never leaves a half-written file and the file is
   readable by its owner only. */
bool r7f_save_file_atomically(const char *filename, R7F_FILE_WRITE_PROC write_proc, const void *data)
{
    if(!filename || !filename[0] || !write_proc)
    {
        errno = EINVAL;
        return false;
    }
    std::string target;
    if(!_r7f_save_target(filename, &target) || !_r7f_may_replace(target))
        return false;
    r7f_remove_stale_save_files(target.c_str());
    /* the pid tells a killed save's leftover from a save running in another process */
    std::string temp = target + "." + std::to_string(getpid()) + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if(fd < 0)
        return false;
    fchmod(fd, 0600);
    int error = 0;
    int write_fd = dup(fd);
    const ALLEGRO_FILE_INTERFACE *previous = al_get_new_file_interface();
    al_set_standard_file_interface();
    ALLEGRO_FILE *file = write_fd >= 0 ? al_fopen_fd(write_fd, "wb") : nullptr;
    al_set_new_file_interface(previous);
    bool ok = _r7f_step(file != nullptr, &error);
    if(file)
    {
        errno = 0;
        ok = _r7f_step(write_proc(file, data) && al_fflush(file) && !al_ferror(file), &error);
        ok = _r7f_step(al_fclose(file), &error) && ok;
    }
    else if(write_fd >= 0)
        close(write_fd);
    /* a test holds a save here, its new content written but not yet in place,
       until its close signal has come */
    if(ok)
        _r7f_test_hold("save", _r7f_close_signal_arrived);
    ok = ok && _r7f_step(fsync(fd) == 0, &error);
    ok = _r7f_step(close(fd) == 0, &error) && ok;
    if(ok && _r7f_step(rename(temp.c_str(), target.c_str()) == 0, &error))
        return true;
    unlink(temp.c_str());
    errno = error;
    return false;
}

/* A file larger than the reader accepts is never written: the next start would refuse it. */
static bool _r7f_write_config(ALLEGRO_FILE *file, const void *data)
{
    if(!al_save_config_file_f(file, static_cast<const ALLEGRO_CONFIG *>(data)))
        return false;
    if(al_ftell(file) <= R7F_MAX_CONFIG_SIZE)
        return true;
    errno = EFBIG;
    return false;
}

bool _r7f_save_config_file(const ALLEGRO_CONFIG *config, const char *filename)
{
    if(!config)
        return false;
    return r7f_save_file_atomically(filename, _r7f_write_config, config);
}

bool _r7f_config_held = false;
bool _r7f_user_data_held = false;

/* A file that could not be read at the start, or that was refused and could not be
   set aside, is left as it is: nothing is saved over it. A failed save says why. */
static bool _r7f_save_user_config(const ALLEGRO_CONFIG *config, const char *filename, bool held)
{
    if(!config || held)
        return false;
    if(_r7f_save_config_file(config, filename))
        return true;
    r7f_log(R7F_LOG_ERROR, "Failed to save configuration file %s: %s", filename, r7f_file_error_text(errno));
    return false;
}

bool r7f_save_config(void)
{
    return _r7f_save_user_config(r7f_config, r7f_config_filename, _r7f_config_held);
}

bool r7f_save_user_data(void)
{
    return _r7f_save_user_config(r7f_user_data, r7f_user_data_filename, _r7f_user_data_held);
}

/* Fills r7f_option from section "Options"; numbers without a key keep 0. */
void _r7f_load_options(void)
{
    char key[32];
    for(int i = 0; i < R7F_MAX_OPTIONS; i++)
    {
        snprintf(key, sizeof(key), "Key %d", i);
        const char *value = r7f_config ? al_get_config_value(r7f_config, "Options", key) : nullptr;
        if(value)
            r7f_option[i] = static_cast<int32_t>(strtol(value, nullptr, 10));
    }
}

bool r7f_set_option(int option, int value)
{
    if(option < 0 || option >= R7F_MAX_OPTIONS || !r7f_config)
        return false;
    char key[32];
    snprintf(key, sizeof(key), "Key %d", option);
    r7f_option[option] = value;
    _r7f_config_set_int(r7f_config, "Options", key, value);
    return true;
}

bool r7f_option_is_set(int option)
{
    if(option < 0 || option >= R7F_MAX_OPTIONS)
        return false;
    char key[32];
    snprintf(key, sizeof(key), "Key %d", option);
    return _r7f_config_has(r7f_config, "Options", key);
}

/* ---- directories -------------------------------------------------------- */

static bool _r7f_path_exists(const ALLEGRO_PATH *path)
{
    return al_filename_exists(al_path_cstr(path, ALLEGRO_NATIVE_PATH_SEP));
}

/* Makes the directory and its missing parents (at most 15 levels up), owner-only. */
void r7f_setup_directories(ALLEGRO_PATH *path)
{
    if(!path)
        return;
    ALLEGRO_PATH *level[16];
    int count = 0;
    level[count++] = al_clone_path(path);
    while(count < 16 && !_r7f_path_exists(level[count - 1]) && al_get_path_num_components(level[count - 1]) > 0)
    {
        level[count] = al_clone_path(level[count - 1]);
        al_drop_path_tail(level[count]);
        count++;
    }
    for(int i = count - 1; i >= 0; i--)
    {
        if(!_r7f_path_exists(level[i]))
            mkdir(al_path_cstr(level[i], ALLEGRO_NATIVE_PATH_SEP), 0700);
        al_destroy_path(level[i]);
    }
}

/* Adds a place unless it is one already; a path too long for the table is left out
   rather than cut to another place. */
static void _r7f_add_data_place(R7F_DATA_PLACES *places, const std::string &place)
{
    if(place.empty() || places->count >= R7F_MAX_DATA_PLACES || !r7f_path_fits(place, R7F_PATH_SIZE, "a data directory"))
        return;
    for(int i = 0; i < places->count; i++)
        if(place == places->place[i])
            return;
    snprintf(places->place[places->count++], R7F_PATH_SIZE, "%s", place.c_str());
}

/* A directory without its trailing separators ("/" stays "/"). */
static std::string _r7f_without_trailing_slash(std::string directory)
{
    while(directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

/* The package's directory under an XDG base directory; relative bases are invalid
   and ignored, as the XDG base directory rules ask. */
static void _r7f_add_xdg_place(R7F_DATA_PLACES *places, const std::string &base, const char *package)
{
    std::string directory = r7f_xdg_base_directory(base.c_str(), nullptr, "");
    if(!directory.empty())
        _r7f_add_data_place(places, directory + "/" + package);
}

void _r7f_list_data_places(R7F_DATA_PLACES *places, const char *program_directory, const char *package,
                           const char *xdg_data_home, const char *xdg_data_dirs, const char *home)
{
    places->count = 0;
    std::string program = program_directory ? _r7f_without_trailing_slash(program_directory) : "";
    _r7f_add_data_place(places, program);
    if(!package || !package[0])
        return;
    /* an install lays the program out in <prefix>/games and its data in <prefix>/share */
    size_t slash = program.rfind('/');
    if(slash != std::string::npos && program.size() > 1)
        _r7f_add_data_place(places, program.substr(0, slash) + "/share/" + package);
    /* an unset or invalid XDG_DATA_HOME stands for ~/.local/share */
    _r7f_add_xdg_place(places, r7f_xdg_base_directory(xdg_data_home, home, ".local/share"), package);
    std::string dirs = xdg_data_dirs ? xdg_data_dirs : "";
    for(size_t begin = 0; begin <= dirs.size();)
    {
        size_t colon = std::min(dirs.find(':', begin), dirs.size());
        _r7f_add_xdg_place(places, dirs.substr(begin, colon - begin), package);
        begin = colon + 1;
    }
    _r7f_add_data_place(places, std::string("/usr/share/") + package);
    _r7f_add_data_place(places, std::string("/usr/local/share/") + package);
}

static bool _r7f_data_directory_in(const char *base)
{
    return al_filename_exists((std::string(base) + "/data/r7f.dat").c_str()) && al_change_directory(base);
}

/* The places as one line of text, control characters shown as '?'. */
static std::string _r7f_describe_places(const char *working_directory, const R7F_DATA_PLACES &places)
{
    std::string text = working_directory;
    for(int i = 0; i < places.count; i++)
        text += std::string(", ") + places.place[i];
    for(char &c : text)
        if(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

static bool _r7f_data_directory_found = false;

bool r7f_has_data_directory(void)
{
    return _r7f_data_directory_found;
}

/* Makes the directory that holds "data/r7f.dat" the working directory. */
bool _r7f_find_data_directory(void)
{
    _r7f_data_directory_found = al_filename_exists("data/r7f.dat");
    if(_r7f_data_directory_found)
        return true;
    ALLEGRO_PATH *resources = al_get_standard_path(ALLEGRO_RESOURCES_PATH);
    static R7F_DATA_PLACES places;
    _r7f_list_data_places(&places, resources ? al_path_cstr(resources, ALLEGRO_NATIVE_PATH_SEP) : nullptr,
                          r7f_package_name, getenv("XDG_DATA_HOME"), getenv("XDG_DATA_DIRS"), r7f_home_directory());
    if(resources)
        al_destroy_path(resources);
    for(int i = 0; i < places.count && !_r7f_data_directory_found; i++)
        _r7f_data_directory_found = _r7f_data_directory_in(places.place[i]);
    if(!_r7f_data_directory_found)
    {
        char *working_directory = getcwd(nullptr, 0);
        r7f_log(R7F_LOG_ERROR, "No data directory found: data/r7f.dat is in none of %s.",
                _r7f_describe_places(working_directory ? working_directory : ".", places).c_str());
        free(working_directory);
    }
    return _r7f_data_directory_found;
}

/* ---- display creation --------------------------------------------------- */

/* Works out the display settings from the flag word and section "R7F". */
R7F_DISPLAY_PLAN _r7f_plan_display(const ALLEGRO_CONFIG *config, int width, int height, int flags)
{
    R7F_DISPLAY_PLAN plan = {};
    uint32_t f = static_cast<uint32_t>(flags);
    if(_r7f_config_true(config, "R7F", "force_resizable"))
        f |= R7F_INIT_RESIZABLE;
    plan.resizable = (f & R7F_INIT_RESIZABLE) != 0;
    plan.set_flags |= f & (R7F_INIT_UNSCALED | R7F_INIT_ANY_ORIENTATION);
    plan.display_flags = (f & R7F_INIT_FIXED_PIPELINE) ? 0 : ALLEGRO_PROGRAMMABLE_PIPELINE;

    bool fullscreen = ((f & R7F_INIT_FULLSCREEN) || _r7f_config_true(config, "R7F", "force_fullscreen")) &&
                      !_r7f_config_true(config, "R7F", "force_window");
    if(fullscreen)
    {
        plan.set_flags |= R7F_INIT_FULLSCREEN;
        plan.display_flags |= _r7f_config_true(config, "R7F", "real_fullscreen") ? ALLEGRO_FULLSCREEN
                                                                                 : ALLEGRO_FULLSCREEN_WINDOW;
    }
    else
        plan.clear_flags |= R7F_INIT_FULLSCREEN;

    if(plan.resizable)
    {
        plan.set_flags |= R7F_INIT_RESIZABLE;
        plan.display_flags |= ALLEGRO_RESIZABLE;
    }
    else
        plan.clear_flags |= R7F_INIT_RESIZABLE;

    const char *enable_aa = config ? al_get_config_value(config, "R7F", "enable_aa") : nullptr;
    if(enable_aa && strcmp(enable_aa, "true") == 0)
        plan.multisample = true;
    else if(enable_aa && strcmp(enable_aa, "false") == 0)
        plan.multisample = false;
    else if(_r7f_config_true(config, "R7F", "disable_aa"))
        plan.multisample = false;
    else
        plan.multisample = (f & R7F_INIT_ANTIALIAS) != 0;
    (plan.multisample ? plan.set_flags : plan.clear_flags) |= R7F_INIT_ANTIALIAS;

    if(_r7f_config_true(config, "R7F", "force_opengl") || (f & R7F_INIT_OPENGL))
    {
        plan.set_flags |= R7F_INIT_OPENGL;
        plan.display_flags |= ALLEGRO_OPENGL;
    }

    bool force_aspect = _r7f_config_has(config, "R7F", "force_aspect_ratio")
                            ? _r7f_config_true(config, "R7F", "force_aspect_ratio")
                            : (f & R7F_INIT_FORCE_ASPECT) != 0;
    (force_aspect ? plan.set_flags : plan.clear_flags) |= R7F_INIT_FORCE_ASPECT;
    bool fill = (f & R7F_INIT_FILL_SCREEN) && !_r7f_config_true(config, "R7F", "force_letterbox");
    (fill ? plan.set_flags : plan.clear_flags) |= R7F_INIT_FILL_SCREEN;

    /* A saved size is used only when both sides are usable, so a damaged settings
       file cannot keep the display from ever being created. */
    plan.width = width;
    plan.height = height;
    const char *saved_w = config ? al_get_config_value(config, "R7F", "display_width") : nullptr;
    const char *saved_h = config ? al_get_config_value(config, "R7F", "display_height") : nullptr;
    int saved_width = 0, saved_height = 0;
    plan.saved_size = saved_w && saved_h;
    if(plan.saved_size && _r7f_parse_int(saved_w, &saved_width) && _r7f_parse_int(saved_h, &saved_height) &&
       saved_width > 0 && saved_height > 0)
    {
        plan.width = saved_width;
        plan.height = saved_height;
    }
    else
        plan.size_refused = plan.saved_size;

    const char *pos_x = config ? al_get_config_value(config, "R7F", "window_pos_x") : nullptr;
    const char *pos_y = config ? al_get_config_value(config, "R7F", "window_pos_y") : nullptr;
    if(_r7f_config_true(config, "R7F", "save_window_pos") && pos_x && pos_y)
    {
        plan.place_window = true;
        /* a number beyond int reads as a place on no monitor */
        if(!_r7f_parse_int(pos_x, &plan.window_x) || !_r7f_parse_int(pos_y, &plan.window_y))
            plan.window_x = plan.window_y = INT_MIN;
    }
    return plan;
}

static bool _r7f_window_on_monitor(int x, int y, int width, int height, const ALLEGRO_MONITOR_INFO &monitor)
{
    return x >= monitor.x1 && y >= monitor.y1 && static_cast<int64_t>(x) + width <= monitor.x2 &&
           static_cast<int64_t>(y) + height <= monitor.y2;
}

static bool _r7f_monitor_holds(const ALLEGRO_MONITOR_INFO &monitor, int width, int height)
{
    return width <= monitor.x2 - monitor.x1 && height <= monitor.y2 - monitor.y1;
}

/* The monitor a refused position is replaced on: the one holding the saved corner
   when it has room for the window, else the first with room, else the first. */
static const ALLEGRO_MONITOR_INFO &_r7f_centring_monitor(const R7F_DISPLAY_PLAN &plan,
                                                          const ALLEGRO_MONITOR_INFO *monitors, int count)
{
    for(int i = 0; i < count; i++)
        if(_r7f_window_on_monitor(plan.window_x, plan.window_y, 1, 1, monitors[i]) &&
           _r7f_monitor_holds(monitors[i], plan.width, plan.height))
            return monitors[i];
    for(int i = 0; i < count; i++)
        if(_r7f_monitor_holds(monitors[i], plan.width, plan.height))
            return monitors[i];
    return monitors[0];
}

void _r7f_fit_display_plan(R7F_DISPLAY_PLAN *plan, int width, int height, const ALLEGRO_MONITOR_INFO *monitors,
                           int count, int largest)
{
    if(plan->saved_size && !plan->size_refused)
    {
        bool held = plan->width <= largest && plan->height <= largest;
        bool on_some = count == 0;
        for(int i = 0; i < count && !on_some; i++)
            on_some = _r7f_monitor_holds(monitors[i], plan->width, plan->height);
        if(!held || !on_some)
        {
            plan->width = width;
            plan->height = height;
            plan->size_refused = true;
        }
    }
    if(!plan->place_window)
        return;
    if(count == 0)
    {
        /* nothing to centre on: a position beyond int is left to the window system */
        if(plan->window_x == INT_MIN || plan->window_y == INT_MIN)
        {
            plan->place_window = false;
            plan->position_refused = true;
        }
        return;
    }
    for(int i = 0; i < count; i++)
        if(_r7f_window_on_monitor(plan->window_x, plan->window_y, plan->width, plan->height, monitors[i]))
            return;
    const ALLEGRO_MONITOR_INFO &monitor = _r7f_centring_monitor(*plan, monitors, count);
    plan->window_x = monitor.x1 + std::max(0, (monitor.x2 - monitor.x1 - plan->width) / 2);
    plan->window_y = monitor.y1 + std::max(0, (monitor.y2 - monitor.y1 - plan->height) / 2);
    plan->position_refused = true;
}

/* Makes the mode bits describe the display that was really created. */
void _r7f_follow_real_display(bool fallback)
{
    int real = al_get_display_flags(r7f_display);
    if(real & ALLEGRO_OPENGL)
        r7f_flags |= R7F_INIT_OPENGL;
    else
        r7f_flags &= ~R7F_INIT_OPENGL;
    if(fallback)
    {
        bool fullscreen = (real & (ALLEGRO_FULLSCREEN | ALLEGRO_FULLSCREEN_WINDOW)) ||
                          r7f_is_requested_fullscreen_window(r7f_display);
        if(fullscreen)
            r7f_flags |= R7F_INIT_FULLSCREEN;
        else
            r7f_flags &= ~R7F_INIT_FULLSCREEN;
    }
}

static void _r7f_suggest_display_options(const R7F_DISPLAY_PLAN &plan, int height, int width)
{
    if(r7f_flags & R7F_INIT_ANY_ORIENTATION)
        al_set_new_display_option(ALLEGRO_SUPPORTED_ORIENTATIONS, ALLEGRO_DISPLAY_ORIENTATION_ALL, ALLEGRO_REQUIRE);
    else
        al_set_new_display_option(ALLEGRO_SUPPORTED_ORIENTATIONS,
                                  height < width ? ALLEGRO_DISPLAY_ORIENTATION_LANDSCAPE
                                                 : ALLEGRO_DISPLAY_ORIENTATION_PORTRAIT,
                                  ALLEGRO_REQUIRE);
    al_set_new_display_option(ALLEGRO_SAMPLE_BUFFERS, plan.multisample ? 1 : 0, ALLEGRO_SUGGEST);
    al_set_new_display_option(ALLEGRO_SAMPLES, plan.multisample ? 4 : 0, ALLEGRO_SUGGEST);
    al_set_new_display_option(ALLEGRO_VSYNC, 1, ALLEGRO_SUGGEST);
    al_set_new_display_flags(plan.display_flags | ALLEGRO_GENERATE_EXPOSE_EVENTS);
}

/* Display events seen before the main loop runs: start-up blocks the main queue,
   so a close request is looked for here without taking other events from it.
   Allegro drops a request that reaches the window while al_create_display is still
   making it, since no queue can listen to a display before it is returned. */
static ALLEGRO_EVENT_QUEUE *_r7f_start_watch = nullptr;

static void _r7f_end_start_watch(void)
{
    if(_r7f_start_watch)
        al_destroy_event_queue(_r7f_start_watch);
    _r7f_start_watch = nullptr;
}

void _r7f_register_display_events(void)
{
    ALLEGRO_EVENT_SOURCE *source = al_get_display_event_source(r7f_display);
    if(r7f_queue)
        al_register_event_source(r7f_queue, source);
    if(_r7f_start_watch)
        al_register_event_source(_r7f_start_watch, source);
}

bool r7f_close_requested_during_start(void)
{
    if(_r7f_take_close_signal())
        r7f_exit();
    ALLEGRO_EVENT event;
    while(!r7f_quit && _r7f_start_watch && al_get_next_event(_r7f_start_watch, &event))
        if(event.type == ALLEGRO_EVENT_DISPLAY_CLOSE)
            r7f_exit();
    return r7f_quit;
}

/* The monitor a full-screen window is made on: the one holding the saved window
   position, else the adapter asked for new displays, else the first. */
static bool _r7f_fullscreen_monitor(const R7F_DISPLAY_PLAN &plan, ALLEGRO_MONITOR_INFO *monitor)
{
    int count = plan.place_window ? al_get_num_video_adapters() : 0;
    for(int i = 0; i < count; i++)
        if(al_get_monitor_info(i, monitor) && plan.window_x >= monitor->x1 && plan.window_x < monitor->x2 &&
           plan.window_y >= monitor->y1 && plan.window_y < monitor->y2)
            return true;
    int adapter = al_get_new_display_adapter();
    return al_get_monitor_info(adapter >= 0 ? adapter : 0, monitor);
}

/* Allegro's own full-screen window rests a fixed fifth of a second after the window
   manager has answered. Where the manager can be asked directly, a plain window is
   made at the monitor's size instead and then asked for full screen, so the change
   moves it without resizing it; true when the plan was changed that way. */
static bool _r7f_plan_requested_fullscreen(R7F_DISPLAY_PLAN *plan)
{
    ALLEGRO_MONITOR_INFO monitor;
    if(!(plan->display_flags & ALLEGRO_FULLSCREEN_WINDOW) || !r7f_can_request_fullscreen_window() ||
       !_r7f_fullscreen_monitor(*plan, &monitor))
        return false;
    plan->display_flags &= ~ALLEGRO_FULLSCREEN_WINDOW;
    plan->width = monitor.x2 - monitor.x1;
    plan->height = monitor.y2 - monitor.y1;
    if(!plan->place_window)
        al_set_new_window_position(monitor.x1, monitor.y1);
    return true;
}

/* Checks the saved size and position against the monitors there are, and writes
   what replaced a refused value into the settings, so that the next start has it. */
static void _r7f_fit_saved_geometry(R7F_DISPLAY_PLAN *plan, int width, int height)
{
    ALLEGRO_MONITOR_INFO monitors[R7F_MAX_CHECKED_MONITORS];
    int count = 0;
    int adapters = plan->saved_size || plan->place_window ? al_get_num_video_adapters() : 0;
    for(int i = 0; i < adapters && count < R7F_MAX_CHECKED_MONITORS; i++)
        if(al_get_monitor_info(i, &monitors[count]) && monitors[count].x2 > monitors[count].x1 &&
           monitors[count].y2 > monitors[count].y1)
            count++;
    _r7f_fit_display_plan(plan, width, height, monitors, count, R7F_LARGEST_SAVED_SIDE);
    if(plan->size_refused && r7f_config)
    {
        r7f_log(R7F_LOG_WARNING, "The saved window size cannot be had; using %d x %d.", plan->width, plan->height);
        _r7f_config_set_int(r7f_config, "R7F", "display_width", plan->width);
        _r7f_config_set_int(r7f_config, "R7F", "display_height", plan->height);
    }
    if(plan->position_refused && plan->place_window && r7f_config)
    {
        r7f_log(R7F_LOG_WARNING, "The saved window position is off the screen; centring the window.");
        _r7f_config_set_int(r7f_config, "R7F", "window_pos_x", plan->window_x);
        _r7f_config_set_int(r7f_config, "R7F", "window_pos_y", plan->window_y);
    }
}

/* Creates the display when none exists; 0 failure, 1 done, 3 plain fallback. */
static int _r7f_create_display(int width, int height, int flags)
{
    R7F_DISPLAY_PLAN plan = _r7f_plan_display(r7f_config, width, height, flags);
    r7f_flags = (r7f_flags & ~plan.clear_flags) | plan.set_flags;
    _r7f_fit_saved_geometry(&plan, width, height);
    /* Only a window manager makes a window full screen; without one Allegro would
       wait a second for the change and still show the window at its asked size,
       so it is asked for that window straight away. */
    if((plan.display_flags & ALLEGRO_FULLSCREEN_WINDOW) && !r7f_window_manager_running())
        plan.display_flags &= ~ALLEGRO_FULLSCREEN_WINDOW;
    bool request_fullscreen = _r7f_plan_requested_fullscreen(&plan);
    _r7f_suggest_display_options(plan, height, width);
    if(plan.place_window)
        al_set_new_window_position(plan.window_x, plan.window_y);
    al_set_new_window_title(r7f_window_title);

    int result = 1;
    r7f_display = al_create_display(plan.width, plan.height);
    r7f_log_startup_phase("window");
    if(!r7f_display)
    {
        /* the plain settings are a window at the asked size: a full screen that
           failed once is not asked for again */
        bool keep_settings = (flags & R7F_INIT_FIXED_PIPELINE) != 0;
        int retry_flags = keep_settings ? plan.display_flags : ALLEGRO_PROGRAMMABLE_PIPELINE;
        retry_flags &= ~(ALLEGRO_FULLSCREEN | ALLEGRO_FULLSCREEN_WINDOW);
        if(plan.resizable)
            retry_flags |= ALLEGRO_RESIZABLE;
        al_set_new_display_flags(retry_flags | ALLEGRO_GENERATE_EXPOSE_EVENTS);
        al_set_new_display_option(ALLEGRO_SAMPLE_BUFFERS, 0, ALLEGRO_SUGGEST);
        al_set_new_display_option(ALLEGRO_SAMPLES, 0, ALLEGRO_SUGGEST);
        request_fullscreen = false;
        r7f_display = al_create_display(width, height);
        if(!r7f_display)
            return 0;
        result = 3;
    }
    /* before any queue listens, so the change leaves no resize for after loading */
    if(request_fullscreen && !r7f_request_fullscreen_window(r7f_display, true, R7F_FULLSCREEN_GRANT_WAIT))
        al_set_display_flag(r7f_display, ALLEGRO_FULLSCREEN_WINDOW, true);
    _r7f_register_display_events();
    r7f_virtual_display_width = width;
    r7f_virtual_display_height = height;
    al_set_window_title(r7f_display, r7f_window_title);
    if(plan.place_window)
        al_set_window_position(r7f_display, plan.window_x, plan.window_y);
    _r7f_follow_real_display(result == 3);
    if(r7f_default_view)
        handle_view_resize();
    r7f_set_windows_icon("allegro_icon");
    al_set_new_window_position(R7F_DEFAULT_WINDOW_POS, R7F_DEFAULT_WINDOW_POS);
    return result;
}

int r7f_set_gfx_mode(int width, int height, int flags)
{
    if(r7f_display)
        return _r7f_change_gfx_mode(width, height, flags);
    return _r7f_create_display(width, height, flags);
}

/* ---- one copy per user -------------------------------------------------- */

static int _r7f_user_lock = -1;
static bool _r7f_other_copy_running = false;

bool r7f_other_copy_running(void)
{
    return _r7f_other_copy_running;
}

static void _r7f_release_user_lock(void)
{
    if(_r7f_user_lock >= 0)
        close(_r7f_user_lock);
    _r7f_user_lock = -1;
}

/* Opens the lock file without following a link or waiting, for this user alone;
   -1 with errno set when it cannot be had or is not a regular file. */
int _r7f_open_lock_file(const char *path)
{
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    struct stat info;
    if(fd < 0)
        return -1;
    if(fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return fd;
    close(fd);
    errno = EINVAL;
    return -1;
}

/* Takes the lock that keeps a second copy of the program off this user's save
   files; the kernel drops it with the process, so a copy that was killed leaves
   nothing that blocks. False only when another running copy holds it. A lock that
   cannot be had for any other reason is named and the start goes on: the saves
   then pass or fail on their own, as they did before there was a lock. */
static bool _r7f_take_user_lock(void)
{
    _r7f_release_user_lock();
    _r7f_other_copy_running = false;
    char path[R7F_PATH_SIZE];
    if(!r7f_data_path || !r7f_join_path(r7f_data_path, R7F_USER_LOCK_FILE, path, sizeof(path), "the lock file"))
        return true;
    int fd = _r7f_open_lock_file(path);
    if(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
        _r7f_user_lock = fd;
        return true;
    }
    int error = errno;
    if(fd >= 0)
        close(fd);
    if(fd >= 0 && error == EWOULDBLOCK)
    {
        _r7f_other_copy_running = true;
        r7f_log(R7F_LOG_ERROR, "%s is already running for this user (lock %s).", al_get_app_name(), path);
        return false;
    }
    r7f_log(R7F_LOG_WARNING, "Cannot take the lock %s: %s; a second copy of the program would not be kept out.", path,
            error == EINVAL ? "not a regular file" : r7f_file_error_text(error));
    return true;
}

/* ---- start-up ----------------------------------------------------------- */

static bool _r7f_fail(const char *message)
{
    r7f_log(R7F_LOG_ERROR, "%s", message);
    return false;
}

static char *_r7f_copy_string(const char *text)
{
    return text ? strdup(text) : nullptr;
}

/* A per-user directory: the XDG base directory named by the variable (empty and
   relative values ignored), the organisation's and the program's names, then the
   component; null without a home directory to stand in for an unset variable. */
static ALLEGRO_PATH *_r7f_user_path(const char *variable, const char *under_home, const char *component)
{
    std::string base = r7f_xdg_base_directory_of(variable, under_home);
    ALLEGRO_PATH *path = base.empty() ? nullptr : al_create_path_for_directory(base.c_str());
    if(!path)
        return nullptr;
    const char *organisation = al_get_org_name();
    if(organisation && organisation[0])
        al_append_path_component(path, organisation);
    al_append_path_component(path, al_get_app_name());
    al_append_path_component(path, component);
    return path;
}

/* Says what became of a configuration file that was not loaded, a refused one set
   aside first; true when the file must be left as it is (no save may write over it). */
bool _r7f_report_config_load(const char *filename, R7F_LOAD_RESULT result, int error)
{
    R7F_LOAD load = {result, error, ""};
    /* kept for the user to look at; the next save starts afresh */
    if(result == R7F_LOAD_REFUSED)
        r7f_set_aside_refused_file(filename, &load);
    return r7f_report_load(filename, &load, "configuration", "using defaults");
}

/* Loads one of the two configuration files from a directory; missing means empty. A
   path that cannot be held is neither read nor saved: the file is held, the name empty. */
static ALLEGRO_CONFIG *_r7f_load_user_config(ALLEGRO_PATH *directory, const char *name, const char *purpose,
                                             char *filename, bool *held)
{
    *held = !r7f_join_path(directory, name, filename, R7F_PATH_SIZE, purpose);
    if(*held)
    {
        if(!directory)
            r7f_log(R7F_LOG_ERROR, "No home directory for %s: it is neither read nor saved.", purpose);
        return al_create_config();
    }
    ALLEGRO_CONFIG *config;
    int error = 0;
    R7F_LOAD_RESULT result = r7f_read_config_file(filename, &config, &error);
    *held = _r7f_report_config_load(filename, result, error);
    return config ? config : al_create_config();
}

/* The sound system starts on a thread of its own while the display is made, which
   takes longest of the start; nothing else of Allegro's is set up in between. */
static bool _r7f_begin_sound(int flags)
{
    return (flags & R7F_INIT_SOUND) && _r7f_begin_audio_start(16);
}

static void _r7f_finish_sound(bool begun)
{
    if(begun && _r7f_finish_audio_start(R7F_AUDIO_START_WAIT) && al_init_acodec_addon())
        r7f_flags |= R7F_INIT_SOUND;
    /* Samples and music still load without a sound device; playing is then a no-op. */
    if(!al_is_acodec_addon_initialized())
        al_init_acodec_addon();
}

static void _r7f_install_devices(int flags)
{
    if((flags & R7F_INIT_KEYBOARD) && _r7f_initialize_keyboard())
        r7f_flags |= R7F_INIT_KEYBOARD;
    if((flags & R7F_INIT_MOUSE) && _r7f_initialize_mouse())
        r7f_flags |= R7F_INIT_MOUSE;
    if((flags & R7F_INIT_JOYSTICK) && al_install_joystick())
        r7f_flags |= R7F_INIT_JOYSTICK;
}

static void _r7f_register_event_sources(void)
{
    if(r7f_flags & R7F_INIT_KEYBOARD)
        al_register_event_source(r7f_queue, al_get_keyboard_event_source());
    if(r7f_flags & R7F_INIT_MOUSE)
        al_register_event_source(r7f_queue, al_get_mouse_event_source());
    if(r7f_flags & R7F_INIT_JOYSTICK)
    {
        al_register_event_source(r7f_queue, al_get_joystick_event_source());
        int count = al_get_num_joysticks();
        for(int i = 0; i < count && i < R7F_MAX_JOYSTICKS; i++)
            r7f_joystick[i] = al_get_joystick(i);
    }
    if(r7f_flags & R7F_INIT_TOUCH)
        al_register_event_source(r7f_queue, al_get_touch_input_event_source());
    al_register_event_source(r7f_queue, al_get_timer_event_source(r7f_timer));
}

bool r7f_initialize(const char *title, int width, int height, double fps,
                    R7F_LOGIC_PROC logic, R7F_RENDER_PROC render, int flags, void *data)
{
    r7f_flags = 0;
    r7f_quit = false;
    /* a write past a file-size limit then fails as on a full disk, and the save says so */
    signal(SIGXFSZ, SIG_IGN);
    _r7f_install_ending_handlers();
    r7f_developer_name = nullptr;
    r7f_package_name = _r7f_copy_string("quorblex-fe");
    r7f_open_debug_log_from_environment();
    r7f_log_startup_phase("program loaded");
    if(!(flags & R7F_INIT_NO_DISPLAY))
        r7f_hold_window_system(R7F_WINDOW_SYSTEM_WAIT);
    /* said once already; Allegro would only be turned away again, with the same words */
    if(r7f_window_system_refused())
        return _r7f_fail("Failed to create display!");
    bool started = al_install_system(ALLEGRO_VERSION_INT, atexit);
    r7f_release_window_system();
    if(!started)
        return _r7f_fail("Could not initialize Allegro!");
    al_set_app_name("Quorblex");
    if(r7f_developer_name)
        al_set_org_name(r7f_developer_name);

    r7f_config_path = _r7f_user_path("XDG_CONFIG_HOME", ".config", "config");
    r7f_data_path = _r7f_user_path("XDG_DATA_HOME", ".local/share", "data");
    r7f_temp_path = al_get_standard_path(ALLEGRO_TEMP_PATH);
    r7f_setup_directories(r7f_config_path);
    r7f_setup_directories(r7f_data_path);
    /* before any save file is read, so that a second copy touches none */
    if(!_r7f_take_user_lock())
        return false;
    r7f_config = _r7f_load_user_config(r7f_config_path, "settings.ini", "the settings file", r7f_config_filename,
                                       &_r7f_config_held);
    _r7f_load_options();
    r7f_user_data = _r7f_load_user_config(r7f_data_path, "user_data.ini", "the user data file", r7f_user_data_filename,
                                          &_r7f_user_data_held);
    r7f_remove_stale_save_files(r7f_config_filename);
    r7f_remove_stale_save_files(r7f_user_data_filename);
    r7f_log_startup_phase("Allegro and the settings files");

    if(!al_init_image_addon())
        return _r7f_fail("Failed to initialize image add-on!");
    al_init_font_addon();
    if(!al_init_ttf_addon())
        return _r7f_fail("Failed to initialize TTF add-on!");
    r7f_log_startup_phase("image and font add-ons");
    _r7f_install_devices(flags);
    r7f_log_startup_phase("audio and input devices");
    if(!_r7f_initialize_touch_data())
        return false;
    al_init_primitives_addon();
    /* The native dialog add-on starts a whole toolkit (a third of a second and more);
       only window menus need it, and the menu module starts it when one is made. */
    setlocale(LC_NUMERIC, "C");
    _r7f_initialize_resource_manager(1024);

    snprintf(r7f_window_title, sizeof(r7f_window_title), "%s", title ? title : "");
    al_set_new_window_title(r7f_window_title);
    r7f_timer = al_create_timer(1.0 / fps);
    if(!r7f_timer)
        return _r7f_fail("Failed to create timer!");
    _r7f_timer_tick_minimum_time = 0.5 / fps;
    r7f_queue = al_create_event_queue();
    if(!r7f_queue)
        return _r7f_fail("Failed to create event queue!");
    _r7f_end_start_watch();
    _r7f_start_watch = al_create_event_queue();

    r7f_log_startup_phase("primitives, timer and queue");
    bool sound = _r7f_begin_sound(flags);
    if(flags & R7F_INIT_NO_DISPLAY)
    {
        _r7f_finish_sound(sound);
        r7f_flags |= R7F_INIT_NO_DISPLAY;
        r7f_virtual_display_width = width;
        r7f_virtual_display_height = height;
    }
    else
    {
        bool made = r7f_set_gfx_mode(width, height, flags) != 0;
        _r7f_finish_sound(sound);
        if(!made)
            return _r7f_fail("Failed to create display!");
        /* Touch input needs a display's connection to install safely. */
        if((flags & R7F_INIT_TOUCH) && _r7f_initialize_touch())
            r7f_flags |= R7F_INIT_TOUCH;
    }
    r7f_log_startup_phase("display");
    _r7f_register_event_sources();

    if(!(r7f_flags & R7F_INIT_NO_DISPLAY))
    {
        r7f_default_view = r7f_create_view(0, 0, al_get_display_width(r7f_display), al_get_display_height(r7f_display),
                                           width / 2, height / 2, r7f_flags);
        if(!r7f_default_view)
            return _r7f_fail("Failed to create default view!");
        r7f_select_view(r7f_default_view);
    }
    r7f_color_white = al_map_rgba_f(1, 1, 1, 1);
    r7f_color_black = al_map_rgba_f(0, 0, 0, 1);
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    if(r7f_display)
        al_inhibit_screensaver(true);
    r7f_logic_proc = logic;
    r7f_render_proc = render;
    r7f_app_data = data;
    _r7f_find_data_directory();
    return _r7f_init_bitmap_system() && _r7f_init_animation_system();
}

/* ---- shutdown ----------------------------------------------------------- */

void r7f_exit(void)
{
    if(r7f_display && r7f_config)
    {
        int x = 0, y = 0;
        al_get_window_position(r7f_display, &x, &y);
        _r7f_config_set_int(r7f_config, "R7F", "window_pos_x", x);
        _r7f_config_set_int(r7f_config, "R7F", "window_pos_y", y);
    }
    r7f_quit = true;
}

static void _r7f_destroy_path(ALLEGRO_PATH **path)
{
    if(*path)
        al_destroy_path(*path);
    *path = nullptr;
}

void r7f_finish(void)
{
    r7f_save_everything();
    _r7f_exit_animation_system();
    _r7f_exit_bitmap_system();
    _r7f_uninitialize_resource_manager();
    if(r7f_timer)
        al_destroy_timer(r7f_timer);
    if(r7f_default_view)
        r7f_destroy_view(r7f_default_view);
    r7f_default_view = r7f_current_view = nullptr;
    if(r7f_display)
        al_destroy_display(r7f_display);
    _r7f_end_start_watch();
    if(r7f_queue)
        al_destroy_event_queue(r7f_queue);
    r7f_timer = nullptr;
    r7f_display = nullptr;
    r7f_queue = nullptr;
    /* everything is saved by now, so a sound server that stops answering cannot
       keep the program from ending */
    _r7f_shut_down_audio_within(R7F_AUDIO_END_WAIT);
    if(r7f_flags & R7F_INIT_KEYBOARD)
        _r7f_uninitialize_keyboard();
    if(r7f_flags & R7F_INIT_MOUSE)
        _r7f_uninitialize_mouse();
    _r7f_uninitialize_touch_data();
    if(r7f_config)
        al_destroy_config(r7f_config);
    if(r7f_user_data)
        al_destroy_config(r7f_user_data);
    r7f_config = r7f_user_data = nullptr;
    _r7f_destroy_path(&r7f_config_path);
    _r7f_destroy_path(&r7f_data_path);
    _r7f_destroy_path(&r7f_temp_path);
    free(r7f_developer_name);
    free(r7f_package_name);
    r7f_developer_name = r7f_package_name = nullptr;
    _r7f_release_user_lock();
    r7f_close_debug_log();
    /* everything is saved and shut down: a signal may now end the process again */
    _r7f_finish_ending();
}

/* ---- main loop ---------------------------------------------------------- */

void r7f_set_event_handler(R7F_EVENT_HANDLER handler)
{
    r7f_event_handler_proc = handler;
}

bool r7f_queue_call(R7F_QUEUED_PROC proc, void *data)
{
    if(r7f_queued_call_proc)
        return false;
    r7f_queued_call_proc = proc;
    r7f_queued_call_data = data;
    return true;
}

static void _r7f_make_queued_call(void)
{
    if(!r7f_queued_call_proc)
        return;
    R7F_QUEUED_PROC proc = r7f_queued_call_proc;
    void *data = r7f_queued_call_data;
    r7f_queued_call_proc = nullptr;
    r7f_queued_call_data = nullptr;
    proc(data);
}

static void _r7f_dispatch_event(ALLEGRO_EVENT *event)
{
    if(_r7f_event_invalidates_picture(event))
        r7f_invalidate_picture();
    if(r7f_event_handler_proc)
        r7f_event_handler_proc(event, r7f_app_data);
    else
        r7f_event_handler(event);
}

static void _r7f_run_ticks(void)
{
    for(int i = 0; i < _r7f_logic_ticks; i++)
    {
        if(r7f_quit)
            break;
        r7f_android_support_helper();
        r7f_update_menus(r7f_app_data);
        if(!(r7f_flags & R7F_INIT_NO_DISPLAY))
            r7f_select_input_view(r7f_default_view);
        if(r7f_logic_proc)
            r7f_logic_proc(r7f_app_data);
        r7f_need_redraw = true;
    }
    _r7f_logic_ticks = 0;
}

void _r7f_run_pass(ALLEGRO_EVENT *event)
{
    _r7f_dispatch_event(event);
    if(_r7f_logic_ticks > 0)
        _r7f_run_ticks();
    if(r7f_need_redraw && al_is_event_queue_empty(r7f_queue))
    {
        r7f_render(true);
        static bool first_frame_shown = false;
        if(!first_frame_shown)
            r7f_log_startup_phase("first frame");
        first_frame_shown = true;
    }
    if(r7f_halted == 1)
    {
        if(r7f_display)
            al_acknowledge_drawing_halt(r7f_display);
        r7f_halted = 2;
    }
}

void r7f_run(void)
{
    _r7f_end_start_watch();
    al_start_timer(r7f_timer);
    while(!r7f_quit)
    {
        _r7f_make_queued_call();
        ALLEGRO_EVENT event;
        al_wait_for_event(r7f_queue, &event);
        _r7f_run_pass(&event);
        if(_r7f_take_close_signal())
            r7f_exit();
    }
    al_stop_timer(r7f_timer);
    ALLEGRO_EVENT event;
    while(al_get_next_event(r7f_queue, &event))
    {
    }
}

void r7f_process_events(bool discard)
{
    ALLEGRO_EVENT event;
    while(al_get_next_event(r7f_queue, &event))
    {
        if(discard)
        {
            /* what is thrown away may have told of an uncovered window */
            r7f_invalidate_picture();
            al_flush_event_queue(r7f_queue);
            return;
        }
        _r7f_dispatch_event(&event);
    }
}

void r7f_set_picture_key_proc(R7F_PICTURE_KEY_PROC proc)
{
    r7f_picture_key_proc = proc;
    r7f_invalidate_picture();
}

void r7f_invalidate_picture(void)
{
    _r7f_shown_picture.shown = false;
    _r7f_frames_to_draw = R7F_FRAMES_AFTER_INVALIDATION;
}

/* Uncovering the window (expose) and coming back to it (switch in) lose or may
   lose what the window showed; the others change what a frame looks like. */
bool _r7f_event_invalidates_picture(const ALLEGRO_EVENT *event)
{
    switch(event->type)
    {
        case ALLEGRO_EVENT_DISPLAY_EXPOSE:
        case ALLEGRO_EVENT_DISPLAY_RESIZE:
        case ALLEGRO_EVENT_DISPLAY_SWITCH_IN:
        case ALLEGRO_EVENT_DISPLAY_FOUND:
        case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
        case ALLEGRO_EVENT_DISPLAY_ORIENTATION:
            return true;
        default:
            return false;
    }
}

R7F_SHOWN_PICTURE _r7f_describe_picture(void)
{
    R7F_SHOWN_PICTURE picture = {};
    picture.keyed = r7f_picture_key_proc && r7f_picture_key_proc(r7f_app_data, &picture.key);
    picture.display = r7f_display;
    if(r7f_display)
    {
        picture.width = al_get_display_width(r7f_display);
        picture.height = al_get_display_height(r7f_display);
    }
    picture.view = r7f_current_view;
    if(r7f_current_view)
    {
        picture.transform = r7f_current_view->transform;
        picture.view_x = r7f_current_view->x;
        picture.view_y = r7f_current_view->y;
        picture.view_width = r7f_current_view->width;
        picture.view_height = r7f_current_view->height;
    }
    picture.clear_first = r7f_option[0];
    return picture;
}

bool _r7f_picture_on_screen(const R7F_SHOWN_PICTURE *next)
{
    const R7F_SHOWN_PICTURE &shown = _r7f_shown_picture;
    if(!shown.shown || !shown.keyed || !next->keyed || _r7f_frames_to_draw > 0)
        return false;
    return shown.key == next->key && shown.display == next->display && shown.width == next->width &&
           shown.height == next->height && shown.view == next->view &&
           memcmp(&shown.transform, &next->transform, sizeof(shown.transform)) == 0 &&
           shown.view_x == next->view_x && shown.view_y == next->view_y && shown.view_width == next->view_width &&
           shown.view_height == next->view_height && shown.clear_first == next->clear_first;
}

static void _r7f_note_flipped(const R7F_SHOWN_PICTURE &picture)
{
    _r7f_shown_picture = picture;
    _r7f_shown_picture.shown = true;
    if(_r7f_frames_to_draw > 0)
        _r7f_frames_to_draw--;
    _r7f_frames_flipped++;
}

/* A frame whose picture is on screen already is neither drawn nor flipped: with
   double buffering the back buffer holds an older frame, so flipping alone would
   show that one. A frame drawn without a flip leaves the back buffer changed. */
void r7f_render(bool flip)
{
    if(!r7f_display || !r7f_render_proc || r7f_halted != 0)
        return;
    R7F_SHOWN_PICTURE next = _r7f_describe_picture();
    if(flip && _r7f_picture_on_screen(&next))
    {
        r7f_need_redraw = false;
        return;
    }
    if(r7f_option[0] == 1)
    {
        ALLEGRO_TRANSFORM identity;
        al_identity_transform(&identity);
        al_use_transform(&identity);
        al_set_clipping_rectangle(0, 0, al_get_display_width(r7f_display), al_get_display_height(r7f_display));
        al_clear_to_color(al_map_rgb(0, 0, 0));
        r7f_select_view(r7f_current_view);
    }
    if(r7f_current_view)
        al_use_transform(&r7f_current_view->transform);
    r7f_render_proc(r7f_app_data);
    if(flip)
    {
        al_flip_display();
        r7f_need_redraw = false;
        _r7f_note_flipped(next);
    }
    else
        r7f_invalidate_picture();
}

/* Unloads and rebuilds everything that lives in video memory. */
static void _r7f_rebuild_video_resources(void)
{
    r7f_invalidate_picture();
    al_stop_timer(r7f_timer);
    r7f_unload_atlases();
    r7f_unload_resources();
    r7f_reload_resources();
    r7f_rebuild_atlases();
    al_start_timer(r7f_timer);
}

int r7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick)
{
    int count = al_is_joystick_installed() ? al_get_num_joysticks() : 0;
    for(int i = 0; i < count && i < R7F_MAX_JOYSTICKS; i++)
    {
        if(r7f_joystick[i] && r7f_joystick[i] == joystick)
            return i;
    }
    return -1;
}

static void _r7f_handle_joystick_state(ALLEGRO_EVENT *event)
{
    int number = r7f_get_joystick_number(event->joystick.id);
    if(number >= 0)
    {
        al_get_joystick_state(r7f_joystick[number], &r7f_joystick_state[number]);
        r7f_joystick_state_updated[number] = true;
    }
    _r7f_input_handle_joystick_event(event);
}

static void _r7f_handle_joystick_configuration(ALLEGRO_EVENT *event)
{
    al_reconfigure_joysticks();
    memset(r7f_joystick, 0, sizeof(r7f_joystick));
    memset(r7f_joystick_state_updated, 0, sizeof(r7f_joystick_state_updated));
    memset(r7f_joystick_state, 0, sizeof(r7f_joystick_state));
    int count = al_get_num_joysticks();
    for(int i = 0; i < count && i < R7F_MAX_JOYSTICKS; i++)
        r7f_joystick[i] = al_get_joystick(i);
    _r7f_input_handle_joystick_event(event);
}

static void _r7f_handle_timer_event(ALLEGRO_EVENT *event)
{
    if(event->any.timestamp - _r7f_last_timer_tick_timestamp >= _r7f_timer_tick_minimum_time)
    {
        _r7f_logic_ticks++;
        _r7f_last_timer_tick_timestamp = event->any.timestamp;
    }
}

static void _r7f_handle_resize(ALLEGRO_EVENT *event)
{
    al_acknowledge_resize(event->display.source);
    r7f_handle_menu_resize();
    if(!(r7f_flags & R7F_INIT_OPENGL))
        _r7f_rebuild_video_resources();
    handle_view_resize();
    if(r7f_display && r7f_config)
    {
        _r7f_config_set_int(r7f_config, "R7F", "display_width", al_get_display_width(r7f_display));
        _r7f_config_set_int(r7f_config, "R7F", "display_height", al_get_display_height(r7f_display));
    }
}

static void _r7f_handle_halt(void)
{
    al_stop_timer(r7f_timer);
    r7f_unload_atlases();
    r7f_unload_resources();
    r7f_halted = 1;
    if(r7f_stream)
        r7f_pause_music();
    if(r7f_config)
        r7f_save_config();
    if(r7f_user_data)
        r7f_save_user_data();
}

static void _r7f_handle_resume(ALLEGRO_EVENT *event)
{
    if(event->display.source)
        al_acknowledge_drawing_resume(event->display.source);
    r7f_halted = 0;
    r7f_reload_resources();
    r7f_rebuild_atlases();
    if(r7f_stream)
        r7f_resume_music();
    if(r7f_current_view)
        r7f_set_clipping_rectangle(0, 0, 0, 0);
    al_start_timer(r7f_timer);
}

void r7f_event_handler(ALLEGRO_EVENT *event)
{
    _r7f_handle_keyboard_event(event);
    _r7f_handle_mouse_event(event);
    _r7f_handle_touch_event(event);
    switch(event->type)
    {
        case ALLEGRO_EVENT_JOYSTICK_AXIS:
        case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
        case ALLEGRO_EVENT_JOYSTICK_BUTTON_UP:
            _r7f_handle_joystick_state(event);
            break;
        case ALLEGRO_EVENT_JOYSTICK_CONFIGURATION:
            _r7f_handle_joystick_configuration(event);
            break;
        case ALLEGRO_EVENT_TIMER:
            _r7f_handle_timer_event(event);
            break;
        case ALLEGRO_EVENT_DISPLAY_RESIZE:
            _r7f_handle_resize(event);
            break;
        case ALLEGRO_EVENT_DISPLAY_CLOSE:
            if(event->display.source == r7f_display)
                r7f_exit();
            break;
        case ALLEGRO_EVENT_DISPLAY_FOUND:
            _r7f_rebuild_video_resources();
            break;
        case ALLEGRO_EVENT_DISPLAY_HALT_DRAWING:
            _r7f_handle_halt();
            break;
        case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
            _r7f_handle_resume(event);
            break;
        case ALLEGRO_EVENT_MENU_CLICK:
            r7f_process_menu_click(static_cast<int>(event->user.data1), r7f_app_data);
            break;
        default:
            break;
    }
}

/* ---- state copies ------------------------------------------------------- */

void r7f_store_state(R7F_VIEW *storage)
{
    if(storage && r7f_current_view)
        *storage = *r7f_current_view;
}

void r7f_restore_state(const R7F_VIEW *storage)
{
    if(storage && r7f_current_view)
        *r7f_current_view = *storage;
}

bool r7f_push_state(int flags)
{
    if(r7f_state_stack_size >= R7F_MAX_STATES)
        return false;
    al_store_state(&r7f_state_stack[r7f_state_stack_size++], flags);
    return true;
}

bool r7f_pop_state(void)
{
    if(r7f_state_stack_size <= 0)
        return false;
    al_restore_state(&r7f_state_stack[--r7f_state_stack_size]);
    return true;
}
