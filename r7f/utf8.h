/* utf8: the one way to step over UTF-8 text that came from outside (service replies,
   player and level names, data files). Every step takes at least one byte: a byte
   that starts no well-formed character (a stray or cut sequence, an overlong form, a
   surrogate, a code point above U+10FFFF) is refused as a step of its own, so every
   walk ends, and walks that count and walks that draw the same text agree. Allegro's
   own walks stop for good on some of those sequences; text that reaches them goes
   through r7f_utf8_valid first. */
#ifndef R7F_UTF8_H
#define R7F_UTF8_H

#include <cstddef>
#include <cstdint>

#define R7F_UTF8_END     (-1) /* no byte left: the position stays */
#define R7F_UTF8_REFUSED (-2) /* one byte that starts no well-formed character */

/* the character at *position of the text's size bytes, moving *position past it (one byte when refused) */
int32_t r7f_utf8_next(const char *text, size_t size, size_t *position);
/* the number of steps in the text */
size_t r7f_utf8_count(const char *text, size_t size);
/* the byte offset at which step index begins; size when the text has no such step */
size_t r7f_utf8_offset(const char *text, size_t size, size_t index);
/* the byte offset at which the text's last step begins; 0 for empty text */
size_t r7f_utf8_last(const char *text, size_t size);
/* the longest prefix of at most limit bytes that ends between two steps */
size_t r7f_utf8_prefix(const char *text, size_t size, size_t limit);
/* true when every step of the text is a character (well-formed UTF-8 throughout) */
bool r7f_utf8_valid(const char *text, size_t size);

#endif
