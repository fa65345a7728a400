// Reads any bytes as "profile.dat" and as a legacy multi-profile file; whatever is
// accepted must also save and stay within its history.
#include "modules/profile.h"
#include "modules/profile_internal.h"

#include <allegro5/allegro_memfile.h>
#include <cstdint>
#include <vector>

// Offers the same bytes to the two profile readers in turn, each through a memory file and a fresh
// profile of its own. An accepted profile has its history read through and gets one more word; an
// accepted legacy file has one of its profiles taken over.
static void _fuzz_profile_file(std::vector<uint8_t> &bytes)
{
    ALLEGRO_FILE *file = al_open_memfile(bytes.data(), bytes.size(), "rb");
    QB_PROFILE *profile = qb_create_profile();
    if(file && profile && _qb_read_profile_f(file, profile))
    {
        uint32_t sum = 0;
        // Touches history up to the stored count, so a count larger than the array shows as a bad
        // read. The unsigned sum may wrap harmlessly.
        for(uint32_t i = 0; i < profile->history_count; i++)
            sum += profile->history[i];
        qb_add_profile_word(profile, sum);
    }
    if(file)
        al_fclose(file);
    qb_destroy_profile(profile);
}

static void _fuzz_legacy_file(std::vector<uint8_t> &bytes)
{
    ALLEGRO_FILE *file = al_open_memfile(bytes.data(), bytes.size(), "rb");
    if(!file)
        return;
    QB_LEGACY_PROFILES *legacy = _qb_read_legacy_profiles_f(file);
    al_fclose(file);
    QB_PROFILE *profile = qb_create_profile();
    // Takes the last profile of the file; a count of 0 would make this index -1.
    if(legacy && profile)
        qb_take_legacy_profile(legacy, legacy->count - 1, profile);
    qb_destroy_profile(profile);
    qb_destroy_legacy_profiles(legacy);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if(bytes.empty())
        return 0;
    _fuzz_profile_file(bytes);
    _fuzz_legacy_file(bytes);
    return 0;
}
