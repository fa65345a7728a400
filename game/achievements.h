/* achievements: the game's 18 achievements, registered in the framework's
   achievement list with one progress step each, and the tests of their conditions
   at fixed moments of play. */
#ifndef QB_ACHIEVEMENTS_H
#define QB_ACHIEVEMENTS_H

#define QB_ACHIEVEMENT_COUNT 18
#define QB_ACHIEVEMENTS_SECTION "Achievements"

#define QB_ACHIEVEMENT_A_GURU_OF_GURUS        0
#define QB_ACHIEVEMENT_CONSISTENTLY_WORDY     1
#define QB_ACHIEVEMENT_ENLIGHTENMENT          2
#define QB_ACHIEVEMENT_FOUL_MOUTH             3
#define QB_ACHIEVEMENT_GOOD_PUPIL             4
#define QB_ACHIEVEMENT_HUNDREDFOLD            5
#define QB_ACHIEVEMENT_LOSER                  6
#define QB_ACHIEVEMENT_NEAR_DEATH_VERBOSITY   7
#define QB_ACHIEVEMENT_PUZZLE_SOLVER          8
#define QB_ACHIEVEMENT_QUICKIE                9
#define QB_ACHIEVEMENT_RARE_WORD              10
#define QB_ACHIEVEMENT_SUPERCALIFRAGILISTIC   11
#define QB_ACHIEVEMENT_TAKING_IT_IN_STRIDE    12
#define QB_ACHIEVEMENT_TO_HEALTH              13
#define QB_ACHIEVEMENT_TRUE_ENLIGHTENMENT     14
#define QB_ACHIEVEMENT_WORDSMITH              15
#define QB_ACHIEVEMENT_TRANSCENDENCE          16
#define QB_ACHIEVEMENT_EPONYMOUS              17

struct R7F_ACHIEVEMENTS_LIST;
struct QB_INSTANCE;

/* the store identifier of each achievement, by number */
extern const char *const qb_achievement_identifier[QB_ACHIEVEMENT_COUNT];
/* the display name of each achievement, by number */
extern const char *const qb_achievement_name[QB_ACHIEVEMENT_COUNT];

/* creates and describes the instance's list; false (and no list) on any failure */
bool qb_set_up_achievements(QB_INSTANCE *instance);

/* tests one achievement's condition and marks it earned when it holds */
void qb_achievements_logic(R7F_ACHIEVEMENTS_LIST *list, int number, QB_INSTANCE *instance);

#endif
