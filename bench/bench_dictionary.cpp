// Dictionary speed: loading the shipped word list (or a generated list of the same
// kind when it is missing) and lookups of words that are and are not in it.
#include "modules/dictionary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// 120000 distinct words of 3 to 12 letters, sorted, with commonness numbers.
std::string generate_word_list()
{
    fs::path path = fs::temp_directory_path() / "bench_dictionary_words.txt";
    // The fixed seed yields the same words and numbers in every run, so timings from separate runs
    // compare like with like.
    std::mt19937 random(12345);
    std::vector<std::string> words;
    for(int i = 0; i < 120000; i++)
    {
        // The remainder is 0 to 9, so lengths run from 3 to 12.
        std::string word(3 + random() % 10, 'a');
        for(char &c : word)
            c = static_cast<char>('a' + random() % 26);
        words.push_back(word);
    }
    for(char c = 'a'; c <= 'z'; c++)
        words.push_back(std::string(3, c));
    // std::unique only drops equal neighbours, so the sort has to come first. The list can end up
    // shorter than the 120026 words pushed.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::ofstream out(path, std::ios::binary);
    // The cast precedes the subtraction because the generator's result is unsigned: a remainder of
    // 100 gives -400 instead of wrapping round. The numbers run from -500 to 1499.
    for(const std::string &word : words)
        out << word << ' ' << static_cast<int>(random() % 2000) - 500 << '\n';
    return path.string();
}

// The search, and the generation if it comes to that, happens on the first call only; later calls
// return the same string, so loading and lookups use one file.
const std::string &word_list_path()
{
    static std::string path = []()
    {
        const char *build = getenv("QB_BUILD_DIR");
        for(std::string candidate : {std::string("data/misc/dictionary.txt"),
                                     std::string(build ? build : ".") + "/data/misc/dictionary.txt"})
        {
            if(fs::exists(candidate))
                return candidate;
        }
        return generate_word_list();
    }();
    return path;
}

void BM_LoadDictionary(benchmark::State &state)
{
    const std::string &path = word_list_path();
    // Destroying the dictionary is inside the loop, so the reported time covers a load and its
    // release.
    for(auto _ : state)
    {
        QB_DICTIONARY *dictionary = qb_load_dictionary(path.c_str());
        if(!dictionary)
        {
            state.SkipWithError("word list did not load");
            return;
        }
        benchmark::DoNotOptimize(dictionary->count);
        qb_destroy_dictionary(dictionary);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

// Queries in the mixed case the game passes: upper-case first letter, any case after.
std::vector<std::string> queries(const QB_DICTIONARY *dictionary, bool present)
{
    std::vector<std::string> list;
    std::mt19937 random(99);
    for(int i = 0; i < 1024; i++)
    {
        std::string word = dictionary->entry[random() % dictionary->count].word;
        // A skipped draw is not replaced, so the list can hold fewer than 1024 queries.
        if(word.empty() || word[0] < 'A' || word[0] > 'Z')
            continue;
        // Lowers the odd positions only: "HELLO" becomes "HeLlO".
        for(size_t j = 1; j < word.size(); j += 2)
            word[j] = static_cast<char>(tolower(static_cast<unsigned char>(word[j])));
        // The suffix follows a whole entry, so an absent query still begins like a real word.
        if(!present)
            word += "QX";
        list.push_back(word);
    }
    return list;
}

void lookups(benchmark::State &state, bool present)
{
    QB_DICTIONARY *dictionary = qb_load_dictionary(word_list_path().c_str());
    if(!dictionary)
    {
        state.SkipWithError("word list did not load");
        return;
    }
    // Loading and query building stay ahead of the timed loop, which then measures one lookup per
    // iteration.
    std::vector<std::string> list = queries(dictionary, present);
    size_t i = 0;
    for(auto _ : state)
    {
        benchmark::DoNotOptimize(qb_word_in_dictionary(dictionary, list[i].c_str()));
        i = (i + 1) % list.size();
    }
    qb_destroy_dictionary(dictionary);
}

void BM_LookupPresent(benchmark::State &state)
{
    lookups(state, true);
}
BENCHMARK(BM_LookupPresent);

void BM_LookupAbsent(benchmark::State &state)
{
    lookups(state, false);
}
BENCHMARK(BM_LookupAbsent);

}
