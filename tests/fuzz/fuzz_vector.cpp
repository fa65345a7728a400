// Feeds arbitrary bytes to the vector object and vector font readers (the first byte
// chooses which). Whatever they accept must stay inside the capacities and hold only
// finite numbers.
#include "r7f/vector.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_memfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Reads the input as a font or as a single object and checks the accepted result before destroying
// it. A font check passes the object of each character it holds to the object check, so both kinds
// meet the same limits.
static void check_object(const R7F_VECTOR_OBJECT *object)
{
    // The entry point tests its object before calling, so null can come only from a font character
    // without an object, and that counts as a failure.
    if(!object || object->segments < 0 || object->segments > R7F_VECTOR_MAX_SEGMENTS)
        abort();
    for(int i = 0; i < object->segments; i++)
    {
        const R7F_VECTOR_SEGMENT *s = object->segment[i];
        for(float value : {s->x1, s->y1, s->z1, s->x2, s->y2, s->z2, s->thickness})
            if(!std::isfinite(value))
                abort();
    }
}

static void check_font(const R7F_VECTOR_FONT *font)
{
    // NaN compares false with 0, so the sign test alone would let it through.
    if(!std::isfinite(font->height) || font->height < 0)
        abort();
    // Slots of the character table may be null and are skipped.
    for(const R7F_VECTOR_CHARACTER *character : font->character)
        if(character)
        {
            check_object(character->object);
            if(!std::isfinite(character->width))
                abort();
        }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = al_install_system(ALLEGRO_VERSION_INT, nullptr);
    if(!ready || size < 2)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ALLEGRO_FILE *fp = al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size()), "rb");
    if(!fp)
        return 0;
    // The lowest bit decides: odd first bytes read a font, even ones an object.
    if(data[0] & 1)
    {
        R7F_VECTOR_FONT *font = r7f_load_vector_font_f(fp);
        if(font)
            check_font(font);
        r7f_destroy_vector_font(font);
    }
    else
    {
        R7F_VECTOR_OBJECT *object = r7f_load_vector_object_f(fp);
        if(object)
            check_object(object);
        r7f_destroy_vector_object(object);
    }
    al_fclose(fp);
    return 0;
}
