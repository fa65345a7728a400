// Feeds arbitrary bytes to the tile map and tileset readers (the first byte chooses
// which). Whatever they accept must stay inside the capacities, and every frame of an
// accepted tileset must name one of its tiles.
#include "r7f/tilemap.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

static void check_tileset(const R7F_TILESET *tileset)
{
    if(tileset->tiles < 0 || tileset->tiles > R7F_TILESET_MAX_TILES)
        abort();
    for(int i = 0; i < tileset->tiles; i++)
        for(int f = 0; f < tileset->tile[i]->frames; f++)
            if(tileset->tile[i]->frame[f] < 0 || tileset->tile[i]->frame[f] >= tileset->tiles)
                abort();
}

static void check_map(const R7F_TILEMAP *map)
{
    if(map->layers < 0 || map->layers > R7F_TILEMAP_MAX_LAYERS)
        abort();
    for(int i = 0; i < map->layers; i++)
        if(map->layer[i]->width < 1 || map->layer[i]->height < 1)
            abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();
    if(!ready || size < 2)
        return 0;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    std::vector<uint8_t> bytes(data + 1, data + size);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size()), "rb");
    if(!fp)
        return 0;
    if(data[0] & 1)
    {
        R7F_TILESET *tileset = r7f_load_tileset_f(fp, "fuzz.tileset");
        if(tileset)
            check_tileset(tileset);
        r7f_destroy_tileset(tileset);
    }
    else
    {
        R7F_TILEMAP *map = r7f_load_tilemap_f(fp);
        if(map)
            check_map(map);
        r7f_destroy_tilemap(map);
    }
    al_fclose(fp);
    return 0;
}
