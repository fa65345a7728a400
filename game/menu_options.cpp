/* menu_options: the options menu and its value buttons. */
#include "game/menu_options.h"
#include "game/menu_options_internal.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/music_queue.h"
#include "game/preferences.h"
#include "r7f/r7f.h"

#include <cstdio>

// Builds the options menu from the instance's preferences and handles its buttons. A press changes
// one preference, applies volume and video changes at once, and then has the whole menu built
// again, since the value texts are made only at build time. The selected index is read before a
// rebuild and set again after it, which works because the rows come in the same order each time.
// Values change in memory only, until BACK stores them.
static const int QB_OPTIONS_LEFT_X = 247;
static const int QB_OPTIONS_RIGHT_X = 607;
static const int QB_VOLUME_STEP = 5;
static const int QB_VOLUME_MAX = 200;
static const int QB_CONTROLS_MAX = 2;

// Takes the size of adapter 0 as the difference of its corner coordinates, so x from 0 to 1920
// gives a width of 1920. On failure both outputs are left untouched.
static bool qb_options_monitor_size(int *width, int *height)
{
    ALLEGRO_MONITOR_INFO info;
    if(!al_get_monitor_info(0, &info))
        return false;
    *width = info.x2 - info.x1;
    *height = info.y2 - info.y1;
    return true;
}

// The video mode code reaches the display only through these two pointers, so replacing them
// redirects the monitor query and the mode change without touching the logic.
QB_OPTIONS_DISPLAY qb_options_display = {qb_options_monitor_size, qb_set_video_mode};

static QB_INSTANCE *qb_menu_instance(void *data)
{
    return static_cast<QB_INSTANCE *>(data);
}

/* ---- building --------------------------------------------------------------- */

/* appends a value row: its label, the value with its description, and the two buttons */
static int qb_options_value_rows(QB_MENU_ROW_SPEC *rows, const char *label, const char *value,
                                 const char *description, int y, R7F_GUI_ELEMENT_PROC left,
                                 R7F_GUI_ELEMENT_PROC right)
{
    int f = QB_MENU_FONT_SMALL;
    rows[0] = {label, QB_MENU_CENTRE_X, y, f, QB_MENU_LABEL, nullptr, nullptr};
    rows[1] = {value, QB_MENU_CENTRE_X, y + 32, f, QB_MENU_ROW, nullptr, description};
    rows[2] = {"<", QB_OPTIONS_LEFT_X, y + 32, f, QB_MENU_ROW, left, nullptr};
    rows[3] = {">", QB_OPTIONS_RIGHT_X, y + 32, f, QB_MENU_ROW, right, nullptr};
    return 4;
}

int qb_create_options_menu(const char *title, const char *back, QB_INSTANCE *instance)
{
    // The pointers themselves are kept, not the text, so a caption must outlive later rebuilds; a
    // string literal does.
    if(title)
        instance->options_title_caption = title;
    if(back)
        instance->options_back_caption = back;
    const int32_t *preference = instance->preference;
    // Sixteen bytes hold any 32-bit value with its percent sign: the longest, -2147483648%, takes
    // 12 characters and the terminator.
    char music[16], sound[16];
    snprintf(music, sizeof(music), "%d%%", preference[QB_PREFERENCE_MUSIC_VOLUME]);
    snprintf(sound, sizeof(sound), "%d%%", preference[QB_PREFERENCE_SOUND_VOLUME]);
    const char *video = preference[QB_PREFERENCE_VIDEO_MODE] != 0 ? "WINDOW" : "FULL SCREEN";
    const char *upload = preference[QB_PREFERENCE_UPLOAD_SCORES] == 0 ? "NO" : "YES";
    // Exactly filled: one title, four settings of four rows each, and BACK make 1 + 16 + 1 = 18.
    // Another setting needs four more entries.
    QB_MENU_ROW_SPEC rows[18];
    int n = 0;
    rows[n++] = {instance->options_title_caption ? instance->options_title_caption : "OPTIONS", QB_MENU_CENTRE_X, 0,
                 QB_MENU_FONT_LARGE, QB_MENU_LABEL, nullptr, nullptr};
    n += qb_options_value_rows(rows + n, "VIDEO MODE", video, "Current Video Mode", 48,
                               _qb_menu_proc_options_video_mode_toggle, _qb_menu_proc_options_video_mode_toggle);
    n += qb_options_value_rows(rows + n, "MUSIC VOLUME", music, "Volume of Music Playback", 112,
                               qb_menu_proc_options_music_left, qb_menu_proc_options_music_right);
    n += qb_options_value_rows(rows + n, "SOUND VOLUME", sound, "Volume of Sound Effects Playback", 176,
                               qb_menu_proc_options_sound_left, qb_menu_proc_options_sound_right);
    n += qb_options_value_rows(rows + n, "UPLOAD SCORES", upload, "Score Upload Setting", 240,
                               qb_menu_proc_options_internet_left, qb_menu_proc_options_internet_right);
    rows[n++] = {instance->options_back_caption ? instance->options_back_caption : "BACK", QB_MENU_CENTRE_X, 312,
                 QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_options_back, nullptr};
    // The old list is cleared while the slot still refers to it; the assignment below then
    // replaces the pointer.
    qb_menu_clear_slot(QB_MENU_OPTIONS, instance);
    instance->menu[QB_MENU_OPTIONS] = qb_menu_build(rows, n, 0.0f, 480.0f, instance);
    return 1;
}

/* ---- value buttons ------------------------------------------------------------ */

/* Rebuilds the menu with the new value; the pressed button stays selected. */
static void qb_options_rebuild(QB_INSTANCE *instance, int selection)
{
    // Null captions leave the stored ones in place, so a first-run setup keeps its own title and
    // back text through every change.
    qb_create_options_menu(nullptr, nullptr, instance);
    qb_menu_set_current_selection(selection, instance);
}

/* changes one preference through step and rebuilds */
static int qb_options_change(void *data, int index, int (*step)(int value))
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Read before the rebuild, which clears the slot that holds the pressed button.
    int selection = qb_menu_current_selection(instance);
    instance->preference[index] = step(instance->preference[index]);
    // Percent becomes a factor, so 100 gives 1.0 and the top setting of 200 gives 2.0. Without a
    // music queue the preference still changes.
    if(index == QB_PREFERENCE_MUSIC_VOLUME && instance->music_queue)
        qb_set_music_base_volume(instance->music_queue, static_cast<float>(instance->preference[index]) / 100.0f);
    if(index == QB_PREFERENCE_SOUND_VOLUME)
        r7f_set_sound_volume(static_cast<float>(instance->preference[index]) / 100.0f);
    qb_options_rebuild(instance, selection);
    return 1;
}

// Stops at 0 instead of wrapping: 100 becomes 95, and a stored 3 becomes 0.
static int qb_volume_down(int value)
{
    return value - QB_VOLUME_STEP < 0 ? 0 : value - QB_VOLUME_STEP;
}

// Stops at 200 instead of wrapping: 195 becomes 200, and so does 198.
static int qb_volume_up(int value)
{
    return value + QB_VOLUME_STEP > QB_VOLUME_MAX ? QB_VOLUME_MAX : value + QB_VOLUME_STEP;
}

// With the two settings 0 and 1, stepping either way swaps them: here 0 wraps to 1 and 1 drops to
// 0.
static int qb_upload_left(int value)
{
    return value == 0 ? 1 : value - 1;
}

// Any positive value goes to 0, and 0 goes to 1.
static int qb_upload_right(int value)
{
    return value > 0 ? 0 : value + 1;
}

// Cycles downwards through 2, 1, 0 and back to 2; a negative value also lands on 2.
static int qb_controls_left(int value)
{
    return value <= 0 ? QB_CONTROLS_MAX : value - 1;
}

// Cycles upwards through 0, 1, 2 and back to 0; a value above 2 also lands on 0.
static int qb_controls_right(int value)
{
    return value >= QB_CONTROLS_MAX ? 0 : value + 1;
}

int qb_menu_proc_options_music_left(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_MUSIC_VOLUME, qb_volume_down);
}

int qb_menu_proc_options_music_right(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_MUSIC_VOLUME, qb_volume_up);
}

int qb_menu_proc_options_sound_left(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_SOUND_VOLUME, qb_volume_down);
}

int qb_menu_proc_options_sound_right(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_SOUND_VOLUME, qb_volume_up);
}

int qb_menu_proc_options_internet_left(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_UPLOAD_SCORES, qb_upload_left);
}

int qb_menu_proc_options_internet_right(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_UPLOAD_SCORES, qb_upload_right);
}

int qb_menu_proc_options_controls_left(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_CONTROLS, qb_controls_left);
}

int qb_menu_proc_options_controls_right(void *data, int, R7F_GUI *)
{
    return qb_options_change(data, QB_PREFERENCE_CONTROLS, qb_controls_right);
}

/* ---- video mode ----------------------------------------------------------------- */

void qb_options_window_size(int monitor_width, int monitor_height, int *width, int *height)
{
    // Starts at the last row, which stands if every size fits. The loop stops at the first size
    // that reaches the monitor's width or height and takes the row before it: if row 4 is the
    // first too large, row 3 is used. This relies on the table running from small to large. A
    // window equal to the monitor in either direction counts as too large.
    int row = 6;
    for(int i = 1; i <= 6; i++)
        if(qb_video_mode[i][0] >= monitor_width || qb_video_mode[i][1] >= monitor_height)
        {
            row = i - 1;
            break;
        }
    /* a monitor no larger than the smallest window still gets that window */
    if(row < 1)
        row = 1;
    *width = qb_video_mode[row][0];
    *height = qb_video_mode[row][1];
}

// Does nothing while no configuration is loaded, so the mode change itself does not depend on one.
static void qb_options_set_config(const char *key, const char *value)
{
    if(r7f_config)
        al_set_config_value(r7f_config, "R7F", key, value);
}

static void qb_options_apply_video_mode(int mode)
{
    if(mode == 1)
    {
        qb_options_set_config("force_window", "true");
        qb_options_set_config("force_resizable", "true");
        qb_options_set_config("force_fullscreen", "false");
        int monitor_width = 0, monitor_height = 0;
        // A failed query counts as a monitor of 0 by 0, which leads qb_options_window_size to the
        // smallest window.
        if(!qb_options_display.monitor_size(&monitor_width, &monitor_height))
            monitor_width = monitor_height = 0;
        int width, height;
        qb_options_window_size(monitor_width, monitor_height, &width, &height);
        qb_options_display.set_mode(width, height, R7F_INIT_RESIZABLE);
        return;
    }
    qb_options_set_config("force_window", "false");
    qb_options_display.set_mode(640, 480, R7F_INIT_FULLSCREEN);
}

int _qb_menu_proc_options_video_mode_toggle(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    int selection = qb_menu_current_selection(instance);
    // A reference into the preferences, so the new value is already in place when the rebuild
    // below makes the caption, and is still current when the mode is applied.
    int32_t &mode = instance->preference[QB_PREFERENCE_VIDEO_MODE];
    mode = mode <= 0 ? 1 : 0;
    qb_options_rebuild(instance, selection);
    // Halted during the mode change, so that no timer events pile up while the display is being
    // switched.
    if(r7f_timer)
        al_stop_timer(r7f_timer);
    qb_options_apply_video_mode(mode);
    if(r7f_timer)
        al_start_timer(r7f_timer);
    qb_menu_set_current_selection(selection, instance);
    return 1;
}

/* ---- leaving -------------------------------------------------------------------- */

int qb_menu_proc_options_back(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Cleared before saving, so the stored preferences already record that the first run is over.
    instance->preference[QB_PREFERENCE_FIRST_RUN] = 0;
    qb_save_preferences(instance);
    qb_select_menu(QB_MENU_MAIN, instance);
    return 1;
}
