/* menu: the table of menus by id, switching between them, the input rules every
   menu shares, and the game's GUI driver, which draws each caption as a row of
   raised letter tiles with one letter centred on each tile. */
#ifndef QB_MENU_H
#define QB_MENU_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#define QB_MENU_MAIN           0
#define QB_MENU_OPTIONS        2
#define QB_MENU_PROFILE_UNLOCK 3
#define QB_MENU_GAME           4
#define QB_MENU_GAME_OVER      5
#define QB_MENU_GAME_PAUSED    6
#define QB_MENU_SCENE_PAUSED   7
#define QB_MENU_GAME_EXIT      8
#define QB_MENU_QUIT           9
#define QB_MENU_RETRY          10
#define QB_MENU_TUTORIAL       11
#define QB_MENU_GAME_OVERLAY   12
#define QB_MENU_MUSIC_OVERLAY  13
#define QB_MENU_DYNAMIC        17
#define QB_MENU_EMPTY          63

/* layout shared by the menu builders */
#define QB_MENU_CENTRE_X 427

/* render flag of the shadow pass */
#define QB_MENU_RENDER_SHADOW 8

#define QB_MENU_SAMPLE_TAP  23
#define QB_MENU_SAMPLE_MOVE 24

struct QB_INSTANCE;
struct QB_TILE;
struct R7F_FONT;
struct R7F_GUI;
struct R7F_GUI_DRIVER;

/* where the driver's drawing and the menu sounds go; tests record through it */
typedef struct QB_MENU_OUTPUT
{
    void (*draw_tile)(const QB_TILE *kit, ALLEGRO_COLOR tint, float x, float y, float z, int w, int h, int flags);
    void (*draw_text)(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                      const char *text);
    bool (*play_sample)(ALLEGRO_SAMPLE *sample, float volume, float pan, float speed);
} QB_MENU_OUTPUT;

extern R7F_GUI_DRIVER qb_gui_driver;
extern QB_INSTANCE *qb_gui_data;
extern QB_MENU_OUTPUT qb_menu_output;

/* installs the letter-tile driver for every GUI, drawing with this instance's kits */
void qb_set_menu_driver(QB_INSTANCE *instance);
/* number of letter cells of a caption: one per character or escape pair */
int qb_menu_get_element_characters(const char *text);
int qb_menu_get_element_characters_u(const ALLEGRO_USTR *text);
void qb_menu_get_element_edges(R7F_GUI *gui, int element, int *left, int *top, int *right, int *bottom);
void qb_menu_render_element(R7F_GUI *gui, int element, bool selected, int flags);

/* makes a menu current, remembering the one before; a negative id goes back */
void qb_select_menu(int id, QB_INSTANCE *instance);
/* one tick of input for the menu with that id */
void qb_title_process_menu(int id, QB_INSTANCE *instance);
/* draws the current menu and the selected row's description */
void qb_title_render_menu(QB_INSTANCE *instance);
int qb_menu_proc_nop(void *data, int element, R7F_GUI *gui);

#endif
