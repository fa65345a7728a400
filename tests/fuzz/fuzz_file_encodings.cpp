// Reads framework strings and floats from arbitrary bytes: the first byte picks the
// order of reads, the rest is the file. Every string read must be terminated and
// no read may pass the end of the data.
#include "r7f/file.h"

#include <allegro5/allegro_memfile.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if(size < 2)
        return 0;
    unsigned pattern = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), bytes.size(), "r");
    if(!fp)
        return 0;
    for(int i = 0; i < 4096 && !al_feof(fp); i++)
    {
        if(pattern & (1u << (i % 8)))
        {
            char *text = r7f_load_string_f(fp);
            if(text && strlen(text) > R7F_MAX_STRING_SIZE)
                abort();
            free(text);
        }
        else
            r7f_fread_float(fp);
    }
    al_fclose(fp);
    return 0;
}
