/* menu_profile: the profile, stats and legacy import menus. */
#include "game/menu_profile.h"
#include "game/instance.h"
#include "game/leaderboard_screen.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/menu_dialog.h"
#include "game/text.h"
#include "modules/profile.h"
#include "r7f/config.h"
#include "r7f/log.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

// Builds each screen by filling an array of row specs and passing it to qb_menu_build_dynamic, so
// the screens take turns in one shared dynamic slot. Building and showing are separate steps: the
// two create functions only build, and the caller has to select the slot. Row procedures receive
// the instance as their untyped data pointer. The import path keeps state between calls: the
// profiles read from the old file stay in instance->legacy_profiles from the build until a row
// procedure takes one or cancels.
static const uint32_t QB_TICKS_PER_HOUR = 216000;
static const int QB_STAT_ROWS = 7;
static const int QB_STAT_TEXT = 64;

static QB_INSTANCE *qb_menu_instance(void *data)
{
    return static_cast<QB_INSTANCE *>(data);
}

/* ---- profile menu ------------------------------------------------------------- */

void qb_create_profile_menu(QB_INSTANCE *instance)
{
    const char *name = instance->profile ? instance->profile->name : "";
    // Six is the largest case, reached when the RENAME row is present. A new row needs a larger
    // array, as nothing checks n.
    QB_MENU_ROW_SPEC rows[6];
    int n = 0;
    rows[n++] = {name, QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_LABEL, nullptr, nullptr};
    rows[n++] = {"HIGH SCORES", QB_MENU_CENTRE_X, 48, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW,
                 qb_menu_proc_profile_high_scores, "See Your Personal Bests"};
    rows[n++] = {"STATS", QB_MENU_CENTRE_X, 96, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_profile_stats,
                 "Various Game Stats"};
    int y = 144;
    // With platform integration the name cannot be changed here, so the rows below move up to
    // close the gap: UNLOCK CONTENT and BACK are at 144 and 192 instead of 192 and 240.
    if(!instance->platform_integration)
    {
        rows[n++] = {"RENAME", QB_MENU_CENTRE_X, y, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW,
                     qb_menu_proc_profile_rename, "Set Profile Name"};
        y += 48;
    }
    rows[n++] = {"UNLOCK CONTENT", QB_MENU_CENTRE_X, y, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW,
                 qb_menu_proc_profile_unlock, "Unlock All Levels and Game Modes"};
    rows[n++] = {"BACK", QB_MENU_CENTRE_X, y + 48, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_profile_back,
                 nullptr};
    qb_menu_build_dynamic(rows, n, instance);
}

int qb_menu_proc_profiles_view(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    qb_create_profile_menu(instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_profile_high_scores(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // The stored selection is reset to the same mode 0 and type 0 that are passed to the builder
    // below, so the state and the screen agree.
    instance->leaderboard_mode_slot = 0;
    instance->leaderboard_type = 0;
    instance->highlight_on = 0;
    qb_create_high_scores_menu(0, 0, instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_profile_rename(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // The entry starts from the current name. Without a text entry or a profile this step is
    // skipped, but the name menu is still built and shown.
    if(instance->text_entry && instance->profile)
        qb_begin_text_entry(instance->text_entry, instance->profile->name);
    qb_create_name_entry_menu(instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_profile_unlock(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    /* the question is asked only where its dialog exists */
    if(instance->menu[QB_MENU_PROFILE_UNLOCK])
        qb_select_menu(QB_MENU_PROFILE_UNLOCK, instance);
    return 1;
}

int qb_menu_proc_profile_back(void *data, int, R7F_GUI *)
{
    qb_select_menu(QB_MENU_GAME, qb_menu_instance(data));
    return 1;
}

int qb_menu_proc_profiles_back(void *data, int element, R7F_GUI *gui)
{
    return qb_menu_proc_profile_back(data, element, gui);
}

/* ---- stats -------------------------------------------------------------------- */

void qb_format_play_time(uint32_t ticks, char *text, size_t size)
{
    // At 60 ticks a second a minute is 3600 ticks and an hour 216000. For 234420 ticks the minutes
    // are 65 % 60 = 5, the seconds 3907 % 60 = 7 and the hours 1, which prints "  1:05:07". Below
    // an hour four spaces stand in for the hours and their colon, so both forms are nine
    // characters wide up to 999 hours.
    int minutes = static_cast<int>(ticks / 3600 % 60);
    int seconds = static_cast<int>(ticks / 60 % 60);
    if(ticks >= QB_TICKS_PER_HOUR)
        snprintf(text, size, "%3d:%02d:%02d", static_cast<int>(ticks / QB_TICKS_PER_HOUR), minutes, seconds);
    else
        snprintf(text, size, "    %02d:%02d", minutes, seconds);
}

/* Counted over a sorted copy: the history grows with every game. */
int qb_count_unique_words(const uint32_t *history, uint32_t count)
{
    // A null history or a zero count gives 0 before the pointer is used; the empty profile of the
    // stats screen relies on this.
    if(!history || count == 0)
        return 0;
    // std::unique drops only neighbouring duplicates, so the values must be sorted first: 7, 3, 7
    // becomes 3, 7, 7 and counts as 2. Sorting the copy leaves the order of the history itself
    // untouched.
    std::vector<uint32_t> sorted(history, history + count);
    std::sort(sorted.begin(), sorted.end());
    return static_cast<int>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

int qb_menu_proc_profile_stats(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Stands in when no profile is loaded. Its members are all zero or null, so the screen shows
    // zeros and the code below needs no null checks.
    static const QB_PROFILE empty = {};
    const QB_PROFILE *profile = instance->profile ? instance->profile : &empty;
    char play_time[32];
    qb_format_play_time(profile->play_ticks, play_time, sizeof(play_time));
    char text[QB_STAT_ROWS][QB_STAT_TEXT];
    // Label and field widths add up to 20 characters on every line, for example 15 + 5 here and 11
    // + 9 for the play time, so the centred rows line up while the numbers fit their fields.
    snprintf(text[0], QB_STAT_TEXT, "GAMES PLAYED   %5d", static_cast<int>(profile->games_played));
    snprintf(text[1], QB_STAT_TEXT, "PLAY TIME  %s", play_time);
    snprintf(text[2], QB_STAT_TEXT, "WORDS         %6lu", static_cast<unsigned long>(profile->history_count));
    snprintf(text[3], QB_STAT_TEXT, "UNIQUE WORDS  %6d",
             qb_count_unique_words(profile->history, profile->history_count));
    snprintf(text[4], QB_STAT_TEXT, "MOVES         %6lu", static_cast<unsigned long>(profile->moves));
    snprintf(text[5], QB_STAT_TEXT, "UNDOS         %6lu", static_cast<unsigned long>(profile->undos));
    snprintf(text[6], QB_STAT_TEXT, "INVALID WORDS %6lu", static_cast<unsigned long>(profile->invalid_words));
    QB_MENU_ROW_SPEC rows[QB_STAT_ROWS + 2];
    rows[0] = {"STATS", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_LABEL_BORROW, nullptr, nullptr};
    // Row 0 is the title, so stat i goes to row i + 1. The last one is at 48 + 32 * 6 = 240, above
    // BACK at 280. The strings are in a local array that ends with this function; their rows take
    // QB_MENU_ROW, while the literals take the _BORROW kinds.
    for(int i = 0; i < QB_STAT_ROWS; i++)
        rows[i + 1] = {text[i], QB_MENU_CENTRE_X, 48 + 32 * i, QB_MENU_FONT_SMALL, QB_MENU_ROW, qb_menu_proc_nop,
                       nullptr};
    rows[QB_STAT_ROWS + 1] = {"BACK", QB_MENU_CENTRE_X, 280, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW,
                              qb_menu_proc_profile_stats_back, nullptr};
    qb_menu_build_dynamic(rows, QB_STAT_ROWS + 2, instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_profile_stats_back(void *data, int, R7F_GUI *)
{
    // Only the contents are rebuilt, because the stats procedure has already selected the dynamic
    // slot.
    qb_create_profile_menu(qb_menu_instance(data));
    return 1;
}

/* ---- legacy import ------------------------------------------------------------- */

static void qb_release_legacy_profiles(QB_INSTANCE *instance)
{
    // The pointer is cleared at once, so the repeated releases along the import path never pass on
    // profiles that were already destroyed.
    qb_destroy_legacy_profiles(instance->legacy_profiles);
    instance->legacy_profiles = nullptr;
}

static void _qb_report_failed_import(const char *file, int error)
{
    // A nonzero error is a file error with its own text; zero means that reading reported no error
    // but gave no usable profiles.
    if(error)
        r7f_log(R7F_LOG_ERROR, "Cannot import profiles from %s: %s", file, r7f_file_error_text(error));
    else
        r7f_log(R7F_LOG_ERROR, "Cannot import profiles from %s: it is not a profile file of an older version, or it "
                "is damaged.", file);
}

// On success the profiles stay with the instance, because the row procedures need them later.
// Every false return leaves legacy_profiles null.
bool qb_create_import_profile_menu(QB_INSTANCE *instance)
{
    // Profiles left from an earlier build are released before the pointer is overwritten, or they
    // would be lost.
    qb_release_legacy_profiles(instance);
    int error = 0;
    instance->legacy_profiles = instance->import_file ? qb_read_legacy_profiles(instance->import_file, &error) : nullptr;
    QB_LEGACY_PROFILES *legacy = instance->legacy_profiles;
    if(!legacy || legacy->count <= 0 || !legacy->profile)
    {
        // Having no import file is not an error and is not logged.
        if(instance->import_file)
            _qb_report_failed_import(instance->import_file, error);
        qb_release_legacy_profiles(instance);
        qb_menu_clear_slot(QB_MENU_DYNAMIC, instance);
        return false;
    }
    /* the title, one row per profile that fits the list, and CANCEL */
    int shown = std::min<int>(legacy->count, R7F_GUI_MAX_ELEMENTS - 2);
    std::vector<QB_MENU_ROW_SPEC> rows;
    rows.push_back({"IMPORT PROFILE", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_LABEL, nullptr, nullptr});
    // Profile i becomes element i + 1 because the title is element 0; _qb_menu_proc_import_profile
    // undoes this shift. With three profiles the rows are at 48, 96 and 144, and CANCEL follows at
    // 192.
    for(int i = 0; i < shown; i++)
        rows.push_back({legacy->profile[i].name, QB_MENU_CENTRE_X, 48 * (i + 1), QB_MENU_FONT_LARGE, QB_MENU_ROW,
                        _qb_menu_proc_import_profile, nullptr});
    rows.push_back({"CANCEL", QB_MENU_CENTRE_X, 48 * (shown + 1), QB_MENU_FONT_LARGE, QB_MENU_ROW,
                    _qb_menu_proc_import_profile_cancel, nullptr});
    if(!qb_menu_build_dynamic(rows.data(), static_cast<int>(rows.size()), instance))
    {
        qb_release_legacy_profiles(instance);
        return false;
    }
    return true;
}

int _qb_menu_proc_import_profile(void *data, int element, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Element 1 is profile 0. The flags are cleared only after a successful take, so a failed one
    // leaves them as they are. The take must come before the release below, which destroys its
    // source.
    if(instance->profile && qb_take_legacy_profile(instance->legacy_profiles, element - 1, instance->profile))
        instance->profile->flags = 0;
    qb_release_legacy_profiles(instance);
    qb_select_menu(QB_MENU_MAIN, instance);
    return 1;
}

int _qb_menu_proc_import_profile_cancel(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    qb_select_menu(QB_MENU_MAIN, instance);
    qb_release_legacy_profiles(instance);
    return 1;
}
