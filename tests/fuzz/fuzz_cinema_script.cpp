// Reads any bytes as a cut-scene script and plays it for a while: events and entities
// stay within their capacities, ticks within the limit, and every file a script names
// stays inside the data tree.
#include "modules/cinema.h"
#include "modules/cinema_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string _fuzz_root;

/* A name leaves the data tree when it is absolute or has a ".." component; a
   name such as "shad..ini" stays inside. */
static void _fuzz_check_name(const char *name)
{
    if(!name)
        return;
    if(name[0] == '/' || name[0] == '\\')
        abort();
    for(const char *part = name; *part;)
    {
        size_t length = strcspn(part, "/\\");
        if(length == 2 && part[0] == '.' && part[1] == '.')
            abort();
        part += length;
        if(*part)
            part++;
    }
}

static R7F_ANIMATION *_fuzz_picture(const char *name)
{
    _fuzz_check_name(name);
    return nullptr;
}

static void _fuzz_music(QB_INSTANCE *, const char *path)
{
    _fuzz_check_name(path);
}

static void _fuzz_sound(QB_INSTANCE *, const char *path, float, float)
{
    _fuzz_check_name(path);
}

static bool _fuzz_setup(void)
{
    if(!al_install_system(ALLEGRO_VERSION_INT, nullptr))
        return false;
    const char *tmp = getenv("TMPDIR");
    _fuzz_root = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/fuzz_cinema_" + std::to_string(getpid());
    for(const char *d : {"", "/data", "/data/scripts"})
        mkdir((_fuzz_root + d).c_str(), 0700);
    if(chdir(_fuzz_root.c_str()) != 0)
        return false;
    static const QB_CINEMA_HOST host = {_fuzz_music, nullptr, _fuzz_music, _fuzz_sound, nullptr};
    qb_set_cinema_host(&host);
    _qb_set_cinema_picture_loader(_fuzz_picture);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = _fuzz_setup();
    if(!ready)
        return 0;
    FILE *file = fopen("data/scripts/fuzz.script", "wb");
    if(!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    QB_CINEMA *cinema = qb_load_cinema_script("data/scripts/fuzz.script", 1.0f);
    if(!cinema)
        return 0;
    static int token;
    QB_INSTANCE *instance = reinterpret_cast<QB_INSTANCE *>(&token);
    for(int tick = 0; tick < 600 && !qb_cinema_finished(cinema); tick++)
    {
        qb_process_cinema(cinema, instance);
        if(cinema->entities < 0 || cinema->entities > QB_CINEMA_MAX_ENTITIES || cinema->scan_start < 0 ||
           cinema->scan_start > cinema->events)
            abort();
    }
    if(cinema->events > QB_CINEMA_MAX_EVENTS || cinema->end_tick < 0 || cinema->end_tick > QB_CINEMA_MAX_TICK)
        abort();
    for(int i = 0; i < cinema->events; i++)
        if(cinema->event[i].tick < 0 || cinema->event[i].tick > QB_CINEMA_MAX_TICK)
            abort();
    qb_destroy_cinema(cinema);
    return 0;
}
