/* menu: the table of menus by id, switching between them, the input rules every
   menu shares, and the letter-tile GUI driver. */
#include "game/menu.h"
#include "game/effects.h"
#include "game/input.h"
#include "game/instance.h"
#include "game/leaderboard_screen.h"
#include "game/text.h"
#include "game/tile.h"
#include "r7f/font.h"
#include "r7f/gui.h"
#include "r7f/mouse.h"
#include "r7f/sound.h"
#include "r7f/touch.h"
#include "r7f/utf8.h"

// Draws menu captions as rows of letter tiles and turns one tick of input into selection moves,
// row activation and sounds. One caption walk serves measuring, hit edges and drawing, so all
// three agree on the number of cells. qb_set_menu_driver has to run before drawing, since the
// renderer takes its fonts, tile kits and tick from qb_gui_data and draws nothing while that is
// null. Input goes through qb_title_process_menu, whose steps look a menu up by its id each time,
// because activating a row may replace the menu in its slot.
#define QB_MENU_SMALL_FONT   1
#define QB_MENU_LARGE_FONT   0
#define QB_MENU_DESCRIPTION_FONT 6
#define QB_MENU_MARGIN       8
#define QB_MENU_CURSOR_TICKS 15

/* one letter cell of a caption: the character, or the escape's character after a backslash */
typedef struct QB_MENU_CELL
{
    // Negative for a byte that could not be decoded; such a cell keeps its width but draws no
    // letter.
    int32_t codepoint;
    bool escape;
} QB_MENU_CELL;

/* cell size, kit and letter font that an element's font slot chooses */
typedef struct QB_MENU_STYLE
{
    int cell;
    int kit;
    int font;
    float letter_y;
} QB_MENU_STYLE;

R7F_GUI_DRIVER qb_gui_driver;
QB_INSTANCE *qb_gui_data = nullptr;
QB_MENU_OUTPUT qb_menu_output = {qb_draw_tile, r7f_draw_text, r7f_play_sample};

/* Walks a caption cell by cell, calling visit for each; returns the cell count.
   A trailing backslash ends the walk without a cell; a refused byte takes a cell
   that draws nothing, so the count and the drawing always agree. */
template <typename VISIT> static int _qb_menu_walk(const ALLEGRO_USTR *text, VISIT visit)
{
    // For the four characters A, backslash, plus, B the walk visits three cells: A, the escape
    // plus, and B. Two backslashes in a row make one escape cell that has no text.
    if(!text)
        return 0;
    const char *bytes = al_cstr(text);
    size_t size = al_ustr_size(text), position = 0;
    int cells = 0;
    for(;;)
    {
        QB_MENU_CELL cell = {r7f_utf8_next(bytes, size, &position), false};
        if(cell.codepoint == R7F_UTF8_END)
            break;
        if(cell.codepoint == '\\')
        {
            cell.codepoint = r7f_utf8_next(bytes, size, &position);
            if(cell.codepoint == R7F_UTF8_END)
                break;
            cell.escape = true;
        }
        visit(cells, cell);
        cells++;
    }
    return cells;
}

int qb_menu_get_element_characters_u(const ALLEGRO_USTR *text)
{
    // Counting runs the same walk as drawing with a visitor that does nothing, so an escape pair
    // counts as one cell here too.
    return _qb_menu_walk(text, [](int, const QB_MENU_CELL &) {});
}

int qb_menu_get_element_characters(const char *text)
{
    if(!text)
        return 0;
    // al_ref_cstr only wraps the caller's bytes, so nothing is copied or has to be freed.
    ALLEGRO_USTR_INFO info;
    return qb_menu_get_element_characters_u(al_ref_cstr(&info, text));
}

static QB_MENU_STYLE _qb_menu_style(const R7F_GUI_ELEMENT *element)
{
    // The test compares the address of the font slot, not the font in it, so builders must pass
    // &instance->font[...] itself. Any other address gets the large style, and so does every
    // element while qb_gui_data is null.
    bool small = qb_gui_data && element->resource == reinterpret_cast<void **>(&qb_gui_data->font[QB_MENU_SMALL_FONT]);
    // Kit and font numbers run opposite ways: small letters are font 1 on kit 0, large ones font 0
    // on kit 1.
    if(small)
        return {24, 0, QB_MENU_SMALL_FONT, 4.0f};
    return {32, 1, QB_MENU_LARGE_FONT, 2.0f};
}

static bool _qb_menu_has(const R7F_GUI *gui, int element)
{
    return gui && element >= 0 && element < gui->element_count;
}

/* the row's left edge relative to the GUI */
static int _qb_menu_row_left(const R7F_GUI_ELEMENT *element, int width)
{
    return (element->flags & R7F_GUI_FLAG_CENTRED) ? element->x - (width >> 1) : element->x;
}

void qb_menu_get_element_edges(R7F_GUI *gui, int element, int *left, int *top, int *right, int *bottom)
{
    // For a missing element the four outputs keep whatever the caller had in them.
    if(!_qb_menu_has(gui, element))
        return;
    const R7F_GUI_ELEMENT *e = &gui->element[element];
    int c = _qb_menu_style(e).cell;
    // "QUIT" in large cells is 4 * 32 = 128 wide. Centred on x 427 it spans 427 - 64 - 8 = 355 to
    // 427 + 8 + 64 = 499 with the margins, relative to the GUI's own position.
    int width = c * qb_menu_get_element_characters(e->text);
    bool centred = e->flags & R7F_GUI_FLAG_CENTRED;
    if(left)
        *left = _qb_menu_row_left(e, width) - QB_MENU_MARGIN;
    if(top)
        *top = e->y - QB_MENU_MARGIN;
    if(right)
        *right = e->x + QB_MENU_MARGIN + (centred ? width >> 1 : width);
    if(bottom)
        *bottom = e->y + c + QB_MENU_MARGIN;
}

/* the text an escape draws; null for none */
static const char *_qb_menu_escape_text(int32_t codepoint, int tick)
{
    switch(codepoint)
    {
    case '+':
        return ">|";
    case '-':
        return "|<";
    case '.':
        return "...";
    case '>':
        return ">>";
    case '|':
        return "| |";
    case '_':
        // Ticks 0 to 14 show the cursor and 15 to 29 hide it. The hidden phase still occupies its
        // cell, so the row does not change width as it blinks.
        return (tick / QB_MENU_CURSOR_TICKS) % 2 == 0 ? "_" : nullptr;
    default:
        return nullptr;
    }
}

/* the text one cell draws, written into buffer for a plain letter; null for none */
static const char *_qb_menu_cell_text(const QB_MENU_CELL &cell, int tick, char buffer[8])
{
    if(cell.escape)
        return _qb_menu_escape_text(cell.codepoint, tick);
    if(cell.codepoint < 0)
        return nullptr;
    // al_utf8_encode writes at most four bytes and no terminator, so the terminator is added here;
    // it returns 0 for a code point it cannot encode.
    size_t size = al_utf8_encode(buffer, cell.codepoint);
    buffer[size] = '\0';
    return size ? buffer : nullptr;
}

void qb_menu_render_element(R7F_GUI *gui, int element, bool selected, int flags)
{
    if(!qb_gui_data || !_qb_menu_has(gui, element) || !gui->element[element].text)
        return;
    const R7F_GUI_ELEMENT *e = &gui->element[element];
    ALLEGRO_COLOR tile_color = al_map_rgba(162, 180, 213, 255);
    // A selected row gets the full tint at depth -16, an unselected static row the full tint at
    // -24, and any other row a darkened tint at -16.
    float depth = -16.0f;
    if(!selected && (e->flags & R7F_GUI_FLAG_STATIC))
        depth = -24.0f;
    else if(!selected)
        tile_color = qb_darken_color(tile_color, 0.7f);
    QB_MENU_STYLE style = _qb_menu_style(e);
    const QB_TILE *kit = qb_gui_data->tile[style.kit];
    int n = qb_menu_get_element_characters(e->text);
    if(n <= 0)
        return;
    float left = static_cast<float>(gui->x + _qb_menu_row_left(e, style.cell * n));
    float y = static_cast<float>(gui->y + e->y);
    // The shadow pass lays translucent black tiles at depth 0 and leaves the letters out.
    if(flags & QB_MENU_RENDER_SHADOW)
    {
        qb_menu_output.draw_tile(kit, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f), left, y, 0.0f, n, 1, 0);
        return;
    }
    qb_menu_output.draw_tile(kit, tile_color, left, y, depth, n, 1, 0);
    const R7F_FONT *font = qb_gui_data->font[style.font];
    int tick = qb_gui_data->tick;
    ALLEGRO_USTR_INFO info;
    _qb_menu_walk(al_ref_cstr(&info, e->text), [&](int k, const QB_MENU_CELL &cell) {
        char buffer[8];
        const char *text = _qb_menu_cell_text(cell, tick, buffer);
        if(!text)
            return;
        // Letters are centred on their tile: in 32-pixel cells the third one (k = 2) lands at left
        // + 64 + 16. A cell without text has returned already, leaving its tile blank.
        float x = left + static_cast<float>(k * style.cell + style.cell / 2);
        qb_menu_output.draw_text(font, e->normal_color, x, y + style.letter_y, depth, R7F_FONT_ALIGN_CENTER, text);
    });
}

void qb_set_menu_driver(QB_INSTANCE *instance)
{
    qb_gui_driver.get_element_edges = qb_menu_get_element_edges;
    qb_gui_driver.render_element = qb_menu_render_element;
    r7f_set_gui_driver(&qb_gui_driver);
    qb_gui_data = instance;
}

static R7F_GUI *_qb_menu_slot(int id, QB_INSTANCE *instance)
{
    return id >= 0 && id < QB_MAX_MENUS ? instance->menu[id] : nullptr;
}

static void _qb_menu_clear_selection(int id, QB_INSTANCE *instance)
{
    if(R7F_GUI *menu = _qb_menu_slot(id, instance))
        menu->selected = -1;
}

void qb_select_menu(int id, QB_INSTANCE *instance)
{
    // Going back swaps the two ids, so a second call with a negative id returns to where it
    // started: current 0 and previous 2 become 2 and 0, then 0 and 2 again.
    if(id < 0)
    {
        int current = instance->current_menu;
        instance->current_menu = instance->previous_menu;
        instance->previous_menu = current;
    }
    else if(id != instance->current_menu)
    {
        // Selecting the menu that is already current skips this, otherwise previous_menu would
        // name the current menu and going back would lead nowhere.
        instance->previous_menu = instance->current_menu;
        instance->current_menu = id;
    }
    _qb_menu_clear_selection(instance->current_menu, instance);
}

static void _qb_menu_play(QB_INSTANCE *instance, int slot, float volume)
{
    qb_menu_output.play_sample(instance->sample[slot], volume, 0.0f, 1.0f);
}

/* one up or down step; the move sound plays when the selection changed */
static void _qb_menu_step(int id, QB_INSTANCE *instance, void (*step)(R7F_GUI *))
{
    R7F_GUI *menu = _qb_menu_slot(id, instance);
    if(!menu)
        return;
    step(menu);
    // The comparison is with the selection at the start of the tick, before hovering, so a down
    // step that undoes an up step of the same tick stays silent.
    if(menu->selected != instance->last_selected_element)
        _qb_menu_play(instance, QB_MENU_SAMPLE_MOVE, 0.75f);
}

static void _qb_menu_select(int id, QB_INSTANCE *instance)
{
    R7F_GUI *menu = _qb_menu_slot(id, instance);
    if(!menu)
        return;
    // A tap picks its row only now, from the touch position, since the per-tick pass hands touch
    // users a point of -1, -1.
    if(instance->input_type == QB_INPUT_TOUCH)
        r7f_select_hover_gui_element(menu, r7f_get_touch_x(1), r7f_get_touch_y(1));
    // Read before the activation, because the row's procedure may destroy this menu; the menu
    // pointer must not be used after that call.
    bool chosen = menu->selected >= 0;
    r7f_activate_selected_gui_element(menu, instance);
    if(chosen)
        _qb_menu_play(instance, QB_MENU_SAMPLE_TAP, 1.0f);
    r7f_clear_touch_state();
}

/* escape chooses the last actionable row, the menu's way back */
static void _qb_menu_escape(int id, QB_INSTANCE *instance)
{
    R7F_GUI *menu = _qb_menu_slot(id, instance);
    if(!menu)
        return;
    // With nothing selected, stepping back wraps to the last row that can be chosen, which is why
    // builders put the harmless or returning answer last.
    menu->selected = -1;
    r7f_select_previous_gui_element(menu);
    r7f_activate_selected_gui_element(menu, instance);
    // The slot is looked up again by id, as the procedure may have put a different menu there.
    _qb_menu_clear_selection(id, instance);
}

void qb_title_process_menu(int id, QB_INSTANCE *instance)
{
    R7F_GUI *menu = _qb_menu_slot(id, instance);
    if(!menu)
        return;
    // Must come before the hover test and the steps, which compare against it to decide on the
    // move sound.
    instance->last_selected_element = menu->selected;
    if(instance->input_type == QB_INPUT_MOUSE)
        r7f_select_hover_gui_element(menu, r7f_get_mouse_x(), r7f_get_mouse_y());
    else if(instance->input_type == QB_INPUT_TOUCH)
        r7f_select_hover_gui_element(menu, -1.0f, -1.0f);
    const QB_USER_INPUT &input = instance->user_input;
    if(input.up.pressed || input.left.pressed)
        _qb_menu_step(id, instance, r7f_select_previous_gui_element);
    if(input.down.pressed || input.right.pressed)
        _qb_menu_step(id, instance, r7f_select_next_gui_element);
    if(input.select.pressed)
        _qb_menu_select(id, instance);
    if(input.escape.pressed)
        _qb_menu_escape(id, instance);
}

void qb_title_render_menu(QB_INSTANCE *instance)
{
    R7F_GUI *menu = _qb_menu_slot(instance->current_menu, instance);
    if(!menu)
        return;
    // Shadows of the whole menu are drawn first so that they lie under every tile.
    r7f_render_gui(menu, QB_MENU_RENDER_SHADOW);
    r7f_render_gui(menu, instance->input_type == QB_INPUT_TOUCH ? R7F_GUI_RENDER_ALL : 0);
    menu = _qb_menu_slot(instance->current_menu, instance);
    // A line from the leaderboard screen takes precedence over the selected row's description;
    // with neither, no text is drawn.
    const char *line = qb_leaderboard_screen_line(instance);
    if(!line && _qb_menu_has(menu, menu ? menu->selected : -1))
        line = menu->element[menu->selected].description;
    if(!line)
        return;
    qb_draw_text(instance->font[QB_MENU_DESCRIPTION_FONT], al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f),
                 al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f), 430.0f, 448.0f, 8.0f,
                 0.0f, QB_TEXT_FLAG_CENTRE | QB_TEXT_FLAG_SHADOW, line);
}

int qb_menu_proc_nop(void *, int, R7F_GUI *)
{
    // Touches none of its arguments, so it accepts null for them.
    return 1;
}
