/* dictionary: loading, lookups, censor marks, sorting, trimming and saving of word
   lists of lines "WORD number". */
#include "modules/dictionary.h"
#include "r7f/file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#define QB_DICTIONARY_ALLOC(size) al_calloc_with_context(1, (size), __LINE__, "modules/dictionary", __func__)
#define QB_DICTIONARY_FREE(p) al_free_with_context((p), __LINE__, "modules/dictionary", __func__)

/* Queries up to this length (with the terminator) are searched by halves; longer
   ones, far beyond any word a board can spell, take the walk. */
static constexpr size_t QB_DICTIONARY_SEARCH_LENGTH = 64;

static char _qb_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/* ASCII-only case-insensitive comparison, independent of the locale */
static int _qb_compare_ignoring_case(const char *a, const char *b)
{
    while(*a && _qb_upper(*a) == _qb_upper(*b))
    {
        a++;
        b++;
    }
    return static_cast<unsigned char>(_qb_upper(*a)) - static_cast<unsigned char>(_qb_upper(*b));
}

/* reads a number as atoi does (spaces, sign, digits), saturating instead of overflowing */
static int32_t _qb_parse_number(const char *text, const char *end)
{
    while(text < end && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\v' || *text == '\f'))
        text++;
    bool negative = false;
    if(text < end && (*text == '-' || *text == '+'))
    {
        negative = *text == '-';
        text++;
    }
    int64_t value = 0;
    for(; text < end && *text >= '0' && *text <= '9'; text++)
    {
        value = value * 10 + (*text - '0');
        if(value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    value = negative ? -value : value;
    if(value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

/* One line: the word ends at a space, carriage return or line feed and is
   upper-cased and terminated in place; the number is the rest of the line. */
static void _qb_parse_entry(QB_DICTIONARY *dictionary, QB_DICTIONARY_ENTRY *entry, const char *text_end)
{
    char *line = dictionary->text + dictionary->parse_position;
    char *line_end = static_cast<char *>(memchr(line, '\n', text_end - line));
    char *cursor = line;
    while(cursor < line_end && *cursor != ' ' && *cursor != '\r')
    {
        *cursor = _qb_upper(*cursor);
        cursor++;
    }
    char *number = cursor < line_end ? cursor + 1 : line_end;
    *cursor = '\0';
    entry->word = line;
    entry->number = _qb_parse_number(number, line_end);
    entry->censored = 0;
    dictionary->parse_position = static_cast<int32_t>(line_end + 1 - dictionary->text);
}

/* Records the first entry of each letter in A..Z order; a letter without words
   stops the walk, leaving it and every later letter without a bucket. Each bucket
   ends at the first entry of another letter; one in ascending order is marked
   sorted, so lookups can search it by halves and still find what the walk from
   its start finds. */
static void _qb_build_first_letter_index(QB_DICTIONARY *dictionary)
{
    for(int i = 0; i < QB_DICTIONARY_LETTERS; i++)
    {
        dictionary->first[i] = dictionary->end[i] = dictionary->count;
        dictionary->sorted[i] = 0;
    }
    int letter = 0;
    for(int i = 0; i < dictionary->count && letter < QB_DICTIONARY_LETTERS; i++)
    {
        if(dictionary->entry[i].word[0] == 'A' + letter)
        {
            dictionary->first[letter] = i;
            letter++;
        }
    }
    for(int l = 0; l < letter; l++)
    {
        const QB_DICTIONARY_ENTRY *entry = dictionary->entry;
        int i = dictionary->first[l];
        bool sorted = true;
        while(i + 1 < dictionary->count && entry[i + 1].word[0] == 'A' + l)
        {
            sorted = sorted && strcmp(entry[i].word, entry[i + 1].word) <= 0;
            i++;
        }
        dictionary->end[l] = i + 1;
        dictionary->sorted[l] = sorted;
    }
}

/* Sorting or trimming moves entries under the index: lookups walk again. */
static void _qb_forget_sorted_buckets(QB_DICTIONARY *dictionary)
{
    memset(dictionary->sorted, 0, sizeof(dictionary->sorted));
}

static bool _qb_parse_dictionary(QB_DICTIONARY *dictionary, int32_t size)
{
    int32_t count = 0;
    for(const char *p = dictionary->text; (p = static_cast<const char *>(memchr(p, '\n', dictionary->text + size - p))); p++)
        count++;
    if(count == 0)
        return false;
    dictionary->entry = static_cast<QB_DICTIONARY_ENTRY *>(QB_DICTIONARY_ALLOC(sizeof(QB_DICTIONARY_ENTRY) * count));
    if(!dictionary->entry)
        return false;
    dictionary->count = count;
    dictionary->parse_position = 0;
    for(int32_t i = 0; i < count; i++)
        _qb_parse_entry(dictionary, &dictionary->entry[i], dictionary->text + size);
    _qb_build_first_letter_index(dictionary);
    return true;
}

QB_DICTIONARY *qb_load_dictionary_f(ALLEGRO_FILE *file)
{
    if(!file)
        return nullptr;
    QB_DICTIONARY *dictionary = static_cast<QB_DICTIONARY *>(QB_DICTIONARY_ALLOC(sizeof(QB_DICTIONARY)));
    if(!dictionary)
        return nullptr;
    int64_t size = al_fsize(file) - al_ftell(file);
    /* one spare byte terminates a last word that runs to the end of the text */
    if(size > 0 && size < INT32_MAX)
        dictionary->text = static_cast<char *>(QB_DICTIONARY_ALLOC(size + 1));
    if(!dictionary->text || al_fread(file, dictionary->text, size) != static_cast<size_t>(size)
       || !_qb_parse_dictionary(dictionary, static_cast<int32_t>(size)))
    {
        qb_destroy_dictionary(dictionary);
        return nullptr;
    }
    return dictionary;
}

QB_DICTIONARY *qb_load_dictionary(const char *path)
{
    ALLEGRO_FILE *file = r7f_fopen(path, "rb");
    if(!file)
        return nullptr;
    QB_DICTIONARY *dictionary = qb_load_dictionary_f(file);
    al_fclose(file);
    return dictionary;
}

void qb_destroy_dictionary(QB_DICTIONARY *dictionary)
{
    if(!dictionary)
        return;
    QB_DICTIONARY_FREE(dictionary->text);
    QB_DICTIONARY_FREE(dictionary->entry);
    QB_DICTIONARY_FREE(dictionary);
}

/* The first entry of a sorted bucket equal to the upper-cased word, found by
   halves (entries are upper case, so bytes compare as the walk's comparison does). */
static int _qb_search_bucket(const QB_DICTIONARY *dictionary, int low, int high, const char *upper)
{
    int end = high;
    while(low < high)
    {
        int middle = low + (high - low) / 2;
        if(strcmp(dictionary->entry[middle].word, upper) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low < end && strcmp(dictionary->entry[low].word, upper) == 0 ? low : -1;
}

int qb_word_in_dictionary(const QB_DICTIONARY *dictionary, const char *word)
{
    if(!dictionary || !word || word[0] < 'A' || word[0] > 'Z')
        return -1;
    int letter = word[0] - 'A';
    char upper[QB_DICTIONARY_SEARCH_LENGTH];
    size_t length = strnlen(word, sizeof(upper));
    if(dictionary->sorted[letter] && length < sizeof(upper))
    {
        for(size_t i = 0; i <= length; i++)
            upper[i] = _qb_upper(word[i]);
        return _qb_search_bucket(dictionary, dictionary->first[letter], dictionary->end[letter], upper);
    }
    for(int i = dictionary->first[letter]; i >= 0 && i < dictionary->count; i++)
    {
        const char *entry = dictionary->entry[i].word;
        if(_qb_compare_ignoring_case(entry, word) == 0)
            return i;
        if(entry[0] != word[0])
            return -1;
    }
    return -1;
}

const char *qb_get_dictionary_word(const QB_DICTIONARY *dictionary, int64_t index)
{
    if(!dictionary || index < 0 || index >= dictionary->count)
        return nullptr;
    return dictionary->entry[index].word;
}

void qb_apply_censorship_to_dictionary(QB_DICTIONARY *dictionary, const QB_DICTIONARY *censor_list)
{
    if(!dictionary || !censor_list)
        return;
    for(int i = 0; i < censor_list->count; i++)
    {
        int index = qb_word_in_dictionary(dictionary, censor_list->entry[i].word);
        if(index >= 0)
            dictionary->entry[index].censored = 1;
    }
}

static int word_compare(const void *a, const void *b)
{
    return strcmp(static_cast<const QB_DICTIONARY_ENTRY *>(a)->word, static_cast<const QB_DICTIONARY_ENTRY *>(b)->word);
}

void qb_sort_dictionary(QB_DICTIONARY *dictionary)
{
    if(dictionary && dictionary->count > 1)
        qsort(dictionary->entry, dictionary->count, sizeof(QB_DICTIONARY_ENTRY), word_compare);
    if(dictionary)
        _qb_forget_sorted_buckets(dictionary);
}

/* Removes one of each pair of equal neighbours: the first when its number is
   negative, otherwise the second. The pass moves on one place after each pair. */
void qb_trim_dictionary(QB_DICTIONARY *dictionary)
{
    if(!dictionary)
        return;
    _qb_forget_sorted_buckets(dictionary);
    for(int j = 0; j < dictionary->count - 1; j++)
    {
        QB_DICTIONARY_ENTRY *entry = dictionary->entry;
        if(strcmp(entry[j].word, entry[j + 1].word) != 0)
            continue;
        int removed = entry[j].number < 0 ? j : j + 1;
        memmove(&entry[removed], &entry[removed + 1], sizeof(QB_DICTIONARY_ENTRY) * (dictionary->count - removed - 1));
        dictionary->count--;
    }
}

bool qb_save_dictionary(const QB_DICTIONARY *dictionary, const char *path)
{
    ALLEGRO_FILE *file = dictionary ? r7f_fopen(path, "wb") : nullptr;
    if(!file)
        return false;
    bool ok = true;
    for(int i = 0; i < dictionary->count && ok; i++)
        ok = al_fprintf(file, "%s %d\n", dictionary->entry[i].word, dictionary->entry[i].number) >= 0;
    ok = al_fclose(file) && ok;
    return ok;
}
