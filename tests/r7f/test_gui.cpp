// GUI element lists: step and hover selection, activation, pointer processing,
// measuring, centring and drawing order through a recording driver, the default
// driver's image boxes against what it draws on a memory bitmap, and the tracked
// copy an own-data image keeps.
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/gui.h"
#include "r7f/mouse.h"
#include "r7f/mouse_internal.h"
#include "r7f/resource_internal.h"
#include "r7f/touch.h"
#include "r7f/touch_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// Boxes of 10 units per character, 20 high, from the element's position.
void box_edges(R7F_GUI *gui, int element, int *left, int *top, int *right, int *bottom)
{
    // Edges are in the list's own units, without the list's x and y: "ONE" at (0, 30) gives 0..30
    // by 30..50, which a list at (100, 50) shows at 100..130 by 80..100. A null text measures as
    // an empty string, width 0.
    const R7F_GUI_ELEMENT &e = gui->element[element];
    int width = 10 * static_cast<int>(strlen(e.text ? e.text : ""));
    int x = (e.flags & R7F_GUI_FLAG_CENTRED) ? e.x - width / 2 : e.x;
    // Each output pointer may be null, so a caller can ask for just the edges it needs.
    if(left)
        *left = x;
    if(top)
        *top = e.y;
    if(right)
        *right = x + width;
    if(bottom)
        *bottom = e.y + 20;
}

// One entry for each driver render call, in call order, as element index and selected state. It is
// shared by the whole program, so SetUp clears it before each test.
std::vector<std::pair<int, bool>> drawn;

void record_render(R7F_GUI *, int element, bool selected, int)
{
    drawn.emplace_back(element, selected);
}

R7F_GUI_DRIVER box_driver = {box_edges, record_render};

// Indices of the rows whose procedure ran, oldest first, with the data pointer of the latest call
// beside it. SetUp resets both.
std::vector<int> activated;
void *activated_data = nullptr;

int proc(void *data, int element, R7F_GUI *)
{
    activated.push_back(element);
    activated_data = data;
    return 1;
}

// Frees the very list whose activation is calling it. Code that runs this procedure must not touch
// the list after it returns.
int destroy_proc(void *, int, R7F_GUI *gui)
{
    r7f_destroy_gui(gui);
    return 1;
}

const ALLEGRO_COLOR black = {0, 0, 0, 1};

class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver is a global, so it is replaced here and TearDown puts it back to null;
        // otherwise a later test would measure with these 10-unit boxes.
        r7f_set_gui_driver(&box_driver);
        drawn.clear();
        activated.clear();
        activated_data = nullptr;
        // The non-zero origin makes a mix-up of list and screen coordinates show: list y 30 must
        // act as screen y 80.
        gui = r7f_create_gui(100, 50);
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override
    {
        r7f_destroy_gui(gui);
        r7f_gui_current_driver = nullptr;
    }
    void add(const char *text, R7F_GUI_ELEMENT_PROC p, int x, int y, int flags = 0)
    {
        ASSERT_TRUE(r7f_add_gui_text_element(gui, p, text, nullptr, x, y, black, flags));
    }
    // A list: title (static), three rows with procedures, one without, one static.
    void add_menu()
    {
        // Indices follow the order of adding, 0 to 5, and the tests rely on them: 1, 2 and 4 can
        // be stepped to, 0 and 5 are static and 3 has no procedure. Rows start 30 apart and are 20
        // high, leaving a gap of 10 between them.
        add("TITLE", proc, 0, 0, R7F_GUI_FLAG_STATIC);
        add("ONE", proc, 0, 30);
        add("TWO", proc, 0, 60);
        add("INFO", nullptr, 0, 90);
        add("THREE", proc, 0, 120);
        add("NOTE", proc, 0, 150, R7F_GUI_FLAG_STATIC);
    }
    R7F_GUI *gui = nullptr;
};

} // namespace

TEST_F(GuiTest, CreatedEmptyWithNothingSelected)
{
    EXPECT_EQ(gui->element_count, 0);
    EXPECT_EQ(gui->selected, -1);
    EXPECT_EQ(gui->x, 100);
    EXPECT_EQ(gui->y, 50);
}

TEST_F(GuiTest, NextWrapsOnceAndSkipsStaticAndProcedureLessRows)
{
    add_menu();
    std::vector<int> order;
    // Five steps from no selection cover the three selectable rows and then the wrap: 1, 2, 4,
    // then past static row 5 and static row 0 back to 1, then 2.
    for(int i = 0; i < 5; i++)
    {
        r7f_select_next_gui_element(gui);
        order.push_back(gui->selected);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 1, 2}));
}

TEST_F(GuiTest, PreviousWrapsOnceToTheLast)
{
    add_menu();
    std::vector<int> order;
    for(int i = 0; i < 5; i++)
    {
        r7f_select_previous_gui_element(gui);
        order.push_back(gui->selected);
    }
    // With nothing selected the backward step enters from the end, skipping static row 5, so the
    // first result is 4. After row 1 it passes title 0 and wraps to 4 again.
    EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 4, 2}));
}

TEST_F(GuiTest, StepSelectionWithoutSelectableRowsEndsWithNone)
{
    r7f_select_next_gui_element(gui);
    EXPECT_EQ(gui->selected, -1) << "empty list";
    add("TITLE", proc, 0, 0, R7F_GUI_FLAG_STATIC);
    add("INFO", nullptr, 0, 30);
    // Forces the selection onto a row that stepping could not reach. A search that finds no
    // candidate has to end and leave -1, not keep the old index or loop for ever.
    gui->selected = 1;
    r7f_select_next_gui_element(gui);
    EXPECT_EQ(gui->selected, -1);
    gui->selected = 1;
    r7f_select_previous_gui_element(gui);
    EXPECT_EQ(gui->selected, -1);
    r7f_select_previous_gui_element(gui);
    EXPECT_EQ(gui->selected, -1);
}

TEST_F(GuiTest, StepFromASelectionBeyondTheListStartsAfresh)
{
    add_menu();
    // Index 90 lies far outside the six rows. Both directions must treat it like no selection,
    // giving the last selectable row backwards and the first one forwards, without reading element
    // 90.
    gui->selected = 90;
    r7f_select_previous_gui_element(gui);
    EXPECT_EQ(gui->selected, 4);
    gui->selected = 90;
    r7f_select_next_gui_element(gui);
    EXPECT_EQ(gui->selected, 1);
}

TEST_F(GuiTest, HoverBoxesAreHalfOpenAndSkipStaticRows)
{
    add_menu();
    // Row "ONE" spans x 100..130 and y 80..100 on the screen.
    struct
    {
        float x, y;
        int selected;
    } cases[] = {
        {100.0f, 80.0f, 1}, {129.9f, 99.9f, 1}, {130.0f, 85.0f, -1}, {99.9f, 85.0f, -1},
        {110.0f, 100.0f, -1}, {110.0f, 110.0f, 2}, {110.0f, 55.0f, -1}, {110.0f, 205.0f, -1},
    };
    for(const auto &c : cases)
    {
        EXPECT_EQ(r7f_select_hover_gui_element(gui, c.x, c.y), c.selected >= 0) << c.x << ", " << c.y;
        EXPECT_EQ(gui->selected, c.selected) << c.x << ", " << c.y;
        // The pointer height is stored on a miss too; rendering uses it to decide whether
        // hover-only rows show.
        EXPECT_FLOAT_EQ(gui->pointer_y, c.y);
    }
    EXPECT_FALSE(r7f_gui_check_hover_y(gui, 0, 55.0f)) << "static rows never hover";
    // Index 6 is one past the last row and -1 is the no-selection value; both must be refused
    // before any element is read.
    EXPECT_FALSE(r7f_gui_check_hover_y(gui, 6, 55.0f));
    EXPECT_FALSE(r7f_gui_check_hover_y(gui, -1, 55.0f));
}

TEST_F(GuiTest, HoverPicksAProcedureLessRowThatActivatesToNothing)
{
    add_menu();
    // Screen y 145 falls in "INFO", which spans 90..110 in the list and 140..160 on the screen.
    // Hover accepts a row without a procedure, while stepping skips it, so activation has to cope
    // with a null procedure.
    ASSERT_TRUE(r7f_select_hover_gui_element(gui, 105.0f, 145.0f));
    EXPECT_EQ(gui->selected, 3);
    r7f_activate_selected_gui_element(gui, this);
    EXPECT_TRUE(activated.empty());
    // Stepping on from row 3 shows that a selection made by hover is a valid starting point, even
    // though stepping itself would never stop there.
    r7f_select_next_gui_element(gui);
    r7f_activate_selected_gui_element(gui, this);
    EXPECT_EQ(activated, (std::vector<int>{4}));
    EXPECT_EQ(activated_data, this);
}

TEST_F(GuiTest, ActivationMayDestroyTheList)
{
    R7F_GUI *other = r7f_create_gui(0, 0);
    // Own data gives the row memory that the destroy call frees while the activation is still
    // running. There is nothing to compare afterwards; the test passes by getting through the
    // call, and the list must not be destroyed a second time here.
    ASSERT_TRUE(r7f_add_gui_text_element(other, destroy_proc, "BYE", nullptr, 0, 0, black, R7F_GUI_FLAG_OWN_DATA));
    other->selected = 0;
    r7f_activate_selected_gui_element(other, nullptr);
}

TEST_F(GuiTest, SelectedRowIsDrawnLastAndHoverOnlyRowsOnlyUnderThePointer)
{
    add_menu();
    add("HINT", proc, 0, 180, R7F_GUI_FLAG_HOVER_ONLY);
    gui->selected = 2;
    gui->pointer_y = 0.0f;
    r7f_render_gui(gui, 0);
    // Row 2 moves to the end so that a lifted or enlarged selection is not covered by its
    // neighbours. Row 6 is missing because pointer height 0 lies outside its screen span of
    // 230..250.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {3, false}, {4, false},
                                                          {5, false}, {2, true}}));
    drawn.clear();
    gui->pointer_y = 235.0f;
    r7f_render_gui(gui, 0);
    EXPECT_EQ(drawn.size(), 7u);
    // The order is now 0, 1, 3, 4, 5, 6, 2, so the hover-only row sits at position 5, just before
    // the selected one.
    EXPECT_EQ(drawn[5], std::make_pair(6, false));
    drawn.clear();
    gui->pointer_y = 0.0f;
    r7f_render_gui(gui, R7F_GUI_RENDER_ALL);
    EXPECT_EQ(drawn.size(), 7u);
    drawn.clear();
    r7f_render_gui(nullptr, 0);
    // With seven elements, index 7 is one past the end and must draw nothing, as must a null list.
    r7f_render_gui_element(gui, 7, false, 0);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(GuiTest, HeightWidthAndCentring)
{
    float top = 0.0f;
    // With no rows the smallest top keeps its start value of 10000 and the largest bottom stays 0,
    // so the height is 0 - 10000. Centring then works with those numbers as they are, and callers
    // must expect a negative height.
    EXPECT_EQ(r7f_get_gui_height(gui, &top), -10000);
    EXPECT_FLOAT_EQ(top, 10000.0f);
    r7f_center_gui(gui, 0.0f, 480.0f);
    EXPECT_EQ(gui->y, -4760) << "(240 + 5000) - 10000";
    EXPECT_EQ(r7f_get_gui_width(gui), 0);

    add("WIDE ROW", proc, 0, 10);
    add("ROW", proc, 200, 58);
    // The rows cover 10..30 and 58..78 in list units, so the height is 78 - 10 = 68. The top comes
    // back as 10, not 60, because the list's y is left out.
    EXPECT_EQ(r7f_get_gui_height(gui, &top), 68);
    EXPECT_FLOAT_EQ(top, 10.0f);
    EXPECT_EQ(r7f_get_gui_height(gui, nullptr), 68);
    // "WIDE ROW" is 8 characters, so 80 units. The other row ends at x 230, but x positions play
    // no part in the width.
    EXPECT_EQ(r7f_get_gui_width(gui), 80) << "the widest row, not the extent of both";
    r7f_center_gui(gui, 0.0f, 480.0f);
    EXPECT_EQ(gui->y, 196) << "(240 - 34) - 10";
    r7f_center_gui(gui, 0.0f, 481.0f);
    EXPECT_EQ(gui->y, 196) << "196.5 truncates";
}

TEST_F(GuiTest, FullListRefusesMoreElements)
{
    // Own-data rows make the list hold a text copy in every slot, so TearDown also covers freeing
    // a completely full list.
    for(int i = 0; i < R7F_GUI_MAX_ELEMENTS; i++)
        add("ROW", proc, 0, i, R7F_GUI_FLAG_OWN_DATA);
    EXPECT_FALSE(r7f_add_gui_text_element(gui, proc, "ONE MORE", nullptr, 0, 0, black, 0));
    EXPECT_FALSE(r7f_add_gui_image_element(gui, proc, nullptr, 0, 0, 0));
    EXPECT_EQ(gui->element_count, R7F_GUI_MAX_ELEMENTS);
}

TEST_F(GuiTest, OwnDataIsCopiedAndBorrowedDataIsNot)
{
    char text[] = "NAME";
    char description[] = "ABOUT";
    ASSERT_TRUE(r7f_add_gui_text_element(gui, proc, text, nullptr, 0, 0, black, R7F_GUI_FLAG_OWN_DATA));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, description));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, "AGAIN")) << "a second description replaces the first";
    ASSERT_TRUE(r7f_add_gui_text_element(gui, proc, text, nullptr, 0, 0, black, 0));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, description));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, proc, nullptr, nullptr, 0, 0, black, R7F_GUI_FLAG_OWN_DATA));
    // Changing the caller's buffer after adding tells the two modes apart: element 0 keeps its
    // copy, while element 1 still points at this array, which must therefore outlive the list's
    // use of it.
    text[0] = 'G';
    EXPECT_STREQ(gui->element[0].text, "NAME");
    EXPECT_STREQ(gui->element[0].description, "AGAIN");
    EXPECT_EQ(gui->element[1].text, text);
    EXPECT_EQ(gui->element[1].description, description);
    // An own-data row added with null text stores an empty string, so its text can be read without
    // a null check.
    EXPECT_STREQ(gui->element[2].text, "");
    EXPECT_EQ(gui->element[0].shadow_x, 2.0f);
    EXPECT_EQ(gui->element[0].lift_y, -2.0f);
}

TEST_F(GuiTest, DescribingAnEmptyListFails)
{
    EXPECT_FALSE(r7f_describe_last_gui_element(gui, "X"));
}

TEST_F(GuiTest, SettersReachEveryElement)
{
    // The rows have to exist before the setters run, since the loop below checks values written
    // into elements already in the list.
    add_menu();
    ALLEGRO_COLOR red = {1, 0, 0, 1};
    ALLEGRO_COLOR white = {1, 1, 1, 1};
    r7f_set_gui_shadow(gui, 4.0f, 5.0f);
    r7f_set_gui_hover_lift(gui, -3.0f, -1.0f);
    r7f_set_gui_element_interaction_colors(gui, red, white);
    for(int i = 0; i < gui->element_count; i++)
    {
        const R7F_GUI_ELEMENT &e = gui->element[i];
        EXPECT_EQ(e.shadow_y, 5.0f);
        EXPECT_EQ(e.lift_x, -3.0f);
        EXPECT_EQ(e.normal_color.r, 1.0f);
        EXPECT_EQ(e.selected_color.g, 1.0f);
        // The rows were added in black, so red staying 0 here shows that the interaction colours,
        // both with red 1, did not spill into the static one.
        EXPECT_EQ(e.static_color.r, 0.0f) << "the static colour stays";
    }
}

namespace
{

class GuiPointerTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(_r7f_initialize_mouse_state());
        ASSERT_TRUE(_r7f_initialize_touch_data());
        r7f_flags = R7F_INIT_MOUSE | R7F_INIT_TOUCH;
        // This global outlives a list, so it goes back to its "no position" value; otherwise the x
        // left by one test would look like an earlier mouse position to the next.
        r7f_gui_mouse_x = R7F_GUI_NO_MOUSE_X;
        add_menu();
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the flags go first, then touch and mouse state, and
        // the base class removes the list and driver last.
        r7f_flags = 0;
        _r7f_uninitialize_touch_data();
        _r7f_uninitialize_mouse();
        GuiTest::TearDown();
    }
    void click(int x, int y)
    {
        ALLEGRO_EVENT event = {};
        event.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        event.mouse.x = x;
        event.mouse.y = y;
        // Allegro numbers mouse buttons from 1, while r7f_mouse_button_pressed counts from 0, so
        // this press is read back as button 0.
        event.mouse.button = 1;
        _r7f_handle_mouse_event(&event);
        // The event alone is not enough; this update makes the position current. The 0 and 1 pairs
        // leave coordinates unscaled, so a click at x 110 is read back as 110.
        _r7f_update_mouse_pos(0.0f, 1.0f, 0.0f, 1.0f);
    }
    void tap(float x, float y)
    {
        // The zeroed event leaves the touch id at 0, yet the tests read this press as touch 1.
        ALLEGRO_EVENT event = {};
        event.type = ALLEGRO_EVENT_TOUCH_BEGIN;
        event.touch.x = x;
        event.touch.y = y;
        event.touch.primary = true;
        _r7f_handle_touch_event(&event);
        _r7f_update_touch_pos(-1, 0.0f, 1.0f, 0.0f, 1.0f);
    }
};

} // namespace

TEST_F(GuiPointerTest, MouseClickActivatesTheRowUnderThePointer)
{
    // Screen y 115 is inside "TWO", which spans 110..130. Processing must hover first and activate
    // second, since nothing is selected beforehand.
    click(110, 115);
    EXPECT_TRUE(r7f_process_gui(gui, 0, this));
    EXPECT_EQ(activated, (std::vector<int>{2}));
    EXPECT_FALSE(r7f_mouse_button_pressed(0)) << "the press is consumed";
    EXPECT_FLOAT_EQ(r7f_gui_mouse_x, 110.0f);
    EXPECT_FALSE(r7f_process_gui(gui, 0, this)) << "hover without a press";
    EXPECT_EQ(gui->selected, 2);
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(GuiPointerTest, KeepSelectionIgnoresTheMouse)
{
    gui->selected = 4;
    // The click lies over row 1 while row 4 is selected, so any use of the mouse would show as a
    // changed selection. The pointer height comes from the kept row instead: 50 + 120 = 170.
    click(110, 85);
    EXPECT_FALSE(r7f_process_gui(gui, R7F_GUI_PROCESS_KEEP_SELECTION, this));
    EXPECT_EQ(gui->selected, 4);
    EXPECT_FLOAT_EQ(gui->pointer_y, 170.0f) << "the selected row's screen y";
    EXPECT_TRUE(r7f_mouse_button_pressed(0)) << "the mouse was not read";
    EXPECT_TRUE(activated.empty());

    tap(110.0f, 85.0f);
    EXPECT_TRUE(r7f_process_gui(gui, R7F_GUI_PROCESS_KEEP_SELECTION, this)) << "a touch press still counts";
    // The touch replaces the kept selection: row 1 under the finger runs, not row 4.
    EXPECT_EQ(activated, (std::vector<int>{1}));
}

TEST_F(GuiPointerTest, NoTouchFlagIgnoresTouches)
{
    tap(110.0f, 85.0f);
    EXPECT_FALSE(r7f_process_gui(gui, R7F_GUI_PROCESS_NO_TOUCH, this));
    // The press must stay pending when touches are ignored, so that other code can still act on
    // it.
    EXPECT_TRUE(r7f_touch_pressed(1));
    EXPECT_TRUE(activated.empty());
}

TEST_F(GuiPointerTest, WithoutAListThePressIsStillConsumed)
{
    click(110, 85);
    tap(110.0f, 85.0f);
    // A null list has nothing to select, but both presses must be used up so they do not reach
    // whatever is processed next.
    EXPECT_FALSE(r7f_process_gui(nullptr, 0, this));
    EXPECT_FALSE(r7f_mouse_button_pressed(0));
    EXPECT_FALSE(r7f_touch_pressed(1));
}

TEST_F(GuiPointerTest, ResetClearsTheSelectionAndRemembersTheMouse)
{
    // The position is far from every row, so the selection of 1 can only be cleared by the reset
    // itself. The stored x changes from the "no position" value to 321.
    click(321, 5);
    gui->selected = 1;
    r7f_reset_gui_input(gui);
    EXPECT_EQ(gui->selected, -1);
    EXPECT_FLOAT_EQ(r7f_gui_mouse_x, 321.0f);
    r7f_reset_gui_input(nullptr);
}

namespace
{

// The default driver on a memory bitmap: where an image lands is where it hovers.
class DefaultDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        r7f_gui_current_driver = nullptr;
        // Must come before the bitmaps are created: memory bitmaps need no display, and their
        // pixels can be read back directly.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        image = al_create_bitmap(10, 6);
        target = al_create_bitmap(200, 200);
        ASSERT_TRUE(image && target);
        al_set_target_bitmap(image);
        al_clear_to_color(al_map_rgb(255, 0, 0));
        // The last target set is the one the GUI draws on, so the image has to be filled before
        // this switch.
        al_set_target_bitmap(target);
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        gui = r7f_create_gui(100, 50);
    }
    void TearDown() override
    {
        // The list goes first because its elements may still refer to the image, and the target is
        // released before its bitmap is destroyed.
        r7f_destroy_gui(gui);
        al_set_target_bitmap(nullptr);
        al_destroy_bitmap(image);
        al_destroy_bitmap(target);
        r7f_gui_current_driver = nullptr;
    }
    // Bounding box of the red pixels drawn so far.
    void painted(int *left, int *top, int *right, int *bottom)
    {
        *left = *top = 1000;
        *right = *bottom = -1;
        // Right and bottom are one past the last red pixel, matching the half-open hover boxes:
        // pixels 120 to 129 give 120..130, width 10. If nothing is red, left and top stay 1000 and
        // right and bottom stay -1. A black shadow is not counted.
        for(int y = 0; y < 200; y++)
        {
            for(int x = 0; x < 200; x++)
            {
                unsigned char r, g, b, a;
                al_unmap_rgba(al_get_pixel(target, x, y), &r, &g, &b, &a);
                if(r > 128 && a > 128)
                {
                    *left = std::min(*left, x);
                    *top = std::min(*top, y);
                    *right = std::max(*right, x + 1);
                    *bottom = std::max(*bottom, y + 1);
                }
            }
        }
    }
    void expect_hover_box_is_drawn_box(int flags)
    {
        // The list is given the address of this variable, not the bitmap itself, so it must stay
        // alive through the render and hover calls below.
        void *slot = image;
        ASSERT_TRUE(r7f_add_gui_image_element(gui, proc, &slot, 20, 30, flags));
        r7f_render_gui(gui, 0);
        int l, t, r, b;
        // The box is taken from the pixels rather than worked out, so the same checks serve
        // centred and uncentred images. Rendering comes before any hover, because a selected image
        // would be drawn lifted and no longer match its box.
        painted(&l, &t, &r, &b);
        EXPECT_EQ(r - l, 10);
        EXPECT_EQ(b - t, 6);
        EXPECT_TRUE(r7f_select_hover_gui_element(gui, l, t)) << "top-left pixel " << l << ", " << t;
        EXPECT_TRUE(r7f_select_hover_gui_element(gui, r - 0.5f, b - 0.5f)) << "bottom-right pixel";
        EXPECT_FALSE(r7f_select_hover_gui_element(gui, r, t));
        EXPECT_FALSE(r7f_select_hover_gui_element(gui, l, b));
        EXPECT_FALSE(r7f_select_hover_gui_element(gui, l - 0.5f, t));
        EXPECT_EQ(r7f_get_gui_width(gui), 10);
    }
    ALLEGRO_BITMAP *image = nullptr;
    ALLEGRO_BITMAP *target = nullptr;
    R7F_GUI *gui = nullptr;
};

} // namespace

TEST_F(DefaultDriverTest, ImageHoverBoxMatchesTheDrawnImage)
{
    expect_hover_box_is_drawn_box(0);
}

TEST_F(DefaultDriverTest, CentredImageHoverBoxMatchesTheDrawnImage)
{
    expect_hover_box_is_drawn_box(R7F_GUI_FLAG_CENTRED);
}

TEST_F(DefaultDriverTest, SelectedImageIsLiftedOverItsShadow)
{
    void *slot = image;
    ASSERT_TRUE(r7f_add_gui_image_element(gui, proc, &slot, 20, 30, R7F_GUI_FLAG_SHADOW));
    gui->selected = 0;
    r7f_render_gui(gui, 0);
    int l, t, r, b;
    painted(&l, &t, &r, &b);
    // The unlifted place is 100 + 20 = 120 and 50 + 30 = 80; the default lift of -2 on both axes
    // moves the image to 118, 78.
    EXPECT_EQ(l, 118);
    EXPECT_EQ(t, 78);
    unsigned char red, g, bl, a;
    // The lifted image covers 118..128 by 78..84, so pixel (129, 85) is outside it but inside the
    // unlifted 120..130 by 80..86. The target was cleared to transparent, so the alpha check tells
    // a black shadow from an untouched pixel.
    al_unmap_rgba(al_get_pixel(target, 129, 85), &red, &g, &bl, &a);
    EXPECT_EQ(red, 0) << "the shadow under the unlifted position is black";
    EXPECT_GT(a, 0);
}

TEST_F(DefaultDriverTest, EmptySlotsAndMissingFontsMeasureNothing)
{
    // Three ways to have nothing to draw: a slot holding a null bitmap, a text row with neither
    // text nor font slot, and a text row whose font slot holds null.
    void *empty = nullptr;
    ASSERT_TRUE(r7f_add_gui_image_element(gui, proc, &empty, 20, 30, 0));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, proc, nullptr, nullptr, 40, 60, black, R7F_GUI_FLAG_SHADOW));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, proc, "TEXT", &empty, 40, 60, black, R7F_GUI_FLAG_CENTRED));
    r7f_render_gui(gui, R7F_GUI_RENDER_ALL);
    EXPECT_EQ(r7f_get_gui_width(gui), 0);
    // This is exactly the screen position of both text rows, 100 + 40 and 50 + 60. A box of zero
    // width contains no point, not even its own corner.
    EXPECT_FALSE(r7f_select_hover_gui_element(gui, 140.0f, 110.0f));
    int l, t, r, b;
    painted(&l, &t, &r, &b);
    EXPECT_EQ(r, -1) << "nothing drawn";
}

// An own-data image draws from a tracked copy of its own. The copy's entry goes
// with the GUI even when a display loss had emptied its slot; a later reload would
// otherwise remake the copy into the freed GUI.
TEST_F(DefaultDriverTest, OwnImageCopyLeavesTheResourceTableWithItsGui)
{
    for(bool unloaded : {false, true})
    {
        SCOPED_TRACE(unloaded ? "destroyed after an unload" : "destroyed while loaded");
        ASSERT_TRUE(_r7f_initialize_resource_manager(16));
        R7F_BITMAP *source = r7f_create_bitmap(10, 6, -1.0f, -1.0f, 0);
        ASSERT_NE(source, nullptr);
        // Counted after the source exists, so the one extra entry seen later can only be the copy.
        const int tracked = _r7f_resources;
        R7F_GUI *own = r7f_create_gui(0, 0);
        ASSERT_TRUE(r7f_add_gui_image_element(own, proc, reinterpret_cast<void **>(&source->bitmap), 20, 30,
                                              R7F_GUI_FLAG_OWN_DATA));
        ASSERT_NE(own->element[0].own_resource, nullptr);
        EXPECT_NE(own->element[0].own_resource, source->bitmap);
        EXPECT_EQ(_r7f_resources, tracked + 1);
        if(unloaded)
            r7f_unload_resources();
        r7f_destroy_gui(own);
        // Checked before the reload, while a leftover entry would still be just a wrong count.
        EXPECT_EQ(_r7f_resources, tracked) << "the copy's entry outlived its GUI";
        r7f_reload_resources();
        // After an unload the source must come back, which shows that removing the copy's entry
        // left the other entries usable.
        ASSERT_NE(source->bitmap, nullptr);
        r7f_destroy_bitmap(source);
        _r7f_uninitialize_resource_manager();
    }
}
