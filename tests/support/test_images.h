// Image helpers shared by the tests: reading a pixel back and making a fixture
// image whose every pixel has its own colour.
#ifndef QB_TEST_IMAGES_H
#define QB_TEST_IMAGES_H

#include <allegro5/allegro.h>

#include <array>

typedef std::array<int, 4> QB_RGBA;

inline QB_RGBA qb_pixel(ALLEGRO_BITMAP *bitmap, int x, int y)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
    return {r, g, b, a};
}

/* The colour of fixture pixel (x, y): opaque, red from x and green from y. */
inline ALLEGRO_COLOR qb_fixture_color(int x, int y)
{
    return al_map_rgb((10 + 40 * x) % 256, (10 + 40 * y) % 256, 200);
}

inline ALLEGRO_BITMAP *qb_fixture_image(int w, int h)
{
    ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    for(int y = 0; y < h; y++)
        for(int x = 0; x < w; x++)
            al_put_pixel(x, y, qb_fixture_color(x, y));
    al_restore_state(&state);
    return image;
}

/* A display for a whole test suite: the GL driver keeps some memory per display made. */
inline ALLEGRO_DISPLAY *qb_create_suite_display(int w, int h)
{
    al_set_new_bitmap_flags(0);
    al_set_new_display_flags(ALLEGRO_OPENGL);
    return al_create_display(w, h);
}

inline void qb_destroy_suite_display(ALLEGRO_DISPLAY **display)
{
    if(*display)
        al_destroy_display(*display);
    *display = nullptr;
}

#endif
