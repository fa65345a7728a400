/* menu: native window menus with click and update procedures per item id. The
   native dialog add-on is opened when the first menu needs it: linked into the
   program, its toolkit's few dozen libraries would be loaded and relocated at
   every start, window menu or not. */
#include "r7f/menu.h"
#include "r7f/menu_internal.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/view.h"

#include <clocale>
#include <cstdio>
#include <dlfcn.h>

// Builds native window menus and routes clicks and refreshes to procedures stored by item id. Ids
// count up from 1 and index three parallel tables, for the click procedure, the update procedure
// and the parent menu; r7f_current_menu_id is the next free one and bounds every lookup. Item
// calls go through a replaceable driver, whose native form uses function pointers found in the
// dialog library when it is first needed. Attaching a menu to the display calls that library
// directly, whatever driver is set.
int32_t r7f_current_menu_id = 1;
R7F_MENU_PROC r7f_menu_proc[R7F_MAX_MENU_ITEMS] = {};
R7F_MENU_UPDATE_PROC r7f_menu_update_proc[R7F_MAX_MENU_ITEMS] = {};
ALLEGRO_MENU *r7f_menu[R7F_MAX_MENU_ITEMS] = {};
bool r7f_menus_allowed = true;
bool r7f_refresh_menus_needed = false;

static bool _r7f_menu_resize = false;
static int32_t _r7f_menu_display_width = 0;
static int32_t _r7f_menu_display_height = 0;

/* The add-on's calls the framework makes, found in the library once it is opened. */
typedef struct
{
    // decltype takes each signature from Allegro's header without referring to the function
    // itself, so the program does not have to link the add-on.
    decltype(&al_init_native_dialog_addon) init_addon;
    decltype(&al_is_native_dialog_addon_initialized) addon_initialized;
    decltype(&al_append_menu_item) append_item;
    decltype(&al_get_menu_item_flags) get_item_flags;
    decltype(&al_set_menu_item_flags) set_item_flags;
    decltype(&al_get_default_menu_event_source) menu_event_source;
    decltype(&al_set_display_menu) set_display_menu;
} R7F_NATIVE_DIALOG_CALLS;

static R7F_NATIVE_DIALOG_CALLS _r7f_dialog = {};
static bool _r7f_dialog_opened = false;

// F is deduced from the field passed in, so the looked-up address is cast to exactly that field's
// type.
template <typename F> static bool _r7f_find_dialog_call(void *library, const char *name, F *call)
{
    *call = reinterpret_cast<F>(dlsym(library, name));
    return *call != nullptr;
}

/* Opens the add-on's library of the Allegro version the program was built with and
   finds its calls; false, with every call left empty, when either fails. */
static bool _r7f_open_native_dialog(void)
{
    // The library is tried only once. Later calls repeat the first outcome, without a second log
    // line after a failure; init_addon can answer for the whole table because the table is filled
    // completely or not at all.
    if(_r7f_dialog_opened)
        return _r7f_dialog.init_addon != nullptr;
    _r7f_dialog_opened = true;
    char name[64];
    snprintf(name, sizeof(name), "liballegro_dialog.so.%d.%d", ALLEGRO_VERSION, ALLEGRO_SUB_VERSION);
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookups of other libraries.
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    R7F_NATIVE_DIALOG_CALLS found = {};
    bool complete = library && _r7f_find_dialog_call(library, "al_init_native_dialog_addon", &found.init_addon) &&
                    _r7f_find_dialog_call(library, "al_is_native_dialog_addon_initialized", &found.addon_initialized) &&
                    _r7f_find_dialog_call(library, "al_append_menu_item", &found.append_item) &&
                    _r7f_find_dialog_call(library, "al_get_menu_item_flags", &found.get_item_flags) &&
                    _r7f_find_dialog_call(library, "al_set_menu_item_flags", &found.set_item_flags) &&
                    _r7f_find_dialog_call(library, "al_get_default_menu_event_source", &found.menu_event_source) &&
                    _r7f_find_dialog_call(library, "al_set_display_menu", &found.set_display_menu);
    if(!complete)
    {
        // dlerror is asked only when dlopen itself failed; a library that opened but lacks a
        // function gets the fixed text.
        r7f_log(R7F_LOG_ERROR, "Window menus are not available: %s", library ? "the native dialog add-on lacks calls"
                                                                             : dlerror());
        if(library)
            dlclose(library);
        return false;
    }
    // Copied only when complete, so no caller sees a partly filled table. The library stays open
    // from here on, since these pointers lead into it.
    _r7f_dialog = found;
    return true;
}

static int _r7f_append_native_item(ALLEGRO_MENU *parent, const char *title, uint16_t id, int flags,
                                   ALLEGRO_MENU *submenu)
{
    // Until the library has been opened the pointer is null, and the wrapper answers -1 instead of
    // calling through it.
    return _r7f_dialog.append_item ? _r7f_dialog.append_item(parent, title, id, flags, nullptr, submenu) : -1;
}

static int _r7f_get_native_item_flags(ALLEGRO_MENU *menu, int position)
{
    return _r7f_dialog.get_item_flags ? _r7f_dialog.get_item_flags(menu, position) : -1;
}

static void _r7f_set_native_item_flags(ALLEGRO_MENU *menu, int position, int flags)
{
    if(_r7f_dialog.set_item_flags)
        _r7f_dialog.set_item_flags(menu, position, flags);
}

static const R7F_MENU_DRIVER _r7f_native_menu_driver = {_r7f_append_native_item, _r7f_get_native_item_flags,
                                                        _r7f_set_native_item_flags};
static const R7F_MENU_DRIVER *_r7f_menu_driver = &_r7f_native_menu_driver;

void _r7f_set_menu_driver(const R7F_MENU_DRIVER *driver)
{
    // Only the pointer is kept, so a driver must outlive its use. Its three functions are called
    // without null tests and must all be set.
    _r7f_menu_driver = driver ? driver : &_r7f_native_menu_driver;
}

bool r7f_start_native_menus(void)
{
    if(!_r7f_open_native_dialog())
        return false;
    if(_r7f_dialog.addon_initialized())
        return true;
    bool started = _r7f_dialog.init_addon();
    /* The toolkit can switch the numeric locale; file numbers are always "C". */
    setlocale(LC_NUMERIC, "C");
    // The start result is returned only after the locale is set back, so that happens even when
    // the start fails.
    return started;
}

void r7f_reset_menus(void)
{
    // Only the counter goes back. Old table entries remain until overwritten, but clicks and
    // updates stop at the counter and do not reach them.
    r7f_current_menu_id = 1;
}

int r7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      R7F_MENU_PROC proc, R7F_MENU_UPDATE_PROC update_proc)
{
    if(!title)
    {
        // A null title makes a separator. It takes no id from the counter and has no table entry,
        // so the caller gets -1.
        _r7f_menu_driver->append_item(parent, nullptr, static_cast<uint16_t>(-1), 0, nullptr);
        return -1;
    }
    // Tested before the native append, so a full table leaves no item behind that has no
    // procedures.
    if(r7f_current_menu_id >= R7F_MAX_MENU_ITEMS)
        return -1;
    // Another driver, such as one set by a test, must not cause the toolkit to be loaded.
    if(_r7f_menu_driver == &_r7f_native_menu_driver)
        r7f_start_native_menus();
    int id = r7f_current_menu_id;
    _r7f_menu_driver->append_item(parent, title, static_cast<uint16_t>(id), flags, submenu);
    r7f_menu_proc[id] = proc;
    r7f_menu_update_proc[id] = update_proc;
    r7f_menu[id] = parent;
    r7f_current_menu_id++;
    return id;
}

/* Touches the native item only when more than its checkbox bit would change. */
void r7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position, int flags)
{
    int current = _r7f_menu_driver->get_item_flags(menu, position);
    // Going from CHECKBOX to CHECKBOX with CHECKED differs outside the masked bit and is written;
    // going from CHECKBOX with CHECKED to CHECKED alone is not.
    if((current & ~ALLEGRO_MENU_ITEM_CHECKBOX) != (flags & ~ALLEGRO_MENU_ITEM_CHECKBOX))
        _r7f_menu_driver->set_item_flags(menu, position, flags);
}

int r7f_process_menu_click(int item_id, void *data)
{
    // Ids not handed out since the last reset, items without a procedure and clicks while menus
    // are disabled all give 0, which a procedure may return too.
    if(!r7f_menus_allowed || item_id <= 0 || item_id >= r7f_current_menu_id || !r7f_menu_proc[item_id])
        return 0;
    return r7f_menu_proc[item_id](item_id, data);
}

void r7f_update_menus(void *data)
{
    if(!r7f_refresh_menus_needed)
        return;
    for(int id = 0; id < r7f_current_menu_id; id++)
    {
        if(r7f_menu_update_proc[id])
            r7f_menu_update_proc[id](r7f_menu[id], id, data);
    }
    // Lowered after the loop, so a refresh requested by an update procedure during this pass does
    // not start another.
    r7f_refresh_menus_needed = false;
}

void r7f_refresh_menus(void)
{
    r7f_refresh_menus_needed = true;
}

bool r7f_attach_menu(ALLEGRO_MENU *menu)
{
    if(!r7f_display || !r7f_start_native_menus())
        return false;
    // The size is read before the menu goes on, so the view and the resizes below work with the
    // size the window had without it.
    _r7f_menu_display_width = al_get_display_width(r7f_display);
    _r7f_menu_display_height = al_get_display_height(r7f_display);
    al_register_event_source(r7f_queue, _r7f_dialog.menu_event_source());
    bool attached = _r7f_dialog.set_display_menu(r7f_display, menu);
    if(r7f_default_view)
    {
        r7f_adjust_view(r7f_default_view, 0, 0, _r7f_menu_display_width, _r7f_menu_display_height,
                        r7f_virtual_display_width / 2, r7f_virtual_display_height / 2, r7f_flags);
        r7f_select_view(r7f_default_view);
    }
    if(r7f_flags & R7F_INIT_OPENGL)
    {
        // Asking for the size the window already has might change nothing, so it goes one pixel
        // narrower and back, for example 800 to 799 to 800.
        al_resize_display(r7f_display, _r7f_menu_display_width - 1, _r7f_menu_display_height);
        al_resize_display(r7f_display, _r7f_menu_display_width, _r7f_menu_display_height);
    }
    return attached;
}

bool r7f_enable_menus(bool enable)
{
    r7f_menus_allowed = enable;
    // The result is the new state, not success: disabling returns false. Only clicks are blocked;
    // r7f_update_menus still runs.
    return r7f_menus_allowed;
}

bool r7f_menus_enabled(void)
{
    return r7f_menus_allowed;
}

bool r7f_handle_menu_resize(void)
{
    if(_r7f_menu_resize && r7f_display)
    {
        al_resize_display(r7f_display, _r7f_menu_display_width, _r7f_menu_display_height);
        _r7f_menu_resize = false;
    }
    return true;
}
