/* menu_options: the options menu, also shown as the first-run setup (stand-in until
   the options menu is complete: it remembers its captions). */
#ifndef QB_MENU_OPTIONS_H
#define QB_MENU_OPTIONS_H

struct QB_INSTANCE;

/* builds the options menu into its slot; a null caption keeps the last one; always 1 */
int qb_create_options_menu(const char *title, const char *back, QB_INSTANCE *instance);

#endif
