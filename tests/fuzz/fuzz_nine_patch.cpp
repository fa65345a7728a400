// Parses the markers of an image made from arbitrary bytes: the first two bytes
// give its size, the next two a size to draw it at, and every further byte one
// pixel, mostly from the marker colours so that valid borders come up often. No
// image may crash the parser or make a draw step outside the source.
#include "modules/nine_patch.h"

#include <cstdint>
#include <cstdlib>

static ALLEGRO_COLOR _fuzz_pixel(uint8_t byte)
{
    switch(byte & 7)
    {
        case 0:
            return al_map_rgba(0, 0, 0, 0);
        case 1:
        case 2:
            return al_map_rgba(0, 0, 0, 255);
        case 3:
            return al_map_rgba(255, 255, 255, 255);
        case 4:
            return al_map_rgba(byte, 0, 0, 0);
        case 5:
            return al_map_rgba(0, 0, 0, byte);
        default:
            return al_map_rgba(byte, byte >> 1, byte >> 2, 255);
    }
}

static void _fuzz_check_side(const NINE_PATCH_SIDE &side, int n)
{
    int covered = 1;
    for(int i = 0; i < side.count; i++)
    {
        if(side.marks[i].offset != covered || side.marks[i].length <= 0)
            abort();
        covered += side.marks[i].length;
    }
    if(covered != n - 1 || side.fix < 0 || side.fix > n - 2)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = al_install_system(ALLEGRO_VERSION_INT, nullptr);
    if(!ready || size < 4)
        return 0;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    int w = 1 + data[0] % 40, h = 1 + data[1] % 40;
    ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
    if(!image)
        return 0;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(image);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    for(int i = 0; i < w * h; i++)
        al_put_pixel(i % w, i / w, _fuzz_pixel(4 + static_cast<size_t>(i) < size ? data[4 + i] : 0));
    al_restore_state(&state);
    NINE_PATCH_BITMAP *p9 = create_nine_patch_bitmap(image, true);
    if(!p9)
    {
        al_destroy_bitmap(image);
        return 0;
    }
    _fuzz_check_side(p9->horizontal, w);
    _fuzz_check_side(p9->vertical, h);
    ALLEGRO_BITMAP *drawn = create_bitmap_from_nine_patch(p9, 1 + data[2] % 64, 1 + data[3] % 64);
    if(drawn)
        al_destroy_bitmap(drawn);
    destroy_nine_patch_bitmap(p9);
    return 0;
}
