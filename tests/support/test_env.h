// Helpers shared by the tests: paths of the build and source trees and the scratch
// directory the launcher made for this test run.
#ifndef QB_TEST_ENV_H
#define QB_TEST_ENV_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

inline std::string qb_test_env(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && value[0] ? value : fallback;
}

inline std::string qb_build_dir()
{
    return qb_test_env("QB_BUILD_DIR", ".");
}

inline std::string qb_source_dir()
{
    return qb_test_env("QB_SOURCE_DIR", "..");
}

inline std::string qb_scratch_dir()
{
    return qb_test_env("QB_TEST_SCRATCH", "/tmp");
}

inline std::string qb_read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void qb_write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

#endif
