/* leaderboard_screen: the leaderboard and high-score screens. Names and extras of a
   downloaded board come from outside: they only ever stand in captions and
   descriptions as text (never as a format), are measured with the menu's own cell
   walk, and bytes that are no UTF-8 character are shown as "?" in descriptions. */
#include "game/leaderboard_screen.h"
#include "game/leaderboard_screen_internal.h"
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/menu_profile.h"
#include "game/music_queue.h"
#include "game/particles.h"
#include "game/scoring.h"
#include "game/session.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "online/leaderboard.h"
#include "r7f/async_loader.h"
#include "r7f/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds the online leaderboard and personal high-score menus and answers their buttons. An arrow
// picks another slot or type, its procedure rebuilds the whole menu through _qb_leaderboard_show
// or _qb_high_scores_show, and the leaderboard also asks for a new download. Both screens share
// leaderboard_mode_slot in the instance. Until a board has landed, placeholder rows stand in for
// its entries. Slots come in two runs, the built-in modes from 0 and the stories from
// QB_MODE_STORY, so the stepping functions have to jump the gap between them.
static const int QB_ROW_CELLS = 21;
// A name shortened to this limit keeps 17 characters and gains the two-byte mark, which counts 19,
// so the word beside it still gets a limit of 20 - 19 = 1. A larger value here could bring that
// limit to 0, which _qb_truncate_string ignores.
static const unsigned QB_BEST_WORD_NAME_CELLS = 18;
// Counted in characters, not bytes, so a multi-byte character is never cut in half.
static const int QB_DESCRIPTION_NAME_LIMIT = 64;
// The two arrows stand symmetrically about x = 427, which is (267 + 587) / 2.
static const int QB_LEFT_ARROW_X = 267;
static const int QB_RIGHT_ARROW_X = 587;

// The menu procedures receive the instance as untyped data, so whatever registers or calls them
// must pass a QB_INSTANCE.
static QB_INSTANCE *qb_screen_instance(void *data)
{
    return static_cast<QB_INSTANCE *>(data);
}

/* ---- rows ------------------------------------------------------------------ */

/* steps of a string, counted as the menu's cell walk counts them */
static unsigned _qb_length(const ALLEGRO_USTR *s)
{
    // Uses the same UTF-8 walk as the cut in _qb_truncate_string, so that a limit and the byte
    // offset found for it agree on malformed bytes too.
    return static_cast<unsigned>(r7f_utf8_count(al_cstr(s), al_ustr_size(s)));
}

// Works in place. A string that already fits is left as it is, and so is any string when n is 0,
// so callers must keep n at 1 or more.
void _qb_truncate_string(ALLEGRO_USTR *s, unsigned n)
{
    if(!s || n < 1 || n >= _qb_length(s))
        return;
    // Cuts at a character boundary after n - 1 steps, which leaves one cell for the mark. With n =
    // 5, "ABCDEFG" becomes "ABCD" plus the mark.
    al_ustr_truncate(s, static_cast<int>(r7f_utf8_offset(al_cstr(s), al_ustr_size(s), n - 1)));
    // Trailing spaces go first, so the mark follows a letter directly; the result may then be
    // shorter than n cells.
    while(al_ustr_size(s) > 0 && al_cstr(s)[al_ustr_size(s) - 1] == ' ')
        al_ustr_truncate(s, static_cast<int>(al_ustr_size(s)) - 1);
    // The backslash and the dot are two bytes of text but stand for a single ellipsis cell in a
    // menu caption.
    al_ustr_append_cstr(s, "\\.");
}

/* the word whose index the extra names, or none */
static const char *_qb_extra_word(const char *extra, const QB_DICTIONARY *dictionary)
{
    // The digit test also turns away an empty string, and the leading blanks and signs that strtol
    // would accept, so the index can't be negative.
    if(!extra || !dictionary || extra[0] < '0' || extra[0] > '9')
        return nullptr;
    char *end = nullptr;
    // strtol reports overflow only through errno and doesn't clear it on success, so an old error
    // has to be wiped before the call.
    errno = 0;
    long index = strtol(extra, &end, 10);
    // The whole text must be a number inside the dictionary: "12x" leaves end at the x and is
    // refused.
    if(errno || *end || index >= dictionary->count)
        return nullptr;
    return qb_get_dictionary_word(dictionary, index);
}

/* Outside text for a description: characters only (refused bytes become "?"),
   long names cut with a plain ellipsis. */
static std::string _qb_description_text(const char *text)
{
    std::string out;
    const char *bytes = text ? text : "";
    size_t size = strlen(bytes), position = 0;
    for(int count = 0;; count++)
    {
        // The start is kept because r7f_utf8_next moves position past the character, and the bytes
        // between the two are what gets copied.
        size_t start = position;
        int32_t c = r7f_utf8_next(bytes, size, &position);
        if(c == R7F_UTF8_END)
            return out;
        // Tested after the end of the text, so a name of exactly 64 characters is returned whole
        // and only a 65th brings the dots.
        if(count == QB_DESCRIPTION_NAME_LIMIT)
            return out + "...";
        if(c == R7F_UTF8_REFUSED)
            out += '?';
        else
            out.append(bytes + start, position - start);
    }
}

// Name and value are cut so that together they take at most 20 of the 21 cells, which leaves a
// space between them. The description is built from the uncut name and so can show more than the
// caption.
QB_LEADERBOARD_ROW _qb_leaderboard_row(const R7NET_LEADERBOARD_ENTRY *entry, int slot, int type,
                                       const QB_DICTIONARY *dictionary)
{
    const char *raw_name = entry->name ? entry->name : "";
    ALLEGRO_USTR *name = al_ustr_new(raw_name);
    ALLEGRO_USTR *value;
    // Boards carry scrambled scores, so this plain value is the one to show, in the caption and in
    // the description.
    int score = qb_unobfuscate_score(entry->score);
    const char *word = nullptr;
    if(type == QB_LEADERBOARD_BEST_WORD)
    {
        word = _qb_extra_word(entry->extra, dictionary);
        value = al_ustr_new(word ? word : "");
        // The name is limited first and the word takes what is left: a name of 8 leaves 12 for the
        // word.
        if(_qb_length(name) > QB_BEST_WORD_NAME_CELLS)
            _qb_truncate_string(name, QB_BEST_WORD_NAME_CELLS);
        _qb_truncate_string(value, static_cast<unsigned>(20 - static_cast<int>(_qb_length(name))));
    }
    else
    {
        char digits[16];
        // 16 bytes hold any 32-bit score, since the longest, -2147483648, has 11 characters and a
        // terminator.
        snprintf(digits, sizeof(digits), "%d", score);
        value = al_ustr_new(digits);
        // Here the score is never cut and the name gives way. A score of 12345 leaves 15 cells for
        // the name, and even the longest score leaves 9.
        _qb_truncate_string(name, static_cast<unsigned>(20 - static_cast<int>(_qb_length(value))));
    }
    // Padding is measured in menu cells, not in string steps, because the two-byte mark fills one
    // cell. A name of 8 cells and a score of 5 get 8 spaces.
    int spaces = QB_ROW_CELLS - (qb_menu_get_element_characters_u(name) + qb_menu_get_element_characters_u(value));
    QB_LEADERBOARD_ROW row;
    row.caption.assign(al_cstr(name), al_ustr_size(name));
    // A negative count would turn into a huge size_t in append, so it is tested first.
    if(spaces > 0)
        row.caption.append(static_cast<size_t>(spaces), ' ');
    row.caption.append(al_cstr(value), al_ustr_size(value));
    row.description = _qb_description_text(raw_name) + " - " + std::to_string(score);
    // A best word that can't be looked up leaves empty brackets here and an empty value in the
    // caption.
    if(type == QB_LEADERBOARD_BEST_WORD)
        row.description += std::string(" (") + (word ? word : "") + ")";
    else if(slot == QB_MODE_PUZZLE && entry->extra && entry->extra[0])
        row.description += " (" + _qb_description_text(entry->extra) + " Unused)";
    // The strings from al_ustr_new belong to this function; the row holds its own copies by now.
    al_ustr_free(name);
    al_ustr_free(value);
    return row;
}

/* ---- mode steps ------------------------------------------------------------------ */

static bool _qb_story_open(int story, int story_count, const uint8_t *story_unlocked)
{
    // The range is checked before the array is read, and a missing array counts every story as
    // locked.
    return story >= 0 && story < story_count && story_unlocked && story_unlocked[story];
}

// Guru is offered to an unlocked profile, or once the first story has been completed. With no
// profile, level list or story to judge by, the answer is puzzle.
int _qb_leaderboard_highest_slot(const QB_INSTANCE *instance)
{
    const QB_PROFILE *profile = instance->profile;
    if(profile && (profile->flags & QB_PROFILE_FLAG_UNLOCKED))
        return QB_MODE_GURU;
    const QB_LEVEL_LIST *list = instance->level_list;
    if(!profile || !list || list->story_count < 1)
        return QB_MODE_PUZZLE;
    const QB_STORY_MODE &story = list->stories[0];
    // Both ends of the story count: levels 3 to 12 make 10 levels, so 10 progress steps are
    // needed.
    uint32_t needed = static_cast<uint32_t>(story.last_level - story.first_level + 1) * QB_STORY_PROGRESS_STEP;
    return profile->story_progress[0] >= needed ? QB_MODE_GURU : QB_MODE_PUZZLE;
}

// Steps up through the built-in modes to highest, then through the open stories, then back to 0.
// With no open story it goes from highest straight to 0.
int _qb_leaderboard_next_slot(int slot, int highest, int story_count, const uint8_t *story_unlocked)
{
    int next = slot + 1;
    // Jumps from the highest offered mode to the first story: with highest 1, slot 1 gives 2,
    // which becomes QB_MODE_STORY.
    if(next < QB_MODE_STORY && next > highest)
        next = QB_MODE_STORY;
    // Locked stories are skipped. If only the third of three is open, the search ends at
    // QB_MODE_STORY + 2.
    while(next >= QB_MODE_STORY && next < QB_MODE_STORY + story_count &&
          !_qb_story_open(next - QB_MODE_STORY, story_count, story_unlocked))
        next++;
    // The search stops one past the last story when none is open, and that wraps to casual mode.
    return next > story_count + QB_MODE_STORY - 1 ? 0 : next;
}

// The reverse of _qb_leaderboard_next_slot, with the same limits and the same skipping of locked
// stories.
int _qb_leaderboard_previous_slot(int slot, int highest, int story_count, const uint8_t *story_unlocked)
{
    int previous = slot - 1;
    if(previous < 0)
    {
        /* the last open story; with none open, the highest built-in mode */
        previous = story_count - 1;
        while(previous >= 0 && !_qb_story_open(previous, story_count, story_unlocked))
            previous--;
        return previous >= 0 ? QB_MODE_STORY + previous : highest;
    }
    // Stepping down past the first story leaves the loop at QB_MODE_STORY - 1, a slot in the gap,
    // which the return below turns into highest.
    while(previous >= QB_MODE_STORY && !_qb_story_open(previous - QB_MODE_STORY, story_count, story_unlocked))
        previous--;
    return previous > highest && previous < QB_MODE_STORY ? highest : previous;
}

// Locked stories are not skipped here, so the unlock array isn't needed. With no stories the slots
// cycle through 0, 1 and 2, and a slot outside that range starts again at 0.
int _qb_high_scores_next_slot(int slot, int story_count)
{
    if(story_count < 1)
        return slot >= QB_MODE_GURU || slot < 0 ? 0 : slot + 1;
    // Leaves guru, or a slot in the gap above it, for the first story.
    if(slot >= QB_MODE_GURU && slot <= 22)
        return QB_MODE_STORY;
    return slot + 1 > story_count + QB_MODE_STORY - 1 ? 0 : slot + 1;
}

// Going down from 0 leads to the last story: with three stories that is QB_MODE_STORY + 2. With no
// stories it leads to guru.
int _qb_high_scores_previous_slot(int slot, int story_count)
{
    if(story_count < 1)
        return slot <= 0 || slot > QB_MODE_GURU ? QB_MODE_GURU : slot - 1;
    // The first story, and slots in the gap below it, step down to guru.
    if(slot >= 4 && slot <= QB_MODE_STORY)
        return QB_MODE_GURU;
    return slot - 1 < 0 ? story_count + QB_MODE_STORY - 1 : slot - 1;
}

/* ---- screens ------------------------------------------------------------------------ */

static const char *_qb_mode_title(const QB_INSTANCE *instance, int slot)
{
    // Indexed directly by slot, so the order must match the mode numbers 0 to 2.
    static const char *const built_in[3] = {"CASUAL MODE", "PUZZLE MODE", "GURU MODE"};
    if(slot >= 0 && slot < 3)
        return built_in[slot];
    const QB_LEVEL_LIST *list = instance->level_list;
    int story = slot - QB_MODE_STORY;
    if(list && story >= 0 && story < list->story_count && list->stories[story].name)
        return list->stories[story].name;
    // An empty title instead of null lets callers use the result as a caption without a test.
    return "";
}

// The loader may not exist yet, so it is tested before it is asked.
static bool _qb_run_going(const QB_INSTANCE *instance)
{
    return instance->leaderboard_loader && r7f_object_loading(instance->leaderboard_loader);
}

/* A download that ended without a board is over too: nothing more is coming. */
static bool _qb_board_loading(const QB_INSTANCE *instance)
{
    // The second half covers the time between asking for a board and the tick that starts the run:
    // nothing is loading yet, but there is neither a board nor a failure.
    return _qb_run_going(instance) || (!instance->leaderboard && !instance->leaderboard_failed);
}

// After a game the state alone doesn't tell, because other menus are shown in the same states, so
// the dynamic menu must also be the current one.
bool qb_leaderboard_screen_shown(const QB_INSTANCE *instance)
{
    int state = instance->state;
    bool after_game = state == QB_STATE_GAME_OVER_WAIT || state == QB_STATE_GAME_DONE;
    return state == QB_STATE_TITLE_LEADERBOARDS || (after_game && instance->current_menu == QB_MENU_DYNAMIC);
}

// A failure is reported only while no board is held and no new run is going, so the line
// disappears as soon as a retry starts.
const char *qb_leaderboard_screen_line(const QB_INSTANCE *instance)
{
    bool failed = instance->leaderboard_failed && !instance->leaderboard && !_qb_run_going(instance);
    bool on_show = instance->current_menu == QB_MENU_DYNAMIC && qb_leaderboard_screen_shown(instance);
    return failed && on_show ? "The leaderboard could not be loaded." : nullptr;
}

/* the ten rows; filled entries of a landed board, "..." for the rest */
static void _qb_add_leaderboard_rows(R7F_GUI *menu, int slot, int type, QB_INSTANCE *instance)
{
    // While a run is going an older board may still be held; it is ignored so that its rows don't
    // appear under the new title.
    const R7NET_LEADERBOARD *board = _qb_board_loading(instance) ? nullptr : instance->leaderboard;
    int filled = board ? board->entries_filled : 0;
    for(int i = 0; i < QB_LEADERBOARD_ROWS; i++)
    {
        QB_LEADERBOARD_ROW row = {"...", ""};
        // Both counts limit the access, so the entry array isn't read past its end if the filled
        // count is the larger.
        if(i < filled && i < board->entry_count)
            row = _qb_leaderboard_row(board->entry[i], slot, type, instance->dictionary);
        // The spec only borrows the row's strings, which end with this pass of the loop. Rows
        // start at y 80 and the tenth is at 80 + 32 * 9 = 368, above the last button at 416.
        QB_MENU_ROW_SPEC spec = {row.caption.c_str(), QB_MENU_CENTRE_X, 80 + 32 * i, QB_MENU_FONT_SMALL, QB_MENU_ROW,
                                 nullptr, row.description.empty() ? nullptr : row.description.c_str()};
        qb_menu_add_row(menu, spec, instance);
    }
}

// The old dynamic menu is cleared first, so after a false return the slot has no new menu. The new
// one is stored in the instance only when it is complete.
bool qb_create_leaderboard_menu(int slot, int type, QB_INSTANCE *instance)
{
    qb_menu_clear_slot(QB_MENU_DYNAMIC, instance);
    R7F_GUI *menu = r7f_create_gui(0, 0);
    if(!menu)
        return false;
    const int small = QB_MENU_FONT_SMALL;
    qb_menu_add_row(menu, {_qb_mode_title(instance, slot), QB_MENU_CENTRE_X, 0, small, QB_MENU_LABEL, nullptr, nullptr},
                    instance);
    // With highlight_on set the mode can't be changed, but the arrows for the type remain.
    if(!instance->highlight_on)
    {
        qb_menu_add_row(menu, {"<", QB_LEFT_ARROW_X, 0, small, QB_MENU_ROW_BORROW,
                               qb_menu_proc_leaderboard_previous_mode, nullptr}, instance);
        qb_menu_add_row(menu, {">", QB_RIGHT_ARROW_X, 0, small, QB_MENU_ROW_BORROW, qb_menu_proc_leaderboard_next_mode,
                               nullptr}, instance);
    }
    const char *kind = type == QB_LEADERBOARD_BEST_WORD ? "BEST WORDS" : "HIGH SCORE";
    qb_menu_add_row(menu, {kind, QB_MENU_CENTRE_X, 32, small, QB_MENU_LABEL, nullptr, nullptr}, instance);
    // There are only two types, so both arrows can use the same toggle.
    qb_menu_add_row(menu, {"<", QB_LEFT_ARROW_X, 32, small, QB_MENU_ROW_BORROW, qb_menu_proc_leaderboard_toggle_type,
                           nullptr}, instance);
    qb_menu_add_row(menu, {">", QB_RIGHT_ARROW_X, 32, small, QB_MENU_ROW_BORROW, qb_menu_proc_leaderboard_toggle_type,
                           nullptr}, instance);
    _qb_add_leaderboard_rows(menu, slot, type, instance);
    // Only the caption differs: both words lead to the same procedure, which doesn't stop a
    // running download itself.
    const char *last = _qb_board_loading(instance) ? "CANCEL" : "DONE";
    qb_menu_add_row(menu, {last, QB_MENU_CENTRE_X, 416, small, QB_MENU_ROW, qb_menu_proc_leaderboards_done, nullptr},
                    instance);
    r7f_center_gui(menu, 0.0f, 480.0f);
    instance->menu[QB_MENU_DYNAMIC] = menu;
    return true;
}

// Everything shown comes from the local profile, so nothing is downloaded. Without a profile, or
// with a slot outside its arrays, the score is 0 and the word "N/A".
bool qb_create_high_scores_menu(int slot, int, QB_INSTANCE *instance)
{
    const QB_PROFILE *profile = instance->profile;
    bool in_range = profile && slot >= 0 && slot < QB_PROFILE_SLOTS;
    char score[16];
    snprintf(score, sizeof(score), "%d", in_range ? profile->high_score[slot] : 0);
    /* a stored index outside the dictionary shows as no word */
    const char *word = in_range ? qb_get_dictionary_word(instance->dictionary, profile->best_word[slot]) : nullptr;
    const char *title = _qb_mode_title(instance, slot);
    const int small = QB_MENU_FONT_SMALL;
    // The rows point at the local score buffer and at profile and dictionary text, so they must be
    // used before this function returns.
    const QB_MENU_ROW_SPEC rows[] = {
        {profile ? profile->name : "", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_ROW, nullptr, nullptr},
        {title, QB_MENU_CENTRE_X, 48, small, QB_MENU_LABEL, nullptr, nullptr},
        {title, QB_MENU_CENTRE_X, 48, small, QB_MENU_LABEL, nullptr, nullptr},
        {"<", QB_LEFT_ARROW_X, 48, small, QB_MENU_ROW_BORROW, qb_menu_proc_high_scores_previous_mode, nullptr},
        {">", QB_RIGHT_ARROW_X, 48, small, QB_MENU_ROW_BORROW, qb_menu_proc_high_scores_next_mode, nullptr},
        {"HIGH SCORE", QB_MENU_CENTRE_X, 96, small, QB_MENU_LABEL, nullptr, nullptr},
        {score, QB_MENU_CENTRE_X, 128, small, QB_MENU_ROW, nullptr, nullptr},
        {"BEST WORD", QB_MENU_CENTRE_X, 160, small, QB_MENU_LABEL, nullptr, nullptr},
        {word ? word : "N/A", QB_MENU_CENTRE_X, 192, small, QB_MENU_ROW, nullptr, nullptr},
        {"DONE", QB_MENU_CENTRE_X, 232, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_high_scores_done, nullptr},
    };
    return qb_menu_build_dynamic(rows, sizeof(rows) / sizeof(rows[0]), instance) != nullptr;
}

/* ---- procedures ---------------------------------------------------------------------- */

/* Rebuilds the leaderboard screen for a new slot or type, keeping the selection, and
   asks for its board. */
static void _qb_leaderboard_show(QB_INSTANCE *instance, int slot, int type)
{
    // Read before the rebuild, which clears the menu that the selection belongs to.
    int selection = qb_menu_current_selection(instance);
    instance->leaderboard_mode_slot = slot;
    instance->leaderboard_type = type;
    // Must come before the menu is built: with the old board or failure forgotten, or a run still
    // going, the new menu shows placeholders and CANCEL.
    _qb_unload_leaderboard(instance);
    qb_create_leaderboard_menu(slot, type, instance);
    qb_menu_set_current_selection(selection, instance);
    // Asked for after slot and type are stored, so that the next run finds the new choice.
    qb_download_scores(instance);
    qb_reset_particle_list(instance->frontend_particles);
}

// A missing level list counts as no stories, which the stepping functions handle.
static int _qb_story_count(const QB_INSTANCE *instance)
{
    return instance->level_list ? instance->level_list->story_count : 0;
}

// May be null; _qb_story_open then treats every story as locked.
static const uint8_t *_qb_story_unlocked(const QB_INSTANCE *instance)
{
    return instance->level_list ? instance->level_list->story_unlocked : nullptr;
}

// Steps from the stored slot, and highest is worked out afresh on each press, so newly gained
// progress counts at once.
int qb_menu_proc_leaderboard_previous_mode(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_screen_instance(data);
    int slot = _qb_leaderboard_previous_slot(instance->leaderboard_mode_slot, _qb_leaderboard_highest_slot(instance),
                                             _qb_story_count(instance), _qb_story_unlocked(instance));
    _qb_leaderboard_show(instance, slot, instance->leaderboard_type);
    return 1;
}

// Keeps the type, so best words stay best words as the mode changes.
int qb_menu_proc_leaderboard_next_mode(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_screen_instance(data);
    int slot = _qb_leaderboard_next_slot(instance->leaderboard_mode_slot, _qb_leaderboard_highest_slot(instance),
                                         _qb_story_count(instance), _qb_story_unlocked(instance));
    _qb_leaderboard_show(instance, slot, instance->leaderboard_type);
    return 1;
}

int qb_menu_proc_leaderboard_toggle_type(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_screen_instance(data);
    // Type 1 becomes 0, and 0 becomes -1, which wraps to QB_LEADERBOARD_BEST_WORD.
    int type = instance->leaderboard_type - 1;
    _qb_leaderboard_show(instance, instance->leaderboard_mode_slot, type < 0 ? QB_LEADERBOARD_BEST_WORD : type);
    return 1;
}

// The way out depends on how the screen was reached: from the title, after a built-in mode, or
// after a story that is either finished or waiting at game over.
int qb_menu_proc_leaderboards_done(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_screen_instance(data);
    // Tested before the game mode, which has no say when the screen was opened from the title.
    if(instance->state == QB_STATE_TITLE_LEADERBOARDS)
    {
        instance->state = QB_STATE_TITLE;
        qb_select_menu(QB_MENU_GAME, instance);
    }
    else if(!qb_game_mode_is_story(instance->game.mode))
        qb_select_menu(QB_MENU_RETRY, instance);
    else if(instance->state != QB_STATE_GAME_OVER_WAIT)
    {
        // A story that isn't waiting at game over has no retry menu to return to, so the game is
        // left and the theme music starts.
        qb_game_exit(instance);
        qb_play_music(instance->music_queue, "data/music/theme.ogg");
    }
    else
    {
        // The waiting state has to move on together with the menu, otherwise the game would stay
        // in GAME_OVER_WAIT.
        instance->state = QB_STATE_GAME_OVER;
        qb_select_menu(QB_MENU_GAME_OVER, instance);
    }
    return 1;
}

// Changes only the menu, not the state, unlike qb_menu_proc_leaderboards_done.
int qb_menu_proc_leaderboards_back(void *data, int, R7F_GUI *)
{
    qb_select_menu(QB_MENU_GAME, qb_screen_instance(data));
    return 1;
}

// The same order as _qb_leaderboard_show, with the selection saved before the rebuild, but with no
// board to unload or request.
static void _qb_high_scores_show(QB_INSTANCE *instance, int slot)
{
    int selection = qb_menu_current_selection(instance);
    instance->leaderboard_mode_slot = slot;
    qb_create_high_scores_menu(slot, instance->leaderboard_type, instance);
    qb_menu_set_current_selection(selection, instance);
    qb_reset_particle_list(instance->frontend_particles);
}

// Stepping needs only the story count, because this screen offers locked stories too.
int qb_menu_proc_high_scores_previous_mode(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_screen_instance(data);
    _qb_high_scores_show(instance, _qb_high_scores_previous_slot(instance->leaderboard_mode_slot,
                                                                 _qb_story_count(instance)));
    return 1;
}

int qb_menu_proc_high_scores_next_mode(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_screen_instance(data);
    _qb_high_scores_show(instance, _qb_high_scores_next_slot(instance->leaderboard_mode_slot, _qb_story_count(instance)));
    return 1;
}

// Rebuilding the profile menu is the whole way back; the chosen slot stays stored in the instance.
int qb_menu_proc_high_scores_done(void *data, int, R7F_GUI *)
{
    qb_create_profile_menu(qb_screen_instance(data));
    return 1;
}
