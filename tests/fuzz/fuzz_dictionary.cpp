// Loads any bytes as a word list and runs every lookup, censor and edit path on it.
#include "modules/dictionary.h"

#include <allegro5/allegro_memfile.h>
#include <cstdint>
#include <cstring>
#include <vector>

// Parses the input into a word list, closes the file, then looks words up in the list, censors it,
// sorts it and trims it. The lookups come first and so see the list as it was loaded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if(bytes.empty())
        return 0;
    ALLEGRO_FILE *file = al_open_memfile(bytes.data(), bytes.size(), "rb");
    if(!file)
        return 0;
    QB_DICTIONARY *dictionary = qb_load_dictionary_f(file);
    al_fclose(file);
    if(!dictionary)
        return 0;
    // Looking up at most 64 words bounds the time a long list takes.
    for(int i = 0; i < dictionary->count && i < 64; i++)
        qb_word_in_dictionary(dictionary, dictionary->entry[i].word);
    qb_word_in_dictionary(dictionary, "QUORBLEX");
    qb_word_in_dictionary(dictionary, "");
    qb_apply_censorship_to_dictionary(dictionary, dictionary);
    // count is one past the last index, so this asks for an entry beyond the list.
    qb_get_dictionary_word(dictionary, dictionary->count);
    qb_sort_dictionary(dictionary);
    qb_trim_dictionary(dictionary);
    qb_destroy_dictionary(dictionary);
    return 0;
}
