// A dictionary made from fixture text written to the scratch directory.
#ifndef QB_TEST_DICTIONARY_H
#define QB_TEST_DICTIONARY_H

#include "modules/dictionary.h"
#include "support/test_env.h"

#include <string>

inline QB_DICTIONARY *qb_load_test_dictionary(const std::string &file_name, const std::string &words)
{
    std::string path = qb_scratch_dir() + "/" + file_name;
    qb_write_file(path, words);
    return qb_load_dictionary(path.c_str());
}

#endif
