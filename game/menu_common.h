/* menu_common: what every title menu builder shares: a row is a black caption
   centred on x 427 (or standing at a given x) in one of the two letter-tile sizes,
   optionally with a description, and the dynamic slot is emptied before each use. */
#ifndef QB_MENU_COMMON_H
#define QB_MENU_COMMON_H

#include "r7f/gui.h"

#define QB_MENU_FONT_LARGE 0 /* 32-pixel letter cells */
#define QB_MENU_FONT_SMALL 1 /* 24-pixel letter cells */

/* element flags of the builders */
#define QB_MENU_ROW        (R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_OWN_DATA)
#define QB_MENU_LABEL      (R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_OWN_DATA | R7F_GUI_FLAG_STATIC)
#define QB_MENU_ROW_BORROW   R7F_GUI_FLAG_CENTRED
#define QB_MENU_LABEL_BORROW (R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_STATIC)

struct QB_INSTANCE;

/* one row of a title menu */
typedef struct QB_MENU_ROW_SPEC
{
    const char *caption;
    int x;
    int y;
    int font;
    int flags;
    R7F_GUI_ELEMENT_PROC procedure;
    const char *description; /* none when null */
} QB_MENU_ROW_SPEC;

/* adds one row (and its description); false when it does not fit */
bool qb_menu_add_row(R7F_GUI *menu, const QB_MENU_ROW_SPEC &row, QB_INSTANCE *instance);
/* a new list holding the rows, centred between top and bottom; none when it cannot be made */
R7F_GUI *qb_menu_build(const QB_MENU_ROW_SPEC *rows, int count, float top, float bottom, QB_INSTANCE *instance);
/* replaces whatever the dynamic slot holds with a new list of the rows, centred in the
   whole screen; the new list or none */
R7F_GUI *qb_menu_build_dynamic(const QB_MENU_ROW_SPEC *rows, int count, QB_INSTANCE *instance);
/* destroys what a menu slot holds and clears it */
void qb_menu_clear_slot(int id, QB_INSTANCE *instance);
/* the selected element of the current menu, -1 when none */
int qb_menu_current_selection(const QB_INSTANCE *instance);
/* selects an element of the current menu, when there is one */
void qb_menu_set_current_selection(int selection, QB_INSTANCE *instance);

#endif
