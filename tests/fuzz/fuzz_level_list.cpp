// Writes any bytes as a few level files (split at lines of "----") into a private
// data/levels tree, catalogues them and works out what every progress unlocks.
#include "game/level_list.h"
#include "game/level_list_internal.h"
#include "modules/profile.h"

#include <allegro5/allegro.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Creates one private directory tree per process, rewrites its level files for an input, and runs
// the level list functions from inside it. The path is kept in a static string, so later inputs
// reuse the tree, and the entry point changes into it and back around the calls.
static std::string _fuzz_root(void)
{
    static std::string root;
    if(root.empty())
    {
        al_init();
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/fuzz_level_list_XXXXXX";
        if(!mkdtemp(&pattern[0]))
            abort();
        root = pattern;
        mkdir((root + "/data").c_str(), 0700);
        mkdir((root + "/data/levels").c_str(), 0700);
    }
    return root;
}

static void _write_levels(const std::string &levels, const std::string &text)
{
    // Files of the previous input go first; otherwise an input with fewer parts would be
    // catalogued together with leftovers.
    for(int i = 0; i < 8; i++)
        remove((levels + "/" + std::to_string(i) + ".ini").c_str());
    size_t start = 0;
    for(int i = 0; i < 8 && start <= text.size(); i++)
    {
        // The separator needs a line break on both sides. In "A\n----\nB" it is found at 1, part 0
        // is "A", and the next part starts at 1 + 6 = 7. Parts after the eighth are dropped.
        size_t end = text.find("\n----\n", start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        FILE *file = fopen((levels + "/" + std::to_string(i) + ".ini").c_str(), "wb");
        if(!file)
            abort();
        fwrite(part.data(), 1, part.size(), file);
        fclose(file);
        if(end == std::string::npos)
            break;
        // 6 is the length of the separator. When the text ends with it, start equals the text
        // size, which substr accepts, and the last file is empty.
        start = end + 6;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string root = _fuzz_root();
    _write_levels(root + "/data/levels", std::string(reinterpret_cast<const char *>(data), size));
    // The calls below take no directory, so the working directory selects the tree they see.
    char cwd[4096];
    if(!getcwd(cwd, sizeof(cwd)) || chdir(root.c_str()) != 0)
        abort();
    int count = qb_count_installed_levels();
    QB_LEVEL_LIST *list = qb_create_level_list(count);
    QB_PROFILE *profile = qb_create_profile();
    if(list && profile)
    {
        qb_catalog_installed_levels(list);
        const uint32_t progress[] = {0, 149, 150, 600, 0xFFFFFFFFu};
        for(uint32_t p : progress)
        {
            for(int k = 0; k < QB_PROFILE_STORIES; k++)
                profile->story_progress[k] = p;
            qb_update_unlocked_level_list(list, profile);
            // Runs from -1 to count, one index beyond the list at either end.
            for(int i = -1; i <= list->count; i++)
                _qb_level_unlocked(list, i, profile);
        }
        // Story progress still holds 0xFFFFFFFF from the last pass when the flag is added.
        profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
        qb_update_unlocked_level_list(list, profile);
    }
    qb_destroy_profile(profile);
    qb_destroy_level_list(list);
    if(chdir(cwd) != 0)
        abort();
    return 0;
}
