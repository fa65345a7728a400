/* achievements: registration of the game's achievements and the tests of their
   conditions against the player, the game record, the board and the profile. */
#include "game/achievements.h"
#include "game/board.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/player.h"
#include "game/scoring.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/achievements.h"
#include "r7f/log.h"

#include <cstring>
#include <strings.h>

// Registers the achievements and tests, one at a time, whether they have been earned.
// qb_set_up_achievements builds the list in instance->achievements; qb_achievements_logic then
// takes a list and one number, tests that condition and records it if it holds. The tests read the
// live player, game, board, dictionary, level and profile and keep no state of their own. Some can
// hold before a word is played, such as a word count of 0, so the moment at which the caller asks
// is part of the condition.
static constexpr int QB_GURU_WORDS_BEFORE = 20;
static constexpr int QB_WORDY_WORDS = 10;
static constexpr int QB_WORDY_LENGTH = 10;
static constexpr int QB_FOUL_WORDS_ABOVE = 3;
static constexpr int QB_HUNDREDFOLD_WORDS = 100;
static constexpr int QB_QUICKIE_WORDS = 9;
static constexpr int QB_LONGEST_LENGTH = 20;
static constexpr int QB_STRIDE_WORDS = 30;
static constexpr int QB_WORDSMITH_LENGTH = 12;
// One of these bits is enough for _qb_tutorial_seen, which asks for a nonzero overlap with the
// mask and not for all five.
static constexpr uint32_t QB_TUTORIAL_FLAGS = QB_PROFILE_FLAG_TUTORIAL_BASIC | QB_PROFILE_FLAG_TUTORIAL_STORY |
                                              QB_PROFILE_FLAG_TUTORIAL_CASUAL | QB_PROFILE_FLAG_TUTORIAL_PUZZLE |
                                              QB_PROFILE_FLAG_TUTORIAL_GURU;

static const char *const qb_foul_words[] = {"FUCK", "SHIT", "DAMN", "HELL"};

// Entries stand in the order of the QB_ACHIEVEMENT_ numbers, as do the display names below: entry
// 16 is "TRANSCENDENCE" here and "Beyond Enlightenment" there. Moving an entry in one table alone
// would pair an identifier with another achievement's name.
const char *const qb_achievement_identifier[QB_ACHIEVEMENT_COUNT] = {
    "A_GURU_OF_GURUS", "CONSISTENTLY_WORDY", "ENLIGHTENMENT",        "FOUL_MOUTH",          "GOOD_PUPIL",
    "HUNDREDFOLD",     "LOSER",              "NEAR_DEATH_VERBOSITY", "PUZZLE_SOLVER",       "QUICKIE",
    "RARE_WORD",       "SUPERCALIFRAGILISTIC", "TAKING_IT_IN_STRIDE", "TO_HEALTH",          "TRUE_ENLIGHTENMENT",
    "WORDSMITH",       "TRANSCENDENCE",      "EPONYMOUS",
};

const char *const qb_achievement_name[QB_ACHIEVEMENT_COUNT] = {
    "A Guru of Gurus", "Consistently Wordy", "Enlightenment",        "Foul Mouth",          "Good Pupil",
    "Hundredfold",     "Loser",              "Near Death Verbosity", "Puzzle Solver",       "Quickie",
    "Rare Word",       "Supercalifragilistic", "Taking It in Stride", "To Health",          "True Enlightenment",
    "Wordsmith",       "Beyond Enlightenment", "Eponymous",
};

// The new list is fully described before the instance's present one is touched, so a failure
// halfway frees only the partial list and leaves instance->achievements as it was. A repeated call
// replaces the earlier list.
bool qb_set_up_achievements(QB_INSTANCE *instance)
{
    R7F_ACHIEVEMENTS_LIST *list = r7f_create_achievements_list(QB_ACHIEVEMENT_COUNT);
    if(!list)
        return false;
    for(int i = 0; i < QB_ACHIEVEMENT_COUNT; i++)
    {
        if(!r7f_set_achievement_details(list, i, qb_achievement_identifier[i], qb_achievement_name[i], "", 1, false))
        {
            r7f_destroy_achievements_list(list);
            return false;
        }
    }
    r7f_destroy_achievements_list(instance->achievements);
    instance->achievements = list;
    return true;
}

static const QB_PLAYER *_qb_achiever(const QB_INSTANCE *instance)
{
    return &instance->game.players[0];
}

/* the last exchanged word as the dictionary holds it ("QU" is two letters there) */
static const char *_qb_last_word(const QB_INSTANCE *instance)
{
    const char *word = qb_get_dictionary_word(instance->dictionary, _qb_achiever(instance)->last_word);
    // An index without a word becomes an empty string, so callers can measure and compare it
    // without a null test.
    return word ? word : "";
}

static int _qb_last_word_length(const QB_INSTANCE *instance)
{
    return static_cast<int>(strlen(_qb_last_word(instance)));
}

static const char *_qb_list_word(const QB_INSTANCE *instance, int position)
{
    const char *word = qb_get_dictionary_word(instance->dictionary, _qb_achiever(instance)->words[position]);
    return word ? word : "";
}

static bool _qb_consistently_wordy(const QB_INSTANCE *instance)
{
    // Looks at entries 0 to 9 of words, not at the ten longest: a single word of 9 letters among
    // them fails the test. The count is checked first so that no entry past word_count is read.
    if(_qb_achiever(instance)->word_count < QB_WORDY_WORDS)
        return false;
    for(int i = 0; i < QB_WORDY_WORDS; i++)
        if(static_cast<int>(strlen(_qb_list_word(instance, i))) < QB_WORDY_LENGTH)
            return false;
    return true;
}

// A word must match a listed one entirely, though in any case, so "SHELL" does not count as
// "HELL". Repeats count again, and the count must exceed 3: the same foul word played four times
// passes, three times does not.
static bool _qb_foul_mouth(const QB_INSTANCE *instance)
{
    int count = 0;
    for(int i = 0; i < _qb_achiever(instance)->word_count; i++)
        for(const char *foul : qb_foul_words)
            if(strcasecmp(_qb_list_word(instance, i), foul) == 0)
                count++;
    return count > QB_FOUL_WORDS_ABOVE;
}

/* the word held is empty and nothing but the home tile is left on the board */
static bool _qb_puzzle_solved(const QB_INSTANCE *instance)
{
    if(_qb_achiever(instance)->word_length > 0)
        return false;
    // The home tile is index 24, row 3 and column 3, and may hold anything. Elsewhere only the
    // empty code passes, so a power-up or an unfilled tile still counts as something left.
    for(int i = 0; i < QB_BOARD_TILES; i++)
        if(i != QB_BOARD_CENTER && instance->game.tiles[i].letter != QB_TILE_EMPTY)
            return false;
    return true;
}

static bool _qb_rare_word(const QB_INSTANCE *instance)
{
    const QB_DICTIONARY *dictionary = instance->dictionary;
    int index = _qb_achiever(instance)->last_word;
    // The index goes straight into the entry array here, so both ends of its range are checked
    // before the read; a missing dictionary or an index outside it gives false.
    return dictionary && index >= 0 && index < dictionary->count && dictionary->entry[index].number <= 0;
}

/* the current level's name: its list entry's, else the loaded level's */
static const char *_qb_level_name(const QB_INSTANCE *instance)
{
    const QB_LEVEL_ENTRY *entry = qb_get_level_entry(instance->level_list, _qb_achiever(instance)->level);
    if(entry && entry->level_name)
        return entry->level_name;
    return instance->level && instance->level->name ? instance->level->name : nullptr;
}

static bool _qb_eponymous(const QB_INSTANCE *instance)
{
    const char *name = _qb_level_name(instance);
    const char *word = _qb_last_word(instance);
    // An empty last word is ruled out first, or it would match a level whose name is empty.
    return name && word[0] && strcasecmp(word, name) == 0;
}

static bool _qb_tutorial_seen(const QB_INSTANCE *instance)
{
    return instance->profile && (instance->profile->flags & QB_TUTORIAL_FLAGS);
}

static bool _qb_condition_holds(int number, const QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_achiever(instance);
    const QB_GAME *game = &instance->game;
    switch(number)
    {
        case QB_ACHIEVEMENT_A_GURU_OF_GURUS: return player->valid_words >= QB_GURU_WORDS_BEFORE;
        case QB_ACHIEVEMENT_CONSISTENTLY_WORDY: return _qb_consistently_wordy(instance);
        case QB_ACHIEVEMENT_ENLIGHTENMENT: return game->story_completed;
        case QB_ACHIEVEMENT_FOUL_MOUTH: return _qb_foul_mouth(instance);
        case QB_ACHIEVEMENT_GOOD_PUPIL: return _qb_tutorial_seen(instance);
        case QB_ACHIEVEMENT_HUNDREDFOLD: return player->word_count >= QB_HUNDREDFOLD_WORDS;
        case QB_ACHIEVEMENT_LOSER: return player->word_count == 0;
        case QB_ACHIEVEMENT_NEAR_DEATH_VERBOSITY: return player->life <= 0.0f;
        case QB_ACHIEVEMENT_PUZZLE_SOLVER: return _qb_puzzle_solved(instance);
        // Being an upper limit, this already holds with 0 words, so asking before the level is
        // finished would grant it early.
        case QB_ACHIEVEMENT_QUICKIE: return player->words_this_level <= QB_QUICKIE_WORDS;
        case QB_ACHIEVEMENT_RARE_WORD: return _qb_rare_word(instance);
        case QB_ACHIEVEMENT_SUPERCALIFRAGILISTIC: return _qb_last_word_length(instance) >= QB_LONGEST_LENGTH;
        case QB_ACHIEVEMENT_TAKING_IT_IN_STRIDE: return player->words_this_level >= QB_STRIDE_WORDS;
        case QB_ACHIEVEMENT_TO_HEALTH: return player->life >= QB_MAX_LIFE;
        case QB_ACHIEVEMENT_TRUE_ENLIGHTENMENT: return game->story_completed && player->start_level == 0;
        case QB_ACHIEVEMENT_WORDSMITH: return _qb_last_word_length(instance) >= QB_WORDSMITH_LENGTH;
        case QB_ACHIEVEMENT_EPONYMOUS: return _qb_eponymous(instance);
        default: return false; /* beyond enlightenment is only ever read from stored data */
    }
}

/* An achievement already earned is left alone, so stored progress beyond the one
   step is never rewritten. */
void qb_achievements_logic(R7F_ACHIEVEMENTS_LIST *list, int number, QB_INSTANCE *instance)
{
    // The number indexes both the name table and the list, and the list carries a count of its
    // own, so it has to lie within both.
    if(!list || !instance || number < 0 || number >= QB_ACHIEVEMENT_COUNT || number >= list->count)
        return;
    // The earned test comes first, so an achievement already held costs no scan of words or board.
    if(r7f_achievement_gotten(list, number) || !_qb_condition_holds(number, instance))
        return;
    r7f_update_achievement_progress(list, number, 1);
    r7f_log(R7F_LOG_INFO, "Achievement earned: %s", qb_achievement_name[number]);
}
