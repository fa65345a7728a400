// Looks for a kerning table in the table directory of arbitrary bytes, as a glyph
// sheet does with its TrueType source: no table count may make it read past them.
#include "r7f/font_internal.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    /* a copy of exactly the bytes, so a read past them is caught */
    std::vector<uint8_t> bytes(data, data + size);
    _r7f_truetype_kerns(bytes.data(), static_cast<int64_t>(bytes.size()));
    return 0;
}
