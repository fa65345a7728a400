/* scoring: word points, the switches of each game mode and the meters a word feeds. */
#include "game/scoring.h"
#include "game/board.h"
#include "game/hazards.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/random.h"
#include "game/session.h"
#include "modules/dictionary.h"

#include <algorithm>

// Turns a dictionary word into points, and points into score, life and level progress. Points come
// from letter values, length and how common the word is; qb_game_apply_word_score then feeds the
// meters that the game's switches allow. Those switches are set by qb_game_setup_type, which has
// to run for the mode before words are scored, and in story modes the first player's level must
// already be set, as the level entry is looked up by it.
bool qb_game_mode_is_story(int mode)
{
    return mode >= QB_MODE_STORY;
}

/* Rarer letters are worth more: the value follows the letter's weight. */
int qb_game_letter_value(char c)
{
    if(c < 'A' || c > 'Z')
        return 0;
    // The upper bounds are inclusive and tested from the rarest up: a weight of 2.0 gives 4, 5.5
    // gives 2, anything above 7.0 gives 1.
    float weight = qb_letter_weights[c - 'A'];
    if(weight <= 0.2f)
        return 5;
    if(weight <= 2.0f)
        return 4;
    if(weight <= 4.0f)
        return 3;
    if(weight <= 7.0f)
        return 2;
    return 1;
}

/* letter values times (length - 2) times 10; words too short to score give 0 */
int qb_game_figure_base_points(const char *word)
{
    if(!word)
        return 0;
    int sum = 0;
    int length = 0;
    for(const char *c = word; *c; c++)
    {
        // A character outside A to Z adds no value but still counts towards the length.
        sum += qb_game_letter_value(*c);
        length++;
    }
    // Five letters worth 9 in all give 9 * 3 * 10 = 270. Two letters give 0, and the clamp stops a
    // single letter from going negative.
    return std::max(0, sum * (length - 2) * 10);
}

// Lower numbers pay more: 0 or less gives 5, 1 to 4 gives 3, 5 to 8 gives 2, and from 9 on 1.
static int _qb_commonness_multiplier(int32_t number)
{
    if(number <= 0)
        return 5;
    if(number <= 4)
        return 3;
    if(number <= 8)
        return 2;
    return 1;
}

/* base points times the commonness multiplier; 0 for an index outside the dictionary */
int qb_game_figure_total_points(const QB_DICTIONARY *dictionary, int index)
{
    const char *word = qb_get_dictionary_word(dictionary, index);
    // This test must come before the entry is read, as it is what keeps a bad index out of the
    // array.
    if(!word)
        return 0;
    return qb_game_figure_base_points(word) * _qb_commonness_multiplier(dictionary->entry[index].number);
}

int qb_get_best_word(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = &instance->game.players[0];
    int count = std::min(player->word_count, static_cast<int32_t>(QB_MAX_PLAYER_WORDS));
    int best = -1;
    int best_points = 0;
    for(int i = 0; i < count; i++)
    {
        int points = qb_game_figure_total_points(instance->dictionary, player->words[i]);
        // The first word is taken even when it scores 0; after that only a higher score wins, so
        // the earlier of two equal words stays.
        if(best < 0 || points > best_points)
        {
            best = player->words[i];
            best_points = points;
        }
    }
    return best;
}

/* A story's rules: a hazard timer around the level's delay, then the story's move
   range and power-up kinds. */
static void _qb_setup_story(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    const QB_LEVEL_LIST *list = instance->level_list;
    int level = game->players[0].level;
    const QB_LEVEL_ENTRY *entry = nullptr;
    if(list && list->entries && level >= 0 && level < list->count)
        entry = &list->entries[level];
    int delay = entry ? entry->hazard_delay : 0;
    game->hazard_timer = qb_hazard_delay_ticks(delay);
    // The hazard timer is already set at this point. Without a usable story the move range and the
    // power-up switches keep the values they had.
    if(!entry || !list->stories || entry->story_index < 0 || entry->story_index >= QB_MAX_STORY_MODES)
        return;
    const QB_STORY_MODE *story = &list->stories[entry->story_index];
    game->normal_move_range = story->base_range;
    game->health_box_switch = story->health_box;
    game->light_bulb_switch = story->light_bulb;
    game->hourglass_switch = story->hourglass;
}

void qb_game_setup_type(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    // All five switches are cleared first, so a case names only those it turns on. The move range
    // is not cleared: the music and turns cases leave it as it was.
    game->invalid_words_exchangeable = false;
    game->powerups_on = false;
    game->hazards_on = false;
    game->life_meter_on = false;
    game->progress_by_word = false;
    switch(game->mode)
    {
        case QB_MODE_CASUAL:
        case QB_MODE_PUZZLE:
            game->normal_move_range = 3;
            break;
        case QB_MODE_GURU:
            game->normal_move_range = 7;
            game->life_meter_on = true;
            break;
        case QB_MODE_MUSIC:
            game->music_position = 0.0;
            game->music_previous_position = 0.0;
            game->music_track_length = 0.0;
            game->music_fast_forward = false;
            game->music_end_fade = 0.0f;
            game->music_ending = false;
            game->music_next_entry = -1;
            game->music_skipped_entry = -1;
            game->music_track_ended = false;
            break;
        case QB_MODE_TURNS:
            break;
        default:
            game->invalid_words_exchangeable = true;
            game->powerups_on = true;
            game->hazards_on = true;
            game->life_meter_on = true;
            game->progress_by_word = true;
            _qb_setup_story(instance);
            break;
    }
}

int qb_game_word_factor(int points)
{
    // Limits are inclusive: 3000 points give 5, 2999 give 3.
    if(points >= 3000)
        return 5;
    if(points >= 2000)
        return 3;
    if(points >= 1000)
        return 2;
    return 1;
}

static void _qb_add_life(QB_PLAYER *player, float amount)
{
    player->life = std::min(QB_MAX_LIFE, player->life + amount);
    // Any gain clears life_empty along with raising the capped meter.
    player->life_empty = false;
}

QB_WORD_SCORE qb_game_apply_word_score(QB_GAME *game, QB_PLAYER *player, int points, int word_length)
{
    QB_WORD_SCORE result = {qb_game_word_factor(points), 0.0f, 0, false};
    // A word of 6 letters worth 2400 points gives 3 * 6 = 18, used for both life and progress.
    int gain = result.factor * std::max(0, word_length);
    player->score += points;
    if(game->life_meter_on)
    {
        result.life_gain = static_cast<float>(gain);
        _qb_add_life(player, result.life_gain);
    }
    if(game->progress_by_word)
    {
        uint32_t old = player->progress;
        player->progress += static_cast<uint32_t>(gain);
        result.progress_gain = static_cast<uint32_t>(gain);
        // A lower remainder means a multiple of the step was crossed: 140 + 18 = 158 leaves 8,
        // below 140, so the level is passed. This relies on a gain smaller than the step.
        if(player->progress % QB_STORY_PROGRESS_STEP < old % QB_STORY_PROGRESS_STEP)
        {
            result.level_passed = true;
            _qb_add_life(player, QB_LEVEL_UP_LIFE);
        }
    }
    else if(game->mode == QB_MODE_CASUAL)
    {
        // Casual progress ignores points and length; ten words make 150.
        player->progress += QB_CASUAL_WORD_PROGRESS;
        result.progress_gain = QB_CASUAL_WORD_PROGRESS;
    }
    return result;
}
