/* utf8: steps over UTF-8 text, refusing what is not well-formed one byte at a time. */
#include "r7f/utf8.h"

/* Bytes of the sequence that the lead byte opens; 0 for a byte that opens none.
   Leads above F4 would encode code points above U+10FFFF. */
static int _r7f_utf8_length(unsigned char lead)
{
    if(lead < 0x80)
        return 1;
    if(lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if(lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if(lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

/* The range the second byte must lie in: it rules out overlong forms, surrogates
   and everything past U+10FFFF. */
static bool _r7f_utf8_second_ok(unsigned char lead, unsigned char second)
{
    unsigned char low = 0x80, high = 0xBF;
    if(lead == 0xE0)
        low = 0xA0;
    else if(lead == 0xED)
        high = 0x9F;
    else if(lead == 0xF0)
        low = 0x90;
    else if(lead == 0xF4)
        high = 0x8F;
    return second >= low && second <= high;
}

static bool _r7f_utf8_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

int32_t r7f_utf8_next(const char *text, size_t size, size_t *position)
{
    if(!text || !position || *position >= size)
        return R7F_UTF8_END;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text) + *position;
    size_t left = size - *position;
    int n = _r7f_utf8_length(bytes[0]);
    bool whole = n > 0 && left >= static_cast<size_t>(n) && (n == 1 || _r7f_utf8_second_ok(bytes[0], bytes[1]));
    for(int k = 2; whole && k < n; k++)
        whole = _r7f_utf8_continuation(bytes[k]);
    if(!whole)
    {
        (*position)++;
        return R7F_UTF8_REFUSED;
    }
    static const unsigned char lead_bits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    int32_t c = bytes[0] & lead_bits[n];
    for(int k = 1; k < n; k++)
        c = (c << 6) | (bytes[k] & 0x3F);
    *position += static_cast<size_t>(n);
    return c;
}

size_t r7f_utf8_count(const char *text, size_t size)
{
    size_t position = 0, count = 0;
    while(r7f_utf8_next(text, size, &position) != R7F_UTF8_END)
        count++;
    return count;
}

size_t r7f_utf8_offset(const char *text, size_t size, size_t index)
{
    size_t position = 0;
    for(size_t i = 0; i < index; i++)
        if(r7f_utf8_next(text, size, &position) == R7F_UTF8_END)
            return size;
    return position;
}

size_t r7f_utf8_last(const char *text, size_t size)
{
    size_t position = 0, last = 0;
    for(size_t start = 0; r7f_utf8_next(text, size, &position) != R7F_UTF8_END; start = position)
        last = start;
    return last;
}

size_t r7f_utf8_prefix(const char *text, size_t size, size_t limit)
{
    if(size <= limit)
        return size;
    size_t position = 0, end = 0;
    while(r7f_utf8_next(text, size, &position) != R7F_UTF8_END && position <= limit)
        end = position;
    return end;
}

bool r7f_utf8_valid(const char *text, size_t size)
{
    if(!text)
        return false;
    size_t position = 0;
    for(int32_t c; (c = r7f_utf8_next(text, size, &position)) != R7F_UTF8_END;)
        if(c == R7F_UTF8_REFUSED)
            return false;
    return true;
}
