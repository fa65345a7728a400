/* preferences: the preference members, their storage, the resource scale and the
   video mode change. */
#include "game/preferences.h"
#include "game/instance.h"
#include "r7f/r7f.h"

#include <cstdio>
#include <cstdlib>

// Fills the preference array with defaults, then overlays what the two configurations hold; saving
// walks the same table of stored preferences the other way, so a key has one home for both
// directions. Saving changes the configurations in memory only. The rest deals with the display: a
// resource scale picked by its size, a test of window sizes against the monitor, and a mode change
// that puts a plain window up when the display was lost. Both configurations have to be loaded
// before the preferences are.
const int32_t qb_video_mode[QB_VIDEO_MODES][2] = {
    {0, 0}, {854, 480}, {1280, 720}, {1706, 960}, {1920, 1080}, {2560, 1440}, {3414, 1920}, {0, 0},
};

static const char *const QB_PREFERENCES_SECTION = "Preferences";
static const char *const QB_CONFIG_SECTION = "Config";

/* where each stored preference lives; the controls option is not stored */
typedef struct
{
    int index;
    const char *key;
    bool in_settings;
} QB_STORED_PREFERENCE;

static const QB_STORED_PREFERENCE _qb_stored_preference[] = {
    {QB_PREFERENCE_VIDEO_MODE, "Video Mode", true},
    {QB_PREFERENCE_MUSIC_VOLUME, "Music Volume", false},
    {QB_PREFERENCE_SOUND_VOLUME, "Sound Volume", false},
    {QB_PREFERENCE_UPLOAD_SCORES, "Upload Scores", false},
    {QB_PREFERENCE_DISABLE_CENSORSHIP, "Disable Censorship", false},
    {QB_PREFERENCE_FIRST_RUN, "First Run", false},
};

// Indexed by the QB_PREFERENCE_ numbers, not by the order of the stored table: both volumes 100,
// score upload and first run on, the rest 0.
static const int32_t _qb_preference_default[QB_PREFERENCES] = {0, 100, 100, 1, 1, 0, 0};

/* Applies the range rule of a preference to a stored value. */
static int32_t _qb_checked_preference(int index, int32_t value)
{
    // A volume outside 0 to 200 goes back to 100 rather than to the nearer limit, so 250 gives
    // 100. Text that is no number arrives here as 0 and is kept as silence.
    if(index == QB_PREFERENCE_MUSIC_VOLUME || index == QB_PREFERENCE_SOUND_VOLUME)
        return value >= 0 && value <= 200 ? value : 100;
    if(index == QB_PREFERENCE_UPLOAD_SCORES)
        return value < 0 ? 1 : value;
    return value;
}

void qb_load_preferences(QB_INSTANCE *instance)
{
    for(int i = 0; i < QB_PREFERENCES; i++)
        instance->preference[i] = _qb_preference_default[i];
    for(const QB_STORED_PREFERENCE &stored : _qb_stored_preference)
    {
        // A missing configuration or key leaves the default set above.
        ALLEGRO_CONFIG *config = stored.in_settings ? r7f_config : r7f_user_data;
        const char *section = stored.in_settings ? QB_CONFIG_SECTION : QB_PREFERENCES_SECTION;
        const char *value = config ? al_get_config_value(config, section, stored.key) : nullptr;
        if(value)
            instance->preference[stored.index] = _qb_checked_preference(stored.index, atoi(value));
    }
    // Stored as a percentage, passed on as a factor: 150 becomes 1.5. The music volume is only
    // loaded here, not applied.
    r7f_set_sound_volume(static_cast<float>(instance->preference[QB_PREFERENCE_SOUND_VOLUME]) / 100.0f);
}

void qb_save_preferences(QB_INSTANCE *instance)
{
    char text[32];
    for(const QB_STORED_PREFERENCE &stored : _qb_stored_preference)
    {
        ALLEGRO_CONFIG *config = stored.in_settings ? r7f_config : r7f_user_data;
        if(!config)
            continue;
        // One buffer serves all keys, since Allegro keeps its own copy of the value.
        snprintf(text, sizeof(text), "%d", instance->preference[stored.index]);
        al_set_config_value(config, stored.in_settings ? QB_CONFIG_SECTION : QB_PREFERENCES_SECTION, stored.key,
                            text);
    }
}

float qb_resource_scale_for_display(int width, int height)
{
    static const float candidate[5] = {1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    static const float scale[4] = {1.0f, 2.0f, 2.0f, 3.0f};
    for(int i = 0; i < 5; i++)
    {
        // The first candidate too big for the display ends the search and the one before it
        // decides. For 1920 by 1080, 1280 by 960 fits but 1920 by 1440 does not, so i is 3 and
        // scale[2] gives 2.0. A display below 640 by 480 still gets 1.0.
        if(640.0f * candidate[i] > static_cast<float>(width) || 480.0f * candidate[i] > static_cast<float>(height))
            return scale[i > 0 ? i - 1 : 0];
    }
    return 4.0f;
}

void qb_initialize_video_mode(QB_INSTANCE *instance)
{
    if(!r7f_display)
        return;
    instance->resource_scale =
        qb_resource_scale_for_display(al_get_display_width(r7f_display), al_get_display_height(r7f_display));
}

/* Makes again what lived in video memory; the failed change already unloaded it. */
static void _qb_rebuild_after_new_display(void)
{
    r7f_reload_resources();
    r7f_rebuild_atlases();
    if(r7f_default_view)
    {
        r7f_default_view->dirty = true;
        r7f_select_view(r7f_default_view);
    }
}

bool qb_set_video_mode(int width, int height, int flags)
{
    if(!(flags & R7F_INIT_FULLSCREEN))
    {
        // Each side is raised by itself: 800 by 600 becomes 854 by 600.
        width = width < QB_MIN_WINDOW_WIDTH ? QB_MIN_WINDOW_WIDTH : width;
        height = height < QB_MIN_WINDOW_HEIGHT ? QB_MIN_WINDOW_HEIGHT : height;
    }
    int result = r7f_set_gfx_mode(width, height, flags);
    if(result != R7F_MODE_CHANGE_FAILED && result != R7F_MODE_RESIZE_FAILED)
        return true;
    /* The change left no display: a plain window in its place, and everything that
       lived in video memory made again. */
    if(r7f_display)
        return false;
    // The other flags are kept. The result stays false even when this window opens, because the
    // asked mode was not set.
    r7f_set_gfx_mode(QB_MIN_WINDOW_WIDTH, QB_MIN_WINDOW_HEIGHT, flags & ~R7F_INIT_FULLSCREEN);
    if(r7f_display)
        _qb_rebuild_after_new_display();
    return false;
}

bool qb_video_mode_fits(int mode, int monitor_width, int monitor_height)
{
    if(mode == 1)
        return monitor_width > 960 && monitor_height > 720;
    if(mode == 2)
        return monitor_width > 1280 && monitor_height > 960;
    return true;
}

bool qb_video_mode_okay(int mode)
{
    ALLEGRO_MONITOR_INFO info;
    // With no monitor information the size counts as 0 by 0, which refuses modes 1 and 2 and
    // accepts the others.
    if(!al_get_monitor_info(0, &info))
        return qb_video_mode_fits(mode, 0, 0);
    return qb_video_mode_fits(mode, info.x2 - info.x1, info.y2 - info.y1);
}
