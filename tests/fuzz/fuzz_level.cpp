// Reads any bytes as a level file inside a small data tree, at once and threaded;
// whatever loads must keep its shapes within the rectangles a level holds.
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/resource.h"

#include <allegro5/allegro_image.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static QB_INSTANCE *_fuzz_instance;

static void _fuzz_save_image(const char *path)
{
    ALLEGRO_BITMAP *image = al_create_bitmap(4, 4);
    al_save_bitmap(path, image);
    al_destroy_bitmap(image);
}

/* Allegro, the image tracking, and a data tree holding one background and one
   texture, with the fuzzed file listed twice under two names. */
static bool _fuzz_setup(void)
{
    if(!al_install_system(ALLEGRO_VERSION_INT, nullptr) || !al_init_image_addon())
        return false;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    if(!_r7f_initialize_resource_manager(1024) || !_r7f_init_bitmap_system() || !_r7f_init_animation_system())
        return false;
    const char *tmp = getenv("TMPDIR");
    std::string root = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/fuzz_level_" + std::to_string(getpid());
    for(const char *d : {"", "/data", "/data/levels"})
        mkdir((root + d).c_str(), 0700);
    if(chdir(root.c_str()) != 0)
        return false;
    _fuzz_save_image("data/levels/bg.png");
    _fuzz_save_image("data/levels/shapes.png");
    static QB_LEVEL_ENTRY entries[2];
    static QB_LEVEL_LIST list;
    entries[0].path = entries[1].path = const_cast<char *>("data/levels/fuzz.ini");
    entries[0].level_name = const_cast<char *>("Fuzz");
    entries[1].level_name = const_cast<char *>("Other");
    list.entries = entries;
    list.count = list.capacity = 2;
    _fuzz_instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
    if(!_fuzz_instance)
        return false;
    _fuzz_instance->resource_scale = 1.0f;
    _fuzz_instance->level_list = &list;
    return true;
}

static void _fuzz_load(int flags)
{
    QB_LEVEL *level = qb_load_level(0, flags, _fuzz_instance);
    for(int i = 0; level && i < 2000 && !qb_level_loaded(level); i++)
    {
        al_rest(0.001);
        qb_update_level(level);
    }
    if(level && (level->shape_count < 0 || level->shape_count > QB_LEVEL_MAX_SHAPES))
        abort();
    qb_destroy_level(level);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = _fuzz_setup();
    if(!ready)
        return 0;
    FILE *file = fopen("data/levels/fuzz.ini", "wb");
    if(!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    _fuzz_load(0);
    _fuzz_load(QB_LEVEL_LOAD_MUSIC_ONLY);
    _fuzz_load(QB_LEVEL_LOAD_ASYNC);
    return 0;
}
