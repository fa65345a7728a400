// STAND-IN: awarding achievements (the condition test is empty)
/* achievements: registration of the game's achievements (stand-in: the condition test is empty). */
#include "game/achievements.h"
#include "game/instance.h"
#include "r7f/achievements.h"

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

void qb_achievements_logic(R7F_ACHIEVEMENTS_LIST *, int, QB_INSTANCE *)
{
}
