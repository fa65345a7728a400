/* leaderboard_screen_internal: the screens' internal steps and test seams; included by
   their own source and by the tests. */
#ifndef QB_LEADERBOARD_SCREEN_INTERNAL_H
#define QB_LEADERBOARD_SCREEN_INTERNAL_H

#include "game/leaderboard_screen.h"
#include "online/leaderboard.h"

#include <allegro5/allegro.h>
#include <cstdint>
#include <string>


struct QB_DICTIONARY;

/* one shown row of a leaderboard: 21 letter cells, and the text shown when selected */
typedef struct QB_LEADERBOARD_ROW
{
    std::string caption;
    std::string description;
} QB_LEADERBOARD_ROW;

/* shortens s to at most n letter cells, the last an ellipsis; n of at least 1 */
void _qb_truncate_string(ALLEGRO_USTR *s, unsigned n);
/* the row of one filled entry of a board of that slot and type */
QB_LEADERBOARD_ROW _qb_leaderboard_row(const R7NET_LEADERBOARD_ENTRY *entry, int slot, int type,
                                       const QB_DICTIONARY *dictionary);
/* the highest built-in mode the leaderboard screen offers: 2 (guru) or 1 (puzzle) */
int _qb_leaderboard_highest_slot(const QB_INSTANCE *instance);
/* the leaderboard screen's next and previous mode slots */
int _qb_leaderboard_next_slot(int slot, int highest, int story_count, const uint8_t *story_unlocked);
int _qb_leaderboard_previous_slot(int slot, int highest, int story_count, const uint8_t *story_unlocked);
/* the high-score screen's next and previous mode slots: every mode, locked or not */
int _qb_high_scores_next_slot(int slot, int story_count);
int _qb_high_scores_previous_slot(int slot, int story_count);

#endif
