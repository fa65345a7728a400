// Reads an image blob (a 32-bit size and that many PNG bytes) from arbitrary bytes:
// the first byte gives the padding flags, the rest is the file. No size word may
// make the reader allocate or read past the data.
#include "r7f/bitmap.h"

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
    ALLEGRO_BITMAP *image = r7f_load_allegro_bitmap_f(fp, data[0] & R7F_BITMAP_PAD_ALL);
    if(image)
    {
        if(al_ftell(fp) > static_cast<int64_t>(bytes.size()))
            abort();
        al_destroy_bitmap(image);
    }
    al_fclose(fp);
    return 0;
}
