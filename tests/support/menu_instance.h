// A game instance for menu tests without a display: the letter-tile driver (its
// edges need no font), a level list built in memory with stories of given sizes
// and free levels, a profile, named characters, the fade, the music queue, the
// playlist and the user data; plus readers of a built menu and a way to choose
// one of its rows through the real per-tick menu input.
#ifndef QB_TEST_MENU_INSTANCE_H
#define QB_TEST_MENU_INSTANCE_H

#include "game/characters.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/music_queue.h"
#include "game/particles.h"
#include "game/playlist.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/gui.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// one row of a built menu as the tests compare it
struct QbMenuRow
{
    std::string caption;
    int y; // on the screen: the GUI's y plus the element's
    int font;
    int flags;
    R7F_GUI_ELEMENT_PROC procedure;
    std::string description;
};

class QbMenuInstance : public ::testing::Test
{
protected:
    QB_INSTANCE *instance = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        qb_set_menu_driver(instance);
        instance->input_type = QB_INPUT_KEYBOARD;
        instance->profile = qb_create_profile();
        instance->effects = qb_create_effects_data();
        instance->music_queue = qb_create_music_queue();
        instance->frontend_particles = qb_create_particle_list(8);
        r7f_user_data = al_create_config();
        ASSERT_NE(instance->profile, nullptr);
        ASSERT_NE(r7f_user_data, nullptr);
    }

    void TearDown() override
    {
        for(R7F_GUI *&menu : instance->menu)
        {
            r7f_destroy_gui(menu);
            menu = nullptr;
        }
        for(int i = 0; i < instance->character_count; i++)
        {
            free(instance->character[i]->name);
            free(instance->character[i]);
        }
        qb_destroy_level_list(instance->level_list);
        qb_destroy_playlist(instance->playlist);
        qb_destroy_profile(instance->profile);
        qb_destroy_effects_data(instance->effects);
        qb_destroy_music_queue(instance->music_queue);
        qb_destroy_particle_list(instance->frontend_particles);
        qb_destroy_instance(instance);
        al_destroy_config(r7f_user_data);
        r7f_user_data = nullptr;
        r7f_set_gui_driver(&r7f_gui_allegro_driver);
        qb_gui_data = nullptr;
    }

    // Stories of the given level counts (their names, none for a nameless one),
    // then free levels, named "L00", "L01", ... in list order. The unlocked lists
    // are computed from the profile afterwards.
    void make_levels(const std::vector<int> &story_sizes, int free_levels,
                     const std::vector<const char *> &story_names = {})
    {
        int count = free_levels;
        for(int size : story_sizes)
            count += size;
        QB_LEVEL_LIST *list = qb_create_level_list(count);
        ASSERT_NE(list, nullptr);
        int index = 0;
        for(size_t story = 0; story < story_sizes.size(); story++)
        {
            QB_STORY_MODE &mode = list->stories[story];
            mode.name = story < story_names.size() ? story_names[story] : nullptr;
            mode.character = "Quorblex Guy";
            mode.first_level = index;
            mode.last_level = index + story_sizes[story] - 1;
            mode.quit_script = "data/scripts/story_main/quit.script";
            mode.continue_script = "data/scripts/story_main/continue.script";
            for(int slot = 0; slot < story_sizes[story]; slot++, index++)
                add_entry(list, index, static_cast<int>(story), slot);
        }
        for(int i = 0; i < free_levels; i++, index++)
            add_entry(list, index, QB_LEVEL_NO_STORY, QB_LEVEL_FREE_SLOT);
        list->count = count;
        list->story_count = static_cast<int>(story_sizes.size());
        instance->level_list = list;
        instance->playlist = qb_create_playlist(count);
        ASSERT_NE(instance->playlist, nullptr);
        update_unlocked();
    }

    void update_unlocked()
    {
        qb_update_unlocked_level_list(instance->level_list, instance->profile);
    }

    void add_character(const char *name)
    {
        QB_CHARACTER *character = static_cast<QB_CHARACTER *>(calloc(1, sizeof(QB_CHARACTER)));
        character->name = strdup(name);
        instance->character[instance->character_count++] = character;
    }

    std::string level_name(int level)
    {
        return instance->level_list->entries[level].level_name;
    }

    std::vector<QbMenuRow> rows(int id = QB_MENU_DYNAMIC)
    {
        std::vector<QbMenuRow> out;
        R7F_GUI *menu = instance->menu[id];
        for(int i = 0; menu && i < menu->element_count; i++)
        {
            const R7F_GUI_ELEMENT &e = menu->element[i];
            int font = static_cast<int>(reinterpret_cast<R7F_FONT **>(e.resource) - instance->font);
            out.push_back({e.text ? e.text : "(null)", menu->y + e.y, font, e.flags, e.procedure,
                           e.description ? e.description : ""});
        }
        return out;
    }

    std::vector<std::string> captions(int id = QB_MENU_DYNAMIC)
    {
        std::vector<std::string> out;
        for(const QbMenuRow &row : rows(id))
            out.push_back(row.caption);
        return out;
    }

    // index of the first row with that caption, -1 when there is none
    int find(const std::string &caption, int id = QB_MENU_DYNAMIC)
    {
        std::vector<std::string> all = captions(id);
        for(size_t i = 0; i < all.size(); i++)
            if(all[i] == caption)
                return static_cast<int>(i);
        return -1;
    }

    void clear_input()
    {
        instance->user_input = QB_USER_INPUT{};
    }

    // selects row element of menu id and presses select for one menu tick
    void choose(int element, int id = QB_MENU_DYNAMIC)
    {
        ASSERT_NE(instance->menu[id], nullptr);
        ASSERT_GE(element, 0);
        ASSERT_LT(element, instance->menu[id]->element_count);
        instance->menu[id]->selected = element;
        clear_input();
        instance->user_input.select.pressed = true;
        qb_title_process_menu(id, instance);
        clear_input();
    }

    void choose(const std::string &caption, int id = QB_MENU_DYNAMIC)
    {
        int element = find(caption, id);
        ASSERT_GE(element, 0) << "no row " << caption;
        choose(element, id);
    }

    // one menu tick with escape pressed
    void escape(int id)
    {
        clear_input();
        instance->user_input.escape.pressed = true;
        qb_title_process_menu(id, instance);
        clear_input();
    }

    // the screen fade runs from transparent to opaque black (or the reverse) over 60 ticks
    bool fading(float from_alpha, float to_alpha)
    {
        const QB_EFFECTS *fade = instance->effects;
        return fade->active && fade->total_ticks == 60 && fade->from_color.a == from_alpha &&
               fade->to_color.a == to_alpha;
    }

private:
    static void add_entry(QB_LEVEL_LIST *list, int index, int story, int slot)
    {
        char name[16];
        snprintf(name, sizeof(name), "L%02d", index);
        QB_LEVEL_ENTRY &entry = list->entries[index];
        entry.path = strdup(name);
        entry.level_name = strdup(name);
        entry.story_index = story;
        entry.slot = slot;
    }
};

#endif
