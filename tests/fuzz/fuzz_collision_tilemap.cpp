// Feeds arbitrary bytes to the collision tile map file reader.
#include "r7f/collision_tilemap.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_memfile.h>

#include <cstdint>
#include <vector>

// Wraps the input in a memory file, lets the reader build a map from it and destroys the result;
// nothing here judges the map, so a fault shows only as a crash or sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = al_install_system(ALLEGRO_VERSION_INT, nullptr);
    if(!ready)
        return 0;
    if(size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // This zero lies past the length given to the memory file, so the reader meets the end of file
    // before it.
    bytes.push_back(0);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), static_cast<int64_t>(size), "rb");
    if(!fp)
        return 0;
    R7F_COLLISION_TILEMAP *map = r7f_load_collision_tilemap_f(fp);
    al_fclose(fp);
    r7f_destroy_collision_tilemap(map);
    return 0;
}
