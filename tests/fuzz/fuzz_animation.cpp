// Reads an animation file from arbitrary bytes: the first byte gives the padding
// flags of its images, the rest is the file. No count, index or size in the file
// may make the reader allocate beyond it, read past it or keep what it refused.
#include "r7f/animation.h"
#include "r7f/animation_internal.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();
    if(!ready || size < 2)
        return 0;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    std::vector<uint8_t> bytes(data + 1, data + size);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), bytes.size(), "r");
    if(!fp)
        return 0;
    R7F_ANIMATION_DATA *animation = _r7f_load_animation_data_f(fp, "fuzz.ani", data[0] & R7F_BITMAP_PAD_ALL);
    if(animation)
    {
        if(al_ftell(fp) > static_cast<int64_t>(bytes.size()) || animation->frames > R7F_ANIMATION_MAX_FRAMES ||
           animation->bitmaps->count > R7F_ANIMATION_MAX_BITMAPS ||
           animation->frame_list_total > R7F_ANIMATION_MAX_TICKS)
            abort();
        for(int i = 0; i < animation->frames; i++)
        {
            int index = animation->frame[i]->bitmap;
            if(index < 0 || index >= animation->bitmaps->count)
                abort();
        }
        _r7f_destroy_animation_data(animation);
    }
    al_fclose(fp);
    return 0;
}
