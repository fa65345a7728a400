// The menu system: cell counts and edges of captions, the layout the builders rely
// on, switching menus, navigation with every input type (mouse, touch, gamepad,
// keyboard) with its sounds, escape taking a menu's way back, and the drawing of
// shadows, tiles, letters and escapes through a recording output.
#include "game/menu.h"
#include "game/input.h"
#include "game/instance.h"
#include "r7f/gui.h"
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One recorded output call, a tile or a single letter. The menu code calls qb_menu_output, the
// recording functions below append to the shared lists, and the tests compare those lists, so the
// order of entries is the drawing order and no test needs a real font or sound.
struct DrawCall
{
    std::string what; // "tile" or the letter text
    float x, y, z;
    // The tile's width in cells; letters store 0 here.
    int cells;
    ALLEGRO_COLOR color;
};

// These lists are global because the output hooks are plain functions without a pointer to the
// fixture. SetUp empties them, and tests that loop over cases clear what they compare again for
// each case.
std::vector<DrawCall> draws;
std::vector<float> sounds;      // volumes: 0.75 move, 1.0 tap
std::vector<int> activations;   // element indices

void record_tile(const QB_TILE *, ALLEGRO_COLOR tint, float x, float y, float z, int w, int, int)
{
    draws.push_back({"tile", x, y, z, w, tint});
}

void record_text(const R7F_FONT *, ALLEGRO_COLOR color, float x, float y, float z, int, const char *text)
{
    // Storing the text in a std::string copies it, so the record stays valid when the caller
    // reuses its letter buffer.
    draws.push_back({text, x, y, z, 0, color});
}

bool record_sample(ALLEGRO_SAMPLE *, float volume, float, float)
{
    sounds.push_back(volume);
    return true;
}

int proc_record(void *, int element, R7F_GUI *)
{
    // The index is the element's position in its GUI, counting static rows too, so with build()
    // PLAY reports 1 and the back row 4.
    activations.push_back(element);
    return 1;
}

// A back row that rebuilds its own menu slot, as the options menu does.
int proc_rebuild(void *data, int element, R7F_GUI *)
{
    activations.push_back(element);
    // The menu driver has to pass the instance as data for this cast to hold;
    // qb_set_menu_driver(instance) in SetUp arranges that.
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    // This frees the very GUI whose row is being activated. Code that runs after the procedure
    // must fetch the menu from its slot again, as the old pointer and its elements are gone.
    r7f_destroy_gui(instance->menu[QB_MENU_OPTIONS]);
    instance->menu[QB_MENU_OPTIONS] = r7f_create_gui(0, 0);
    r7f_add_gui_text_element(instance->menu[QB_MENU_OPTIONS], proc_record, "BACK",
                             reinterpret_cast<void **>(&instance->font[0]), QB_MENU_CENTRE_X, 0,
                             al_map_rgba_f(0, 0, 0, 1), 2);
    // Row 0 is preselected on purpose: a later -1 can then come just from code that reset the new
    // menu, not from a fresh GUI's initial state.
    instance->menu[QB_MENU_OPTIONS]->selected = 0;
    return 1;
}

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Allegro comes first, then the mouse and touch state that the navigation tests write to
        // directly, then the instance, which the driver needs.
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        ASSERT_TRUE(_r7f_initialize_mouse_state());
        ASSERT_TRUE(_r7f_initialize_touch_data());
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        qb_set_menu_driver(instance);
        // The real output table is kept so that TearDown can put it back; it is global and would
        // otherwise still point at the recorders for later tests.
        saved = qb_menu_output;
        qb_menu_output = {record_tile, record_text, record_sample};
        draws.clear();
        sounds.clear();
        activations.clear();
    }
    void TearDown() override
    {
        qb_menu_output = saved;
        // The loop variable is a reference, so setting it to null clears the slot itself. Menus go
        // before the instance, which then holds no pointer to a freed GUI when it is destroyed.
        for(R7F_GUI *&menu : instance->menu)
        {
            r7f_destroy_gui(menu);
            menu = nullptr;
        }
        qb_destroy_instance(instance);
        // The driver and its data are global as well. They are reset because the data would
        // otherwise refer to the instance just destroyed.
        r7f_set_gui_driver(&r7f_gui_allegro_driver);
        qb_gui_data = nullptr;
        _r7f_uninitialize_touch_data();
        _r7f_uninitialize_mouse();
    }

    // Gives the address of the font slot, not the font in it. Cell size follows from which slot an
    // element points at, so tests choose 32 or 24 unit cells by slot number.
    void **font(int slot)
    {
        return reinterpret_cast<void **>(&instance->font[slot]);
    }

    // title (static), three rows 48 apart, one value row without a procedure, back row
    R7F_GUI *build(int id, const char *back = "BACK")
    {
        R7F_GUI *menu = r7f_create_gui(0, 0);
        ALLEGRO_COLOR black = al_map_rgba_f(0, 0, 0, 1);
        // In the flags, 2 centres the caption on x and 1 marks the row as static; 3 is both, which
        // keeps the title out of navigation.
        r7f_add_gui_text_element(menu, nullptr, "TITLE", font(0), QB_MENU_CENTRE_X, 0, black, 3);
        r7f_add_gui_text_element(menu, proc_record, "PLAY", font(0), QB_MENU_CENTRE_X, 48, black, 2);
        r7f_add_gui_text_element(menu, proc_record, "OPTIONS", font(0), QB_MENU_CENTRE_X, 96, black, 2);
        r7f_add_gui_text_element(menu, nullptr, "VALUE", font(0), QB_MENU_CENTRE_X, 144, black, 2);
        r7f_add_gui_text_element(menu, proc_record, back, font(0), QB_MENU_CENTRE_X, 192, black, 2);
        // The last row starts at 192 and is 32 high, so the block is 224 high and y becomes (480 -
        // 224) / 2 = 128. The pointer positions in the navigation cases depend on this value.
        r7f_center_gui(menu, 0.0f, 480.0f);
        // The slot takes the menu over without freeing what it held. A test that builds the same
        // id again must destroy the old menu and null the slot first.
        instance->menu[id] = menu;
        return menu;
    }

    // Writes the view coordinates straight into the mouse state, so no window or real pointer is
    // needed.
    void set_mouse(float x, float y)
    {
        _r7f_mouse_state->view_x = x;
        _r7f_mouse_state->view_y = y;
    }

    QB_INSTANCE *instance = nullptr;
    QB_MENU_OUTPUT saved;
};

TEST(MenuCells, CountsOneCellPerCharacterOrEscape)
{
    struct Case
    {
        const char *text;
        int cells;
    } cases[] = {
        {"", 0},        {"PLAY", 4},       {"\\|", 1},        {"A\\_", 2},      {"\\+\\-\\.\\>", 4},
        {"ab\\", 2},    {"a\\\\b", 3},     {"\xc3\xa9t\xc3\xa9", 3}, {"a\xff" "b", 3}, {"%s%n", 4},
        // a byte that starts no character is one cell of its own
        {"\xf4\x90\x80\x80hi", 6}, {"a\xe2\x82", 3}, {"\x80\x80", 2}, {"\xc0\xaf", 2}, {"\xed\xa0\x80", 3},
        {"\\\xf4\x90\x80\x80", 4},
    };
    // Both counters must agree on malformed input too. A backslash and the following character
    // share one cell, a lone trailing backslash adds none, and broken UTF-8 counts byte by byte:
    // four bad bytes plus "hi" make 6.
    for(const Case &c : cases)
    {
        EXPECT_EQ(qb_menu_get_element_characters(c.text), c.cells) << c.text;
        // al_ref_cstr only refers to the characters, so info and the caption have to outlive the
        // call.
        ALLEGRO_USTR_INFO info;
        EXPECT_EQ(qb_menu_get_element_characters_u(al_ref_cstr(&info, c.text)), c.cells) << c.text;
    }
    EXPECT_EQ(qb_menu_get_element_characters(nullptr), 0);
    EXPECT_EQ(qb_menu_get_element_characters_u(nullptr), 0);
}

// The box is the caption's cells plus a margin of 8 on all sides. "PLAY" in slot 0 is 4 * 32 = 128
// wide, so centred on 427 it spans 363 to 491 and the box 355 to 499. An empty caption still has a
// box 16 wide.
TEST_F(MenuTest, EdgesFollowCellSizeOfTheFontSlot)
{
    struct Case
    {
        const char *text;
        int font_slot, flags, left, top, right, bottom;
    } cases[] = {
        {"PLAY", 0, 2, 427 - 64 - 8, 92, 427 + 8 + 64, 100 + 32 + 8},
        {"PLAY", 1, 2, 427 - 48 - 8, 92, 427 + 8 + 48, 100 + 24 + 8},
        {"PLAY", 6, 2, 427 - 64 - 8, 92, 427 + 8 + 64, 100 + 32 + 8},
        {"ABC", 0, 2, 427 - 48 - 8, 92, 427 + 8 + 48, 140},
        {"ABC", 1, 0, 427 - 8, 92, 427 + 8 + 72, 132},
        {"", 0, 2, 427 - 8, 92, 427 + 8, 140},
    };
    // The GUI sits at (10, 20), yet the expected edges contain no such offset: they are relative
    // to the GUI, and callers add its position themselves.
    R7F_GUI *gui = r7f_create_gui(10, 20);
    for(const Case &c : cases)
        r7f_add_gui_text_element(gui, nullptr, c.text, font(c.font_slot), 427, 100, al_map_rgba_f(0, 0, 0, 1),
                                 c.flags);
    for(int i = 0; i < gui->element_count; i++)
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        qb_menu_get_element_edges(gui, i, &left, &top, &right, &bottom);
        EXPECT_EQ(left, cases[i].left) << i;
        EXPECT_EQ(top, cases[i].top) << i;
        EXPECT_EQ(right, cases[i].right) << i;
        EXPECT_EQ(bottom, cases[i].bottom) << i;
    }
    // Any edge may be left out by passing null, and an index past the last element must be
    // tolerated.
    qb_menu_get_element_edges(gui, 0, nullptr, nullptr, nullptr, nullptr);
    qb_menu_get_element_edges(gui, 99, nullptr, nullptr, nullptr, nullptr);
    r7f_destroy_gui(gui);
}

TEST_F(MenuTest, MainMenuLayoutIsCentredOnX427)
{
    R7F_GUI *menu = r7f_create_gui(0, 0);
    const char *rows[] = {"PLAY", "OPTIONS", "HIGH SCORES", "CREDITS", "QUIT"};
    for(int i = 0; i < 5; i++)
        r7f_add_gui_text_element(menu, proc_record, rows[i], font(0), QB_MENU_CENTRE_X, i * 48,
                                 al_map_rgba_f(0, 0, 0, 1), 2);
    r7f_center_gui(menu, 120.0f, 480.0f);
    // Centring between 120 and 480 gives 120 + (360 - 224) / 2 = 188.
    EXPECT_EQ(menu->y, 188);
    r7f_render_gui(menu, 0);
    std::vector<float> tile_y, tile_mid;
    for(const DrawCall &d : draws)
    {
        if(d.what == "tile")
        {
            tile_y.push_back(d.y);
            // Half a 32 unit cell times the cell count leads from the tile's left side to its
            // middle. "HIGH SCORES" has 11 cells, so it starts at 427 - 176 = 251 and 251 + 176 is
            // 427 again.
            tile_mid.push_back(d.x + 16.0f * static_cast<float>(d.cells));
        }
    }
    EXPECT_EQ(tile_y, (std::vector<float>{188, 236, 284, 332, 380}));
    for(float mid : tile_mid)
        EXPECT_FLOAT_EQ(mid, 427.0f);
    r7f_destroy_gui(menu);
}

TEST_F(MenuTest, SelectMenuSwitchesAndGoesBack)
{
    build(QB_MENU_MAIN)->selected = 2;
    build(QB_MENU_OPTIONS)->selected = 1;
    // Expects a new instance to start on the main menu, which therefore becomes the previous one.
    // The selection left in the target menu is dropped.
    qb_select_menu(QB_MENU_OPTIONS, instance);
    EXPECT_EQ(instance->current_menu, QB_MENU_OPTIONS);
    EXPECT_EQ(instance->previous_menu, QB_MENU_MAIN);
    EXPECT_EQ(instance->menu[QB_MENU_OPTIONS]->selected, -1);
    instance->menu[QB_MENU_OPTIONS]->selected = 1;
    // Selecting the menu that is already current clears its selection but must not make it its own
    // previous menu, or the way back to the main menu would be lost.
    qb_select_menu(QB_MENU_OPTIONS, instance);
    EXPECT_EQ(instance->previous_menu, QB_MENU_MAIN);
    EXPECT_EQ(instance->menu[QB_MENU_OPTIONS]->selected, -1);
    // -1 means the previous menu. Current and previous trade places, so a second -1 would return
    // to the options.
    qb_select_menu(-1, instance);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
    EXPECT_EQ(instance->previous_menu, QB_MENU_OPTIONS);
    EXPECT_EQ(instance->menu[QB_MENU_MAIN]->selected, -1);
    qb_select_menu(QB_MENU_DYNAMIC, instance); // an empty slot
    EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
    EXPECT_EQ(instance->previous_menu, QB_MENU_MAIN);
}

// The one button a navigation case presses; NONE leaves them all released, which tests hovering
// and idling.
enum Action
{
    NONE,
    UP,
    DOWN,
    LEFT,
    RIGHT,
    SELECT
};

// Stepping skips rows without a procedure and wraps around, while the mouse may rest on a value
// row but not on the title. At y 230 the mouse is inside the OPTIONS box, 128 + 96 - 8 = 216 to
// 264, so row 2 is selected. Hovering is silent; steps and activations are heard.
TEST_F(MenuTest, NavigatesWithEveryInputType)
{
    // rows: 0 title (static), 1 PLAY, 2 OPTIONS, 3 VALUE (no procedure), 4 BACK
    struct Case
    {
        const char *name;
        int input_type;
        int start;
        Action action;
        float pointer_x, pointer_y; // the mouse, and touch slot 1
        int selected;
        std::vector<int> activated;
        std::vector<float> sounds;
    } cases[] = {
        {"keyboard down", QB_INPUT_KEYBOARD, 1, DOWN, 0, 0, 2, {}, {0.75f}},
        {"keyboard down skips a row without procedure", QB_INPUT_KEYBOARD, 2, DOWN, 0, 0, 4, {}, {0.75f}},
        {"keyboard down wraps past the title", QB_INPUT_KEYBOARD, 4, DOWN, 0, 0, 1, {}, {0.75f}},
        {"keyboard up wraps", QB_INPUT_KEYBOARD, 1, UP, 0, 0, 4, {}, {0.75f}},
        {"keyboard right", QB_INPUT_KEYBOARD, 1, RIGHT, 0, 0, 2, {}, {0.75f}},
        {"keyboard left", QB_INPUT_KEYBOARD, 2, LEFT, 0, 0, 1, {}, {0.75f}},
        {"keyboard select", QB_INPUT_KEYBOARD, 2, SELECT, 0, 0, 2, {2}, {1.0f}},
        {"keyboard select with nothing", QB_INPUT_KEYBOARD, -1, SELECT, 0, 0, -1, {}, {}},
        {"gamepad down", QB_INPUT_GAMEPAD, 1, DOWN, 0, 0, 2, {}, {0.75f}},
        {"gamepad up from none", QB_INPUT_GAMEPAD, -1, UP, 0, 0, 4, {}, {0.75f}},
        {"gamepad select", QB_INPUT_GAMEPAD, 4, SELECT, 0, 0, 4, {4}, {1.0f}},
        {"gamepad idle keeps selection", QB_INPUT_GAMEPAD, 2, NONE, 0, 0, 2, {}, {}},
        // menu y is 128: hover boxes title 120..168, PLAY 168..216, OPTIONS 216..264, VALUE 264..312
        {"mouse hovers a row", QB_INPUT_MOUSE, 1, NONE, 427, 230, 2, {}, {}},
        {"mouse hovers a value row", QB_INPUT_MOUSE, 1, NONE, 427, 280, 3, {}, {}},
        {"mouse over no row", QB_INPUT_MOUSE, 1, NONE, 10, 230, -1, {}, {}},
        {"mouse selects the hovered row", QB_INPUT_MOUSE, 1, SELECT, 427, 180, 1, {1}, {1.0f}},
        {"mouse select over nothing", QB_INPUT_MOUSE, 1, SELECT, 10, 10, -1, {}, {}},
        {"mouse over the title", QB_INPUT_MOUSE, 1, NONE, 427, 130, -1, {}, {}},
        {"touch clears the selection", QB_INPUT_TOUCH, 2, NONE, 427, 230, -1, {}, {}},
        {"touch selects the touched row", QB_INPUT_TOUCH, -1, SELECT, 427, 230, 2, {2}, {1.0f}},
        {"touch select over nothing", QB_INPUT_TOUCH, 2, SELECT, 10, 10, -1, {}, {}},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        R7F_GUI *menu = build(QB_MENU_MAIN);
        // Stops here if the layout moved, since the pointer cases would then hit other rows and
        // fail for a misleading reason.
        ASSERT_EQ(menu->y, 128);
        menu->selected = c.start;
        instance->input_type = c.input_type;
        set_mouse(c.pointer_x, c.pointer_y);
        // Touch slot 1 gets the same point as the mouse, so input_type alone decides which of them
        // counts.
        _r7f_touch_state[1].x = c.pointer_x;
        _r7f_touch_state[1].y = c.pointer_y;
        // Starts from released buttons, so a press from the case before cannot leak into this one.
        instance->user_input = QB_USER_INPUT{};
        instance->user_input.up.pressed = c.action == UP;
        instance->user_input.down.pressed = c.action == DOWN;
        instance->user_input.left.pressed = c.action == LEFT;
        instance->user_input.right.pressed = c.action == RIGHT;
        instance->user_input.select.pressed = c.action == SELECT;
        activations.clear();
        sounds.clear();
        qb_title_process_menu(QB_MENU_MAIN, instance);
        EXPECT_EQ(instance->menu[QB_MENU_MAIN]->selected, c.selected);
        EXPECT_EQ(activations, c.activated);
        EXPECT_EQ(sounds, c.sounds);
        r7f_destroy_gui(menu);
        instance->menu[QB_MENU_MAIN] = nullptr;
    }
}

// With a single actionable row the step wraps back to where it began. The move sound belongs to a
// changed selection, not to the key press.
TEST_F(MenuTest, StepWithOneActionableRowPlaysNoSound)
{
    R7F_GUI *menu = r7f_create_gui(0, 0);
    r7f_add_gui_text_element(menu, nullptr, "SURE?", font(0), QB_MENU_CENTRE_X, 0, al_map_rgba_f(0, 0, 0, 1), 3);
    r7f_add_gui_text_element(menu, proc_record, "OK", font(0), QB_MENU_CENTRE_X, 48, al_map_rgba_f(0, 0, 0, 1), 2);
    instance->menu[QB_MENU_QUIT] = menu;
    menu->selected = 1;
    instance->input_type = QB_INPUT_KEYBOARD;
    instance->user_input.up.pressed = true;
    qb_title_process_menu(QB_MENU_QUIT, instance);
    EXPECT_EQ(menu->selected, 1);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MenuTest, EscapeActivatesTheLastActionableRow)
{
    const int types[] = {QB_INPUT_MOUSE, QB_INPUT_TOUCH, QB_INPUT_GAMEPAD, QB_INPUT_KEYBOARD};
    for(int type : types)
    {
        R7F_GUI *menu = build(QB_MENU_QUIT, "NO");
        menu->selected = 1;
        instance->input_type = type;
        // With the menu at y 128 this point lies in the static title's box, 120 to 168, so the
        // mouse hovers no selectable row and escape has to find the back row by itself.
        set_mouse(427, 160);
        instance->user_input = QB_USER_INPUT{};
        instance->user_input.escape.pressed = true;
        activations.clear();
        qb_title_process_menu(QB_MENU_QUIT, instance);
        // Row 4 is activated although row 1 was selected: escape looks for the last row with a
        // procedure. It does so silently and leaves nothing selected.
        EXPECT_EQ(activations, std::vector<int>{4}) << type;
        EXPECT_EQ(menu->selected, -1) << type;
        EXPECT_TRUE(sounds.empty()) << type;
        r7f_destroy_gui(menu);
        instance->menu[QB_MENU_QUIT] = nullptr;
    }
}

TEST_F(MenuTest, EscapeSurvivesABackRowThatRebuildsItsMenu)
{
    R7F_GUI *menu = build(QB_MENU_OPTIONS);
    // Row 4 is the back row that escape activates. From that call on, menu points to freed memory,
    // so the checks below read the slot instead.
    menu->element[4].procedure = proc_rebuild;
    instance->input_type = QB_INPUT_KEYBOARD;
    instance->user_input.escape.pressed = true;
    qb_title_process_menu(QB_MENU_OPTIONS, instance);
    EXPECT_EQ(activations, std::vector<int>{4});
    ASSERT_NE(instance->menu[QB_MENU_OPTIONS], nullptr);
    // The rebuilt menu came with row 0 selected, so -1 shows that the reset after escape reached
    // the new menu and not the freed one.
    EXPECT_EQ(instance->menu[QB_MENU_OPTIONS]->selected, -1);
}

TEST_F(MenuTest, SelectSurvivesARowThatRebuildsItsMenu)
{
    R7F_GUI *menu = build(QB_MENU_OPTIONS);
    // Same hazard through the select button: the procedure frees the menu that is being processed,
    // and the tap must still be heard exactly once.
    menu->element[1].procedure = proc_rebuild;
    menu->selected = 1;
    instance->input_type = QB_INPUT_GAMEPAD;
    instance->user_input.select.pressed = true;
    qb_title_process_menu(QB_MENU_OPTIONS, instance);
    EXPECT_EQ(activations, std::vector<int>{1});
    EXPECT_EQ(sounds, std::vector<float>{1.0f});
}

TEST_F(MenuTest, ProcessIgnoresEmptyAndOutOfRangeSlots)
{
    instance->user_input.escape.pressed = true;
    instance->user_input.select.pressed = true;
    // No menu was built here, so this slot is empty. The next two ids lie just outside the array,
    // one at each end, and rendering meets an empty current slot.
    qb_title_process_menu(QB_MENU_DYNAMIC, instance);
    qb_title_process_menu(-1, instance);
    qb_title_process_menu(QB_MAX_MENUS, instance);
    qb_title_render_menu(instance);
    EXPECT_TRUE(activations.empty());
}

TEST_F(MenuTest, DrawsFormatLikeCaptionLiterally)
{
    R7F_GUI *gui = r7f_create_gui(0, 100);
    r7f_add_gui_text_element(gui, proc_record, "%s%n", font(0), 0, 0, al_map_rgba_f(0, 0, 0, 1), 0);
    r7f_render_gui(gui, 0);
    // One tile and four letters: the caption must not be used as a format string, where %s and %n
    // would read or write through arguments that do not exist. The size is asserted because the
    // entries are indexed below.
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].what, "tile");
    EXPECT_EQ(draws[0].cells, 4);
    const char *letters[] = {"%", "s", "%", "n"};
    for(int k = 0; k < 4; k++)
    {
        EXPECT_EQ(draws[k + 1].what, letters[k]);
        // Letters are placed at the middle of their cell, 16, 48, 80 and 112 for cells 32 wide,
        // and at the same depth as the front of an unselected tile.
        EXPECT_FLOAT_EQ(draws[k + 1].x, static_cast<float>(k * 32 + 16));
        EXPECT_FLOAT_EQ(draws[k + 1].y, 102.0f);
        EXPECT_FLOAT_EQ(draws[k + 1].z, -16.0f);
    }
    r7f_destroy_gui(gui);
}

TEST_F(MenuTest, ShadowPassDrawsTilesOnly)
{
    R7F_GUI *gui = r7f_create_gui(5, 7);
    r7f_add_gui_text_element(gui, proc_record, "AB", font(1), 100, 10, al_map_rgba_f(0, 0, 0, 1), 2);
    r7f_render_gui(gui, QB_MENU_RENDER_SHADOW);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, "tile");
    // GUI x plus element x, less half the caption: two cells of 24 are 48 wide, so the tile starts
    // at 5 + 100 - 24 = 81.
    EXPECT_FLOAT_EQ(draws[0].x, 5.0f + 100.0f - 24.0f);
    EXPECT_FLOAT_EQ(draws[0].y, 17.0f);
    // Shadows lie flat at depth 0 in black at a quarter opacity, whatever colour the element has.
    EXPECT_FLOAT_EQ(draws[0].z, 0.0f);
    EXPECT_FLOAT_EQ(draws[0].color.a, 0.25f);
    EXPECT_FLOAT_EQ(draws[0].color.r, 0.0f);
    r7f_destroy_gui(gui);
}

TEST_F(MenuTest, TileColourAndDepthFollowSelectionAndStatic)
{
    R7F_GUI *gui = r7f_create_gui(0, 0);
    ALLEGRO_COLOR black = al_map_rgba_f(0, 0, 0, 1);
    r7f_add_gui_text_element(gui, nullptr, "T", font(0), 0, 0, black, 1);
    r7f_add_gui_text_element(gui, proc_record, "N", font(0), 0, 48, black, 0);
    r7f_add_gui_text_element(gui, proc_record, "S", font(0), 0, 96, black, 0);
    gui->selected = 2;
    r7f_render_gui(gui, 0);
    // Goes through Allegro's own conversion, so the expected components are the same floats as the
    // drawing code's.
    ALLEGRO_COLOR base = al_map_rgba(162, 180, 213, 255);
    std::vector<DrawCall> tiles;
    for(const DrawCall &d : draws)
        if(d.what == "tile")
            tiles.push_back(d);
    ASSERT_EQ(tiles.size(), 3u);
    // The static title stands further out, at -24, in the full colour. Rows that can be chosen sit
    // at -16 and are dimmed to 0.7 unless selected; dimming leaves alpha at 1, so they stay
    // opaque.
    EXPECT_FLOAT_EQ(tiles[0].z, -24.0f);
    EXPECT_FLOAT_EQ(tiles[0].color.r, base.r);
    EXPECT_FLOAT_EQ(tiles[1].z, -16.0f);
    EXPECT_NEAR(tiles[1].color.r, base.r * 0.7f, 1e-5);
    EXPECT_NEAR(tiles[1].color.b, base.b * 0.7f, 1e-5);
    EXPECT_FLOAT_EQ(tiles[1].color.a, 1.0f);
    EXPECT_FLOAT_EQ(tiles[2].z, -16.0f); // the selected row, drawn last
    EXPECT_FLOAT_EQ(tiles[2].color.g, base.g);
    EXPECT_FLOAT_EQ(tiles[2].y, 96.0f);
    r7f_destroy_gui(gui);
}

// The cursor shows for 15 ticks and hides for 15: drawn at 14, gone at 15 and 29, back at 30.
// Unknown escapes and broken bytes draw no letter but keep their cells, so letters after them do
// not shift.
TEST_F(MenuTest, EscapesDrawTheirTextsAndTheCursorBlinks)
{
    struct Case
    {
        const char *text;
        int tick;
        int cells;
        std::vector<std::string> drawn;
    } cases[] = {
        {"\\|", 0, 1, {"| |"}},
        {"\\+\\-\\.\\>", 0, 4, {">|", "|<", "...", ">>"}},
        {"A\\_", 0, 2, {"A", "_"}},
        {"A\\_", 14, 2, {"A", "_"}},
        {"A\\_", 15, 2, {"A"}},
        {"A\\_", 29, 2, {"A"}},
        {"A\\_", 30, 2, {"A", "_"}},
        {"\\zB", 0, 2, {"B"}},
        {"ab\\", 0, 2, {"a", "b"}},
        {"a\\\\b", 0, 3, {"a", "b"}},
        {"a\xff" "b", 0, 3, {"a", "b"}},
        {"\xf4\x90\x80\x80hi", 0, 6, {"h", "i"}},
        {"\\\xf4\x90\x80\x80", 0, 4, {}},
        {"\xc3\xa9", 0, 1, {"\xc3\xa9"}},
        {"", 0, 0, {}},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        R7F_GUI *gui = r7f_create_gui(0, 0);
        r7f_add_gui_text_element(gui, proc_record, c.text, font(0), 0, 0, al_map_rgba_f(0, 0, 0, 1), 0);
        instance->tick = c.tick;
        draws.clear();
        r7f_render_gui(gui, 0);
        std::vector<std::string> letters;
        int tiles = 0;
        for(const DrawCall &d : draws)
        {
            if(d.what == "tile")
            {
                tiles++;
                // The width is checked in the hidden phase too: the cursor's cell still counts, so
                // the tile does not change size as it blinks.
                EXPECT_EQ(d.cells, c.cells);
            }
            else
                letters.push_back(d.what);
        }
        // An empty caption draws no tile at all, though its edges still form a box.
        EXPECT_EQ(tiles, c.text[0] ? 1 : 0);
        EXPECT_EQ(letters, c.drawn);
        r7f_destroy_gui(gui);
    }
}

TEST_F(MenuTest, EscapeLettersSitOnTheirOwnCell)
{
    R7F_GUI *gui = r7f_create_gui(0, 0);
    r7f_add_gui_text_element(gui, proc_record, "\\-X\\+", font(1), 0, 0, al_map_rgba_f(0, 0, 0, 1), 0);
    r7f_render_gui(gui, 0);
    ASSERT_EQ(draws.size(), 4u);
    // In font slot 1 cells are 24 wide, so the middles are 12, 36 and 60. An escape takes one cell
    // despite its two source characters, which puts the X at 36 and not further right.
    EXPECT_FLOAT_EQ(draws[1].x, 12.0f);
    EXPECT_FLOAT_EQ(draws[2].x, 36.0f);
    EXPECT_FLOAT_EQ(draws[3].x, 60.0f);
    EXPECT_FLOAT_EQ(draws[3].y, 4.0f);
    r7f_destroy_gui(gui);
}

TEST_F(MenuTest, RenderMenuDrawsShadowsThenTheCurrentMenu)
{
    build(QB_MENU_GAME_OVER);
    // Rendering takes no menu id and draws the current menu, so it has to be selected first.
    qb_select_menu(QB_MENU_GAME_OVER, instance);
    qb_title_render_menu(instance);
    ASSERT_FALSE(draws.empty());
    // All five rows cast a shadow, the static title and the value row included. The whole shadow
    // pass comes before the first real tile, the title's at -24, so no shadow is painted over a
    // row.
    for(int i = 0; i < 5; i++)
    {
        EXPECT_EQ(draws[i].what, "tile");
        EXPECT_FLOAT_EQ(draws[i].z, 0.0f);
    }
    EXPECT_EQ(draws[5].what, "tile");
    EXPECT_FLOAT_EQ(draws[5].z, -24.0f);
}

} // namespace
