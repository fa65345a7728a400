/* dictionary: the word list with a commonness number per word, its first-letter
   index, case-insensitive lookups and the censor marks. The whole file is read into
   one buffer and every entry's word points into it. */
#ifndef QB_DICTIONARY_H
#define QB_DICTIONARY_H

#include <allegro5/allegro.h>
#include <cstdint>

#define QB_DICTIONARY_LETTERS 26

typedef struct QB_DICTIONARY_ENTRY
{
    char *word;
    int32_t number;
    uint8_t censored;
} QB_DICTIONARY_ENTRY;

typedef struct QB_DICTIONARY
{
    char *text;
    int32_t parse_position;
    QB_DICTIONARY_ENTRY *entry;
    int32_t count;
    int32_t first[QB_DICTIONARY_LETTERS];   /* count when the letter has no bucket */
    int32_t end[QB_DICTIONARY_LETTERS];     /* one past the bucket's last entry */
    uint8_t sorted[QB_DICTIONARY_LETTERS];  /* the bucket is in ascending order: lookups search it by halves */
} QB_DICTIONARY;

QB_DICTIONARY *qb_load_dictionary(const char *path);
/* reads the dictionary from the file's current position to its end */
QB_DICTIONARY *qb_load_dictionary_f(ALLEGRO_FILE *file);
void qb_destroy_dictionary(QB_DICTIONARY *dictionary);

/* index of the entry equal to the word (first letter A..Z, the rest in any case), or -1 */
int qb_word_in_dictionary(const QB_DICTIONARY *dictionary, const char *word);

/* the word of an entry, or none when the index lies outside the dictionary */
const char *qb_get_dictionary_word(const QB_DICTIONARY *dictionary, int64_t index);

void qb_apply_censorship_to_dictionary(QB_DICTIONARY *dictionary, const QB_DICTIONARY *censor_list);
void qb_sort_dictionary(QB_DICTIONARY *dictionary);
void qb_trim_dictionary(QB_DICTIONARY *dictionary);
bool qb_save_dictionary(const QB_DICTIONARY *dictionary, const char *path);

#endif
