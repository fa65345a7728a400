/* menu_play: the play menus and the start of a game from them. Every builder
   replaces the list in the dynamic slot, so a procedure that rebuilds the menu it
   was chosen from reads what it needs of that menu first and never touches it
   afterwards. */
#include "game/menu_play.h"
#include "game/characters.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_play_internal.h"
#include "game/music_queue.h"
#include "game/particles.h"
#include "game/playlist.h"
#include "game/scoring.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/rng.h"

#include <cstdio>
#include <cstring>

// Builders and row procedures hand control back and forth: a builder fills a fresh list whose rows
// carry procedures, and a chosen procedure records the choice in the instance (game mode, story
// index, level page, playlist) before it builds the next list or starts a game. Builders open with
// _qb_play_begin, add the title and rows, and close with _qb_play_end, while a failure on the way
// is held in the build's ok flag. Several procedures work out the story or level from the element
// number alone, so the order in which a builder adds elements is part of its contract. The starts
// of a game all meet in _qb_menu_start_game, which differs only in the level it is given.
static constexpr int QB_PLAY_FONT_LARGE = 0;
static constexpr int QB_PLAY_FONT_SMALL = 1;
// Captions may sit in a builder's local buffer, so the flags used for them include
// R7F_GUI_FLAG_OWN_DATA; the CONST variants below leave it out and are used with string literals
// only. Keep that split when adding rows.
static constexpr int QB_PLAY_ROW_FLAGS = R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_OWN_DATA;
static constexpr int QB_PLAY_TITLE_FLAGS = QB_PLAY_ROW_FLAGS | R7F_GUI_FLAG_STATIC;
static constexpr int QB_PLAY_CONST_TITLE_FLAGS = R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_STATIC;
static constexpr int QB_PLAY_CONST_ROW_FLAGS = R7F_GUI_FLAG_CENTRED;
static constexpr int QB_PLAY_LIST_TOP = 48;
static constexpr int QB_PLAY_LIST_STEP = 32;
static constexpr int QB_PLAY_BACK_GAP = 8;
static constexpr int QB_PLAY_MODE_STEP = 48;
static constexpr int QB_PLAY_START_FADE_TICKS = 60;
static constexpr float QB_PLAY_SONG_FINISH_RATE = 1.0f / 60.0f;
static constexpr int QB_PLAY_CAPTION_SIZE = 256;

/* a menu under construction with its next list position */
typedef struct QB_PLAY_BUILD
{
    QB_INSTANCE *instance;
    R7F_GUI *menu;
    // Starts at QB_PLAY_LIST_TOP and grows by 32 for a list row, so the first three rows sit at
    // 48, 80 and 112. GAME TYPE and the mode menu place their rows themselves and leave it alone.
    int next_y;
    // Once false it stays false: _qb_play_add then does nothing, so builders can add rows without
    // testing each result and learn of a failure from _qb_play_end.
    bool ok;
} QB_PLAY_BUILD;

static QB_INSTANCE *_qb_play_instance(void *data)
{
    return static_cast<QB_INSTANCE *>(data);
}

// Gives the address of the font slot rather than the font held in it, as the text element call
// takes a pointer to a pointer.
static void **_qb_play_font(QB_INSTANCE *instance, int slot)
{
    return reinterpret_cast<void **>(&instance->font[slot]);
}

// The play menus set up player 0 only; character, story index and start level are all written
// there.
static QB_PLAYER *_qb_play_player(QB_INSTANCE *instance)
{
    return &instance->game.players[0];
}

// The lowest of the stored count, the list's capacity and QB_MAX_STORY_MODES. Loops over this
// count also index story_unlocked, so the limit has to hold for that array as well as for stories.
static int _qb_play_story_count(const QB_INSTANCE *instance)
{
    const QB_LEVEL_LIST *list = instance->level_list;
    if(!list || !list->stories)
        return 0;
    int count = list->story_count < list->story_capacity ? list->story_count : list->story_capacity;
    return count < QB_MAX_STORY_MODES ? count : QB_MAX_STORY_MODES;
}

// Null for a number outside the list. A number that passes also proves that level_list and its
// stories exist, since the count is 0 without them, so the last line needs no test of its own.
static const QB_STORY_MODE *_qb_play_story(const QB_INSTANCE *instance, int story)
{
    if(story < 0 || story >= _qb_play_story_count(instance))
        return nullptr;
    return &instance->level_list->stories[story];
}

// This one profile flag stands in for progress in several places: it offers GURU, opens a story's
// full level page and offers its ending.
static bool _qb_play_unlocked_flag(const QB_INSTANCE *instance)
{
    return instance->profile && (instance->profile->flags & QB_PROFILE_FLAG_UNLOCKED);
}

// Bounded by the profile's own array, not by the level list, so a story that has no place in the
// profile reads as untouched instead of reading past the array.
static uint32_t _qb_play_progress(const QB_INSTANCE *instance, int story)
{
    if(!instance->profile || story < 0 || story >= QB_PROFILE_STORIES)
        return 0;
    return instance->profile->story_progress[story];
}

// A count above 0 implies that level_list is there, which is what lets callers read
// unlocked_levels after testing the count alone.
static int _qb_play_unlocked_count(const QB_INSTANCE *instance)
{
    return instance->level_list ? instance->level_list->unlocked_count : 0;
}

// Gives a string even when the entry or its name is missing, so the result can go straight to
// strcmp or into the configuration.
static const char *_qb_play_level_name(const QB_INSTANCE *instance, int level)
{
    const QB_LEVEL_ENTRY *entry = qb_get_level_entry(instance->level_list, level);
    return entry && entry->level_name ? entry->level_name : "";
}

int _qb_play_story_levels_passed(const QB_INSTANCE *instance, int story)
{
    // The division drops a part step: progress of two and a half steps counts as 2 levels passed.
    // The result is also the offset of the first level not yet passed, which CONTINUE and the
    // level page build on.
    return static_cast<int>(_qb_play_progress(instance, story) / QB_STORY_PROGRESS_STEP);
}

bool _qb_play_story_complete(const QB_INSTANCE *instance, int story)
{
    const QB_STORY_MODE *mode = _qb_play_story(instance, story);
    if(!mode || mode->last_level < mode->first_level)
        return false;
    // The difference is one less than the number of levels, hence the strict comparison. For
    // levels 10 to 14 it is 4, so the story is complete from 5 passed levels on.
    return _qb_play_story_levels_passed(instance, story) > mode->last_level - mode->first_level;
}

/* A story without levels reads 0; progress past its last level reads 100. */
int _qb_play_story_percentage(const QB_INSTANCE *instance, int story)
{
    const QB_STORY_MODE *mode = _qb_play_story(instance, story);
    if(!mode || mode->last_level < mode->first_level)
        return 0;
    double levels = static_cast<double>(mode->last_level - mode->first_level + 1);
    // Adding 0.5 before the cast rounds to the nearest whole number: 2 of 3 levels give 66.67,
    // then 67.17, shown as 67. Rounding can also show 100 before the end, as 299 of 300 does, so
    // completeness is tested by _qb_play_story_complete and not by this figure.
    int percentage = static_cast<int>(_qb_play_story_levels_passed(instance, story) / levels * 100.0 + 0.5);
    return percentage < 100 ? percentage : 100;
}

const char *_qb_play_story_caption(const QB_INSTANCE *instance, int story, char *buffer, int size)
{
    // The result points either at the story's own name, with buffer left unwritten, or at buffer.
    // Callers must use the returned pointer and keep buffer alive as long as they need it.
    const QB_STORY_MODE *mode = _qb_play_story(instance, story);
    if(mode && mode->name && mode->name[0])
        return mode->name;
    if(story == 0)
        snprintf(buffer, static_cast<size_t>(size), "STORY");
    else
        snprintf(buffer, static_cast<size_t>(size), "STORY %d", story);
    return buffer;
}

/* Empties the dynamic slot and puts a fresh list there. */
static QB_PLAY_BUILD _qb_play_begin(QB_INSTANCE *instance)
{
    // The old list goes before the new one is made, so a failed creation leaves the slot null and
    // not the previous menu. The build then starts with ok false and its rows are skipped.
    r7f_destroy_gui(instance->menu[QB_MENU_DYNAMIC]);
    instance->menu[QB_MENU_DYNAMIC] = r7f_create_gui(0, 0);
    QB_PLAY_BUILD build = {instance, instance->menu[QB_MENU_DYNAMIC], QB_PLAY_LIST_TOP, true};
    build.ok = build.menu != nullptr;
    return build;
}

// The description call works on the element added last, so it has to follow its own add directly.
// A description that fails counts as a failed menu, just like a row that fails. A null procedure
// is used for titles and empty rows.
static void _qb_play_add(QB_PLAY_BUILD *build, R7F_GUI_ELEMENT_PROC procedure, const char *text, int font, int y,
                         int flags, const char *description = nullptr)
{
    if(!build->ok)
        return;
    build->ok = r7f_add_gui_text_element(build->menu, procedure, text, _qb_play_font(build->instance, font),
                                         QB_MENU_CENTRE_X, y, al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), flags);
    if(build->ok && description)
        build->ok = r7f_describe_last_gui_element(build->menu, description);
}

static void _qb_play_title(QB_PLAY_BUILD *build, const char *text, int flags)
{
    // Has to be the first element added: it takes number 0, and the procedures that turn an
    // element number into a story or level count from there.
    _qb_play_add(build, nullptr, text, QB_PLAY_FONT_LARGE, 0, flags);
}

/* a row at the next list position */
static void _qb_play_list_row(QB_PLAY_BUILD *build, R7F_GUI_ELEMENT_PROC procedure, const char *text)
{
    _qb_play_add(build, procedure, text, QB_PLAY_FONT_SMALL, build->next_y, QB_PLAY_ROW_FLAGS);
    build->next_y += QB_PLAY_LIST_STEP;
}

static void _qb_play_list_back(QB_PLAY_BUILD *build, R7F_GUI_ELEMENT_PROC procedure)
{
    // Placed from next_y without advancing it, so this belongs at the end of a list. The extra 8
    // sets it apart from the small rows: after three rows next_y is 144 and BACK sits at 152.
    _qb_play_add(build, procedure, "BACK", QB_PLAY_FONT_LARGE, build->next_y + QB_PLAY_BACK_GAP,
                 QB_PLAY_CONST_ROW_FLAGS);
}

/* Centres the menu; a list that could not be completed is taken out of the slot. */
static bool _qb_play_end(QB_PLAY_BUILD *build)
{
    // Clearing the slot after the destruction keeps the next _qb_play_begin from destroying the
    // same list a second time.
    if(!build->ok)
    {
        r7f_destroy_gui(build->menu);
        build->instance->menu[QB_MENU_DYNAMIC] = nullptr;
        return false;
    }
    r7f_center_gui(build->menu, 0.0f, 480.0f);
    return true;
}

// The builder runs while the argument is evaluated, so the list is in the slot before it is
// selected. A failed build selects nothing, and the result is 1 either way.
static int _qb_play_show(QB_INSTANCE *instance, bool built)
{
    if(built)
        qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

bool qb_create_play_mode_menu(QB_INSTANCE *instance)
{
    // Rows here are large and 48 apart, so the builder keeps its own y instead of next_y. EXTRA
    // STORIES and GURU may be absent, which shifts the rows below them; that is harmless because
    // the procedures of this menu ignore the element number.
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    char caption[QB_PLAY_CAPTION_SIZE];
    char description[64];
    int y = QB_PLAY_LIST_TOP;
    auto row = [&](R7F_GUI_ELEMENT_PROC procedure, const char *text, const char *about) {
        _qb_play_add(&build, procedure, text, QB_PLAY_FONT_LARGE, y, QB_PLAY_ROW_FLAGS, about);
        y += QB_PLAY_MODE_STEP;
    };
    _qb_play_title(&build, "GAME TYPE", QB_PLAY_TITLE_FLAGS);
    snprintf(description, sizeof(description), "Story Mode (Progress: %d%%)", _qb_play_story_percentage(instance, 0));
    row(qb_menu_proc_play_mode_story, _qb_play_story_caption(instance, 0, caption, sizeof(caption)), description);
    bool extra = false;
    // Starts at 1 because story 0 has its own row; one unlocked story beyond it is enough to show
    // EXTRA STORIES.
    for(int k = 1; k < _qb_play_story_count(instance); k++)
        extra = extra || instance->level_list->story_unlocked[k];
    if(extra)
        row(qb_menu_proc_play_mode_extra_stories, "EXTRA STORIES", "Play Additional Stories");
    row(qb_menu_proc_play_mode_casual, "CASUAL", "Make 10 Words");
    row(qb_menu_proc_play_mode_puzzle, "PUZZLE", "Try to Clear the Board");
    if(_qb_play_unlocked_flag(instance) || _qb_play_story_complete(instance, 0))
        row(qb_menu_proc_play_mode_guru, "GURU", "Survive As Long As You Can");
    row(qb_menu_proc_play_mode_music, "SCENE", "Enjoy the Sights and Sounds");
    row(qb_menu_proc_play_mode_back, "BACK", "Back to Previous Menu");
    return _qb_play_end(&build);
}

bool qb_create_play_story_select_menu(QB_INSTANCE *instance, int story)
{
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    char caption[QB_PLAY_CAPTION_SIZE];
    _qb_play_title(&build, _qb_play_story_caption(instance, story, caption, sizeof(caption)), QB_PLAY_TITLE_FLAGS);
    bool unlocked = _qb_play_unlocked_flag(instance);
    // Tests the raw progress, not the levels passed, so a story with less than one full step
    // already offers CONTINUE, which then starts at its first level.
    bool fresh = _qb_play_progress(instance, story) == 0 && !unlocked;
    bool complete = _qb_play_story_complete(instance, story);
    // Three outcomes without the unlocked flag: untouched gives PLAY; started gives CONTINUE,
    // SELECT LEVEL and WATCH INTRO; complete gives SELECT LEVEL, WATCH INTRO and WATCH ENDING.
    // With the flag, an incomplete story shows CONTINUE and the other three.
    if(fresh)
        _qb_play_list_row(&build, _qb_menu_proc_play_story_new, "PLAY");
    if(!fresh && !complete)
        _qb_play_list_row(&build, _qb_menu_proc_play_story_continue, "CONTINUE");
    if(!fresh)
    {
        _qb_play_list_row(&build, _qb_menu_proc_play_story_select_level, "SELECT LEVEL");
        _qb_play_list_row(&build, _qb_menu_proc_play_story_intro, "WATCH INTRO");
    }
    if(unlocked || complete)
        _qb_play_list_row(&build, _qb_menu_proc_play_story_ending, "WATCH ENDING");
    _qb_play_list_back(&build, _qb_menu_proc_play_story_cancel);
    return _qb_play_end(&build);
}

/* the story's last level a player may choose on its level page */
static int _qb_play_story_end_level(const QB_INSTANCE *instance, const QB_STORY_MODE *mode, int story)
{
    if(_qb_play_unlocked_flag(instance))
        return mode->last_level;
    // Includes the first level not yet passed. With levels 10 to 14 and 2 passed this is 12, so
    // 10, 11 and 12 are listed; with all 5 passed it would be 15 and is held at 14.
    int reached = mode->first_level + _qb_play_story_levels_passed(instance, story);
    return reached < mode->last_level ? reached : mode->last_level;
}

int _qb_menu_proc_play_story_select_level(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    int story = _qb_play_player(instance)->story_index;
    const QB_STORY_MODE *mode = _qb_play_story(instance, story);
    // Tested before _qb_play_begin, so an unknown story leaves the current menu in place.
    if(!mode)
        return 1;
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    _qb_play_title(&build, "SELECT LEVEL", QB_PLAY_CONST_TITLE_FLAGS);
    int end = _qb_play_story_end_level(instance, mode, story);
    // Levels go in without gaps from first_level, straight after the title; the pick procedure
    // relies on this to turn a row number into a level.
    for(int level = mode->first_level; level <= end; level++)
        _qb_play_list_row(&build, _qb_menu_proc_play_story_select_level_pick, _qb_play_level_name(instance, level));
    _qb_play_list_back(&build, qb_menu_proc_play_select_level_cancel);
    return _qb_play_show(instance, _qb_play_end(&build));
}

bool qb_create_play_extra_stories_menu(QB_INSTANCE *instance)
{
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    _qb_play_title(&build, "SELECT STORY", QB_PLAY_CONST_TITLE_FLAGS);
    char caption[QB_PLAY_CAPTION_SIZE];
    char description[64];
    for(int k = 1; k < _qb_play_story_count(instance); k++)
    {
        _qb_play_list_row(&build, qb_menu_proc_play_mode_extra_stories_select,
                          _qb_play_story_caption(instance, k, caption, sizeof(caption)));
        snprintf(description, sizeof(description), "Progress: %d%%", _qb_play_story_percentage(instance, k));
        // The test of ok matters here: after a failed add the last element would be an earlier
        // row, and that one would receive this description.
        if(build.ok)
            build.ok = r7f_describe_last_gui_element(build.menu, description);
    }
    _qb_play_list_back(&build, qb_menu_proc_play_select_cancel);
    return _qb_play_end(&build);
}

int qb_create_play_mode_other_menu(QB_INSTANCE *instance)
{
    static const char *const titles[] = {"CASUAL MODE", "PUZZLE MODE", "GURU MODE"};
    int mode = instance->game.mode;
    // The mode value itself is the index, so the titles must stay in the order of the mode values
    // from casual to guru. The range test keeps other modes, music among them, from reading
    // outside the table.
    const char *title = mode >= QB_MODE_CASUAL && mode <= QB_MODE_GURU ? titles[mode] : "";
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    _qb_play_add(&build, nullptr, title, QB_PLAY_FONT_LARGE, 0, QB_PLAY_TITLE_FLAGS);
    _qb_play_add(&build, _qb_menu_proc_play_mode_other_select_level, "SELECT LEVEL", QB_PLAY_FONT_LARGE, 48,
                 QB_PLAY_ROW_FLAGS);
    /* Without an unlocked level START GAME does nothing; its description says why. */
    _qb_play_add(&build, _qb_menu_proc_play_mode_other_start_game, "START GAME", QB_PLAY_FONT_LARGE, 96,
                 QB_PLAY_ROW_FLAGS, _qb_play_unlocked_count(instance) > 0 ? nullptr : "No Levels Available");
    _qb_play_add(&build, qb_menu_proc_play_mode_other_back, "BACK", QB_PLAY_FONT_LARGE, 144,
                 QB_PLAY_CONST_ROW_FLAGS);
    return _qb_play_end(&build) ? 1 : 0;
}

/* the last page of the unlocked list (0 when it is empty) */
static int _qb_play_last_page(const QB_INSTANCE *instance)
{
    int count = _qb_play_unlocked_count(instance);
    // Subtracting 1 first keeps a full page from opening an empty one after it: with 9 levels a
    // page, 9 levels end on page 0 and 10 levels on page 1.
    return count > 0 ? (count - 1) / QB_PLAY_LEVELS_PER_PAGE : 0;
}

bool qb_create_play_select_menu(QB_INSTANCE *instance)
{
    // The page is clamped in the instance, not just in a local copy, because
    // qb_menu_proc_play_select_level reads it again to find the chosen level. This also lets the
    // page procedures step without checking bounds.
    if(instance->level_page > _qb_play_last_page(instance))
        instance->level_page = _qb_play_last_page(instance);
    if(instance->level_page < 0)
        instance->level_page = 0;
    int page = instance->level_page;
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    _qb_play_title(&build, "SELECT LEVEL", QB_PLAY_CONST_TITLE_FLAGS);
    // Exactly one row stands between the title and the levels on any page, so the first level is
    // element 2 throughout. A second row here would shift the level picked.
    if(page == 0)
        _qb_play_list_row(&build, qb_menu_proc_play_select_random, "RANDOM LEVEL");
    else
        _qb_play_list_row(&build, qb_menu_proc_play_select_level_previous_page, "<< PREVIOUS PAGE");
    int count = _qb_play_unlocked_count(instance);
    // Page 1 of 20 unlocked levels runs over indices 9 to 17; page 2 stops early at 19 because of
    // the count.
    for(int i = page * QB_PLAY_LEVELS_PER_PAGE; i < count && i < (page + 1) * QB_PLAY_LEVELS_PER_PAGE; i++)
        _qb_play_list_row(&build, qb_menu_proc_play_select_level,
                          _qb_play_level_name(instance, instance->level_list->unlocked_levels[i]));
    if(page < _qb_play_last_page(instance))
        _qb_play_list_row(&build, qb_menu_proc_play_select_level_next_page, "NEXT PAGE >>");
    // In music mode BACK returns to SELECT PLAYLIST through the level cancel procedure; in the
    // other modes it goes to GAME TYPE.
    bool music = instance->game.mode == QB_MODE_MUSIC;
    _qb_play_list_back(&build, music ? qb_menu_proc_play_select_level_cancel : qb_menu_proc_play_select_cancel);
    return _qb_play_end(&build);
}

bool qb_create_play_select_music_menu(QB_INSTANCE *instance)
{
    QB_PLAY_BUILD build = _qb_play_begin(instance);
    _qb_play_title(&build, "SELECT PLAYLIST", QB_PLAY_CONST_TITLE_FLAGS);
    char caption[QB_PLAY_CAPTION_SIZE];
    // A locked story's element is added at next_y without advancing it, so it takes a number but
    // no height. With story 1 locked, story 2 is still element 3, yet it is drawn at 80, directly
    // below story 0 at 48.
    for(int k = 0; k < _qb_play_story_count(instance); k++)
    {
        /* A locked story keeps its row, empty, so that row k + 1 is always story k. */
        if(instance->level_list->story_unlocked[k])
            _qb_play_list_row(&build, qb_menu_proc_play_select_playlist_story,
                              _qb_play_story_caption(instance, k, caption, sizeof(caption)));
        else
            _qb_play_add(&build, nullptr, "", QB_PLAY_FONT_SMALL, build.next_y, QB_PLAY_TITLE_FLAGS);
    }
    _qb_play_list_row(&build, qb_menu_proc_play_select_playlist_all, "ALL LEVELS");
    _qb_play_list_row(&build, qb_menu_proc_play_select_playlist_select, "SELECT LEVEL");
    _qb_play_list_row(&build, qb_menu_proc_play_select_playlist_shuffle, "SHUFFLE");
    _qb_play_list_back(&build, qb_menu_proc_play_select_cancel);
    return _qb_play_end(&build);
}

/* Plays story k with its own character: its menu, or nothing without the character. */
static int _qb_play_choose_story(QB_INSTANCE *instance, int story)
{
    const QB_STORY_MODE *mode = _qb_play_story(instance, story);
    QB_PLAYER *player = _qb_play_player(instance);
    player->story_index = story;
    // Story modes are a run of values from QB_MODE_STORY upwards, so story 2 plays as
    // QB_MODE_STORY + 2. Index and mode are both set before the character is looked up, and stay
    // set when the lookup fails and the menu does not change.
    instance->game.mode = QB_MODE_STORY + story;
    int character = mode ? qb_get_character_by_name(mode->character, instance) : -1;
    if(character < 0)
        return 1;
    player->character = character;
    instance->level_page = 0;
    return _qb_play_show(instance, qb_create_play_story_select_menu(instance, story));
}

int qb_menu_proc_play_mode_story(void *data, int, R7F_GUI *)
{
    return _qb_play_choose_story(_qb_play_instance(data), 0);
}

int qb_menu_proc_play_mode_extra_stories(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    return _qb_play_show(instance, qb_create_play_extra_stories_menu(instance));
}

/* the title is row 0, so row k plays story k */
int qb_menu_proc_play_mode_extra_stories_select(void *data, int element, R7F_GUI *)
{
    return _qb_play_choose_story(_qb_play_instance(data), element);
}

/* Casual, puzzle and guru: the mode menu with the mode's character, or fallback. */
static int _qb_play_choose_mode(QB_INSTANCE *instance, int mode, const char *character, int fallback)
{
    // Set before the menu is built, since qb_create_play_mode_other_menu takes its title from the
    // mode.
    instance->game.mode = mode;
    int found = qb_get_character_by_name(character, instance);
    if(found < 0)
        found = fallback;
    // The upper bound covers the fallback too: with no characters loaded, a fallback of 0 is
    // refused like a missing character.
    if(found < 0 || found >= instance->character_count)
        return 1;
    _qb_play_player(instance)->character = found;
    instance->level_page = 0;
    return _qb_play_show(instance, qb_create_play_mode_other_menu(instance) != 0);
}

int qb_menu_proc_play_mode_casual(void *data, int, R7F_GUI *)
{
    // A fallback of -1 means that the mode cannot be entered without this character; guru passes 0
    // instead and takes the first character.
    return _qb_play_choose_mode(_qb_play_instance(data), QB_MODE_CASUAL, "Quorblex Guy", -1);
}

int qb_menu_proc_play_mode_puzzle(void *data, int, R7F_GUI *)
{
    return _qb_play_choose_mode(_qb_play_instance(data), QB_MODE_PUZZLE, "Quorblex Guy", -1);
}

int qb_menu_proc_play_mode_guru(void *data, int, R7F_GUI *)
{
    return _qb_play_choose_mode(_qb_play_instance(data), QB_MODE_GURU, "Guru", 0);
}

int qb_menu_proc_play_mode_music(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // No character is chosen for music mode, so the player keeps the one already set.
    instance->game.mode = QB_MODE_MUSIC;
    instance->level_page = 0;
    return _qb_play_show(instance, qb_create_play_select_music_menu(instance));
}

int qb_menu_proc_play_mode_back(void *data, int, R7F_GUI *)
{
    qb_select_menu(QB_MENU_GAME, _qb_play_instance(data));
    return 1;
}

int qb_menu_proc_play_select_cancel(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    return _qb_play_show(instance, qb_create_play_mode_menu(instance));
}

int qb_menu_proc_play_mode_other_back(void *data, int element, R7F_GUI *gui)
{
    return qb_menu_proc_play_select_cancel(data, element, gui);
}

int _qb_menu_proc_play_story_cancel(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // Story 0 was chosen from GAME TYPE and the others from SELECT STORY, so the story index alone
    // tells which menu to go back to.
    if(_qb_play_player(instance)->story_index != 0)
        return _qb_play_show(instance, qb_create_play_extra_stories_menu(instance));
    return _qb_play_show(instance, qb_create_play_mode_menu(instance));
}

void _qb_menu_start_game(QB_INSTANCE *instance, int level)
{
    // The level has special values in story mode: -1 for the intro and one past the story's last
    // level for the ending. Other callers pass a number from the level or unlocked list.
    _qb_play_player(instance)->start_level = level;
    // Nothing is loaded here. The fade runs from clear to opaque black over 60 ticks while the
    // song is brought to its end, and the state set last takes the game on from there.
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f),
               QB_PLAY_START_FADE_TICKS);
    qb_finish_current_song(instance->music_queue, QB_PLAY_SONG_FINISH_RATE);
    instance->state = QB_STATE_TITLE_TO_GAME;
}

/* the story of the player, when there is one */
static const QB_STORY_MODE *_qb_play_player_story(QB_INSTANCE *instance)
{
    return _qb_play_story(instance, _qb_play_player(instance)->story_index);
}

/* the intro runs first when the start level is -1 */
int _qb_menu_proc_play_story_new(void *data, int, R7F_GUI *)
{
    _qb_menu_start_game(_qb_play_instance(data), -1);
    return 1;
}

int _qb_menu_proc_play_story_intro(void *data, int element, R7F_GUI *gui)
{
    // The same start as PLAY, so the story is entered at -1 here as well, whatever its progress.
    return _qb_menu_proc_play_story_new(data, element, gui);
}

int _qb_menu_proc_play_story_continue(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // With first level 10 and 2 levels passed this starts level 12. The story menu leaves the row
    // out once the story is complete, where the sum would reach the ending value instead.
    if(const QB_STORY_MODE *mode = _qb_play_player_story(instance))
        _qb_menu_start_game(instance, mode->first_level +
                                          _qb_play_story_levels_passed(instance, _qb_play_player(instance)->story_index));
    return 1;
}

/* one past the last level: the game goes straight to the ending */
int _qb_menu_proc_play_story_ending(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    if(const QB_STORY_MODE *mode = _qb_play_player_story(instance))
        _qb_menu_start_game(instance, mode->last_level + 1);
    return 1;
}

int _qb_menu_proc_play_story_select_level_pick(void *data, int element, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // The title is element 0, hence the minus 1: with first level 10, element 3 starts level 12.
    // The upper end is not tested; the level page limits it by the rows it adds.
    if(const QB_STORY_MODE *mode = _qb_play_player_story(instance))
        _qb_menu_start_game(instance, mode->first_level + element - 1);
    return 1;
}

int _qb_menu_proc_play_mode_other_select_level(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // The page is not reset, so reopening the list from the mode menu shows the page last viewed.
    return _qb_play_show(instance, qb_create_play_select_menu(instance));
}

/* Turns the page; the menu id stays the dynamic one. */
static int _qb_play_turn_page(QB_INSTANCE *instance, int step)
{
    // May step outside the list for a moment; the builder brings the page back into range before
    // using it.
    instance->level_page += step;
    qb_create_play_select_menu(instance);
    qb_reset_particle_list(instance->frontend_particles);
    return 1;
}

int qb_menu_proc_play_select_level_previous_page(void *data, int, R7F_GUI *)
{
    return _qb_play_turn_page(_qb_play_instance(data), -1);
}

int qb_menu_proc_play_select_level_next_page(void *data, int, R7F_GUI *)
{
    return _qb_play_turn_page(_qb_play_instance(data), 1);
}

/* row 0 is the title and row 1 the random or previous-page row */
int qb_menu_proc_play_select_level(void *data, int element, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // Page 1, element 2 gives 9 + 2 - 2 = 9, the tenth unlocked level. This uses the page the
    // builder clamped, so the two must agree on the rows above the levels.
    int index = instance->level_page * QB_PLAY_LEVELS_PER_PAGE + element - 2;
    if(index < 0 || index >= _qb_play_unlocked_count(instance))
        return 1;
    // The level is remembered by name, not by index, so the choice still matches when the unlocked
    // list changes order or grows.
    if(r7f_user_data)
        al_set_config_value(r7f_user_data, QB_PLAY_LEVEL_SECTION, QB_PLAY_LEVEL_KEY,
                            _qb_play_level_name(instance, instance->level_list->unlocked_levels[index]));
    return _qb_play_show(instance, qb_create_play_mode_other_menu(instance) != 0);
}

int qb_menu_proc_play_select_random(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // Without the key _qb_menu_play_choose_level finds no stored name and picks at random, so
    // removing it is the whole effect of this row.
    if(r7f_user_data)
        al_remove_config_key(r7f_user_data, QB_PLAY_LEVEL_SECTION, QB_PLAY_LEVEL_KEY);
    return _qb_play_show(instance, qb_create_play_mode_other_menu(instance) != 0);
}

int qb_menu_proc_play_select_level_cancel(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    // Serves two lists: the level list in music mode, which came from SELECT PLAYLIST, and a
    // story's level page, which came from that story's menu.
    if(instance->game.mode == QB_MODE_MUSIC)
        return _qb_play_show(instance, qb_create_play_select_music_menu(instance));
    return _qb_play_show(instance,
                         qb_create_play_story_select_menu(instance, _qb_play_player(instance)->story_index));
}

int _qb_menu_play_choose_level(QB_INSTANCE *instance)
{
    int count = _qb_play_unlocked_count(instance);
    // Comes before the list is read and before the modulo below, which would divide by zero on an
    // empty list.
    if(count <= 0)
        return -1;
    const int32_t *unlocked = instance->level_list->unlocked_levels;
    const char *stored = r7f_user_data ? al_get_config_value(r7f_user_data, QB_PLAY_LEVEL_SECTION, QB_PLAY_LEVEL_KEY)
                                       : nullptr;
    // Looks through unlocked levels only, so a remembered level that is locked or gone falls
    // through to the random choice. When two levels share a name, the earlier one in the list
    // wins.
    for(int i = 0; stored && i < count; i++)
    {
        if(strcmp(_qb_play_level_name(instance, unlocked[i]), stored) == 0)
            return unlocked[i];
    }
    // The cast to unsigned comes before the modulo because a negative remainder would index before
    // the list: -7 % 5 is -2, while the unsigned form stays between 0 and count - 1.
    return unlocked[static_cast<unsigned>(r7f_rand(&instance->rng_state)) % static_cast<unsigned>(count)];
}

int _qb_menu_proc_play_mode_other_start_game(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    int level = _qb_menu_play_choose_level(instance);
    // Level 0 is a real level, so only negative values mean that there is nothing to start.
    if(level >= 0)
        _qb_menu_start_game(instance, level);
    return 1;
}

/* Starts the music mode at the playlist's first entry; nothing for an empty list. */
static int _qb_play_start_playlist(QB_INSTANCE *instance)
{
    instance->playlist_position = 0;
    // The start level is the first entry itself, in step with the position just set to 0, so the
    // playlist must be in its final order by now.
    if(instance->playlist && instance->playlist->count > 0)
        _qb_menu_start_game(instance, instance->playlist->levels[0]);
    return 1;
}

/* An emptied playlist starts over at its first entry, so no position is left
   pointing past its end. */
static bool _qb_play_clear_playlist(QB_INSTANCE *instance)
{
    // Reset even when there is no playlist; the result tells the caller whether there is one to
    // fill.
    instance->playlist_position = 0;
    if(!instance->playlist)
        return false;
    qb_clear_playlist(instance->playlist);
    return true;
}

/* row k + 1 is story k */
int qb_menu_proc_play_select_playlist_story(void *data, int element, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    const QB_STORY_MODE *mode = _qb_play_story(instance, element - 1);
    // The story is looked up first, so a row without a story leaves the playlist as it was.
    if(!mode || !_qb_play_clear_playlist(instance))
        return 1;
    for(int level = mode->first_level; level <= mode->last_level; level++)
        qb_add_level_to_playlist(instance->playlist, level);
    return _qb_play_start_playlist(instance);
}

int qb_menu_proc_play_select_playlist_all(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    if(!_qb_play_clear_playlist(instance) || !instance->level_list)
        return 1;
    // Runs over the whole level list, unlike SHUFFLE, which adds unlocked levels only.
    for(int level = 0; level < instance->level_list->count; level++)
        qb_add_level_to_playlist(instance->playlist, level);
    return _qb_play_start_playlist(instance);
}

int qb_menu_proc_play_select_playlist_select(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    instance->level_page = 0;
    // The result is ignored because the level list can be shown without a playlist. Music mode is
    // still set, so BACK there returns to SELECT PLAYLIST.
    _qb_play_clear_playlist(instance);
    return _qb_play_show(instance, qb_create_play_select_menu(instance));
}

int qb_menu_proc_play_select_playlist_shuffle(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_play_instance(data);
    if(!_qb_play_clear_playlist(instance))
        return 1;
    for(int i = 0; i < _qb_play_unlocked_count(instance); i++)
        qb_add_level_to_playlist(instance->playlist, instance->level_list->unlocked_levels[i]);
    // After the last add and before the start: _qb_play_start_playlist reads entry 0, so shuffling
    // later would start a level that is no longer first.
    qb_shuffle_playlist(instance->playlist);
    return _qb_play_start_playlist(instance);
}

int qb_menu_proc_game_players_back(void *data, int, R7F_GUI *)
{
    qb_select_menu(QB_MENU_GAME, _qb_play_instance(data));
    return 1;
}

int qb_menu_proc_play_cancel(void *data, int element, R7F_GUI *gui)
{
    return qb_menu_proc_game_players_back(data, element, gui);
}
