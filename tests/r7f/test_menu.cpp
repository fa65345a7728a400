// Native window menus: item ids, click dispatch, the refresh rule and item flags,
// watched through a recording menu driver (no display needed).
#include "r7f/menu.h"
#include "r7f/menu_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace
{

// One recorded fake_set_flags call. An empty calls vector means the menu code asked for no native
// flag change.
struct Call
{
    bool set;
    int position, flags;
};

std::vector<Call> calls;
int native_flags = 0;
int appended = 0;

// Ignores its arguments and numbers the appends, so a test can tell whether an item reached the
// driver at all.
int fake_append(ALLEGRO_MENU *, const char *, uint16_t, int, ALLEGRO_MENU *)
{
    return ++appended;
}

int fake_get_flags(ALLEGRO_MENU *, int)
{
    return native_flags;
}

void fake_set_flags(ALLEGRO_MENU *, int position, int flags)
{
    calls.push_back({true, position, flags});
}

const R7F_MENU_DRIVER fake_driver = {fake_append, fake_get_flags, fake_set_flags};

int clicks = 0, last_click = 0;
// The 7 differs from the 0 of an ignored click, so a test sees that the callback's own result is
// passed through.
int on_click(int id, void *)
{
    clicks++;
    last_click = id;
    return 7;
}

int updates = 0;
int on_update(ALLEGRO_MENU *, int, void *)
{
    updates++;
    return 0;
}

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake goes in before the reset and the enable, so whatever they ask of the driver
        // lands there. The counters are cleared after them for the same reason.
        _r7f_set_menu_driver(&fake_driver);
        r7f_reset_menus();
        r7f_enable_menus(true);
        calls.clear();
        clicks = updates = appended = 0;
        r7f_refresh_menus_needed = false;
    }
    void TearDown() override
    {
        _r7f_set_menu_driver(nullptr);
    }
};

} // namespace

TEST_F(MenuTest, ItemsAreNumberedFromOneAndTheFiveHundredTwelfthIsRefused)
{
    EXPECT_EQ(r7f_add_menu_item(nullptr, "File", 0, nullptr, on_click, nullptr), 1);
    // An item with neither text nor callbacks is refused and uses up no id: the loop below still
    // starts at 2.
    EXPECT_EQ(r7f_add_menu_item(nullptr, nullptr, 0, nullptr, nullptr, nullptr), -1);
    for(int id = 2; id < R7F_MAX_MENU_ITEMS; id++)
        EXPECT_EQ(r7f_add_menu_item(nullptr, "x", 0, nullptr, nullptr, nullptr), id);
    // The refused item must not reach the driver either, or the native menu would show an entry
    // that has no id.
    int before = appended;
    EXPECT_EQ(r7f_add_menu_item(nullptr, "one too many", 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(appended, before);
}

TEST_F(MenuTest, ClicksReachOnlyKnownItemsWhileAllowed)
{
    int id = r7f_add_menu_item(nullptr, "Open", 0, nullptr, on_click, nullptr);
    EXPECT_EQ(r7f_process_menu_click(id, nullptr), 7);
    EXPECT_EQ(last_click, id);
    // Below the first id, the next unassigned id, the table limit, and a value past 16 bits, which
    // would wrap to 4464 if it were cut to uint16_t.
    for(int bad : {0, -1, id + 1, R7F_MAX_MENU_ITEMS, 70000})
        EXPECT_EQ(r7f_process_menu_click(bad, nullptr), 0) << bad;
    r7f_enable_menus(false);
    EXPECT_FALSE(r7f_menus_enabled());
    EXPECT_EQ(r7f_process_menu_click(id, nullptr), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MenuTest, UpdatesRunOnlyAfterARefreshRequest)
{
    r7f_add_menu_item(nullptr, "View", 0, nullptr, nullptr, on_update);
    r7f_update_menus(nullptr);
    EXPECT_EQ(updates, 0);
    r7f_refresh_menus();
    // The first update uses up the request, so the second one runs no callback.
    r7f_update_menus(nullptr);
    r7f_update_menus(nullptr);
    EXPECT_EQ(updates, 1);
}

TEST_F(MenuTest, FlagsChangeOnlyBeyondTheCheckboxBit)
{
    native_flags = ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED;
    // Requested and native flags differ only in the checkbox bit, so no call is made. Dropping the
    // checked bit below does cause one.
    r7f_set_menu_item_flags(nullptr, 1, ALLEGRO_MENU_ITEM_CHECKED);
    EXPECT_TRUE(calls.empty());
    r7f_set_menu_item_flags(nullptr, 1, ALLEGRO_MENU_ITEM_CHECKBOX);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flags, ALLEGRO_MENU_ITEM_CHECKBOX);
}

TEST_F(MenuTest, AttachingWithoutADisplayFails)
{
    EXPECT_FALSE(r7f_attach_menu(nullptr));
    EXPECT_TRUE(r7f_handle_menu_resize());
}

TEST(NativeMenuTest, TheDialogAddOnIsOpenedWhenMenusFirstStart)
{
    /* not linked: its toolkit would load with every start of the program */
    char name[64];
    // RTLD_NOLOAD loads nothing: it returns a handle only if the library is already in the
    // process.
    snprintf(name, sizeof(name), "liballegro_dialog.so.%d.%d", ALLEGRO_VERSION, ALLEGRO_SUB_VERSION);
    EXPECT_EQ(dlopen(name, RTLD_NOW | RTLD_NOLOAD), nullptr);
    ASSERT_TRUE(al_init());
    bool started = r7f_start_native_menus();
    void *library = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    if(getenv("DISPLAY"))
    {
        EXPECT_TRUE(started);
        EXPECT_TRUE(r7f_start_native_menus()) << "a second start finds the add-on running";
    }
    // A successful dlopen takes a reference even with RTLD_NOLOAD, so it is given back here.
    if(library)
        dlclose(library);
}
