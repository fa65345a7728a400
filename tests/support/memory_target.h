// A drawing target for tests without a display: a memory bitmap the size of the
// virtual screen, drawn into through a view of the same size that is made the
// current one. A fixture inherits it beside its own base and opens it in SetUp.
#ifndef QB_TEST_MEMORY_TARGET_H
#define QB_TEST_MEMORY_TARGET_H

#include "r7f/core.h"
#include "r7f/view.h"

#include <allegro5/allegro.h>

class QbMemoryTarget
{
protected:
    R7F_VIEW *view = nullptr;
    ALLEGRO_BITMAP *target = nullptr;
    ALLEGRO_STATE state;
    ALLEGRO_COLOR background = {0, 0, 0, 1};

    // Sets the virtual screen to w x h, makes the view and the target and clears it
    // to the background (opaque black unless given).
    void open_target(int w, int h, ALLEGRO_COLOR clear_color = {0, 0, 0, 1})
    {
        background = clear_color;
        r7f_virtual_display_width = w;
        r7f_virtual_display_height = h;
        view = r7f_create_view(0, 0, w, h, w / 2, h / 2, 0);
        r7f_current_view = view;
        target = al_create_bitmap(w, h);
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        clear();
    }

    // Puts back the target bitmap in force before open_target and frees the view and target.
    void close_target()
    {
        al_restore_state(&state);
        al_destroy_bitmap(target);
        target = nullptr;
        r7f_current_view = nullptr;
        r7f_destroy_view(view);
        view = nullptr;
    }

    // Draws from now on into the target, cleared to the background.
    void clear()
    {
        al_set_target_bitmap(target);
        al_clear_to_color(background);
    }
};

#endif
