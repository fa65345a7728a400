// Scratch folders of the benchmarks: each is made fresh under $TMPDIR (or /tmp) and
// removed with everything in it when the benchmark is done, so no run leaves one
// behind; only a folder made here is ever removed.
#ifndef QB_BENCH_SCRATCH_H
#define QB_BENCH_SCRATCH_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

static const char *const bench_home_variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
static constexpr int bench_home_variable_count = 4;

/* A folder made by bench_scratch_folder_create; empty when none was made. */
struct BENCH_SCRATCH_FOLDER
{
    std::string path;
    bool home = false; /* HOME and the XDG folders point into it */
    std::string previous[bench_home_variable_count]; /* bench_home_variables as they were */
    bool had_previous[bench_home_variable_count] = {};
};

/* Makes a new folder named <prefix>.XXXXXX under $TMPDIR or /tmp; false when it
   cannot be made. */
inline bool bench_scratch_folder_create(BENCH_SCRATCH_FOLDER *folder, const char *prefix)
{
    const char *tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    folder->path.clear();
    if(!mkdtemp(&name[0]))
        return false;
    folder->path = name;
    return true;
}

/* Removes the folder and what the run put in it (links inside are removed, never
   followed) and puts HOME back when it pointed there. Nothing happens when no
   folder was made. */
inline void bench_scratch_folder_destroy(BENCH_SCRATCH_FOLDER *folder)
{
    if(folder->path.empty())
        return;
    for(int i = 0; folder->home && i < bench_home_variable_count; i++)
    {
        if(folder->had_previous[i])
            setenv(bench_home_variables[i], folder->previous[i].c_str(), 1);
        else
            unsetenv(bench_home_variables[i]);
    }
    folder->home = false;
    std::error_code error;
    std::filesystem::remove_all(folder->path, error);
    if(error)
        fprintf(stderr, "could not remove %s: %s\n", folder->path.c_str(), error.message().c_str());
    folder->path.clear();
}

/* Points HOME and the XDG folders the program reads and writes (the cache too) into the folder, as
   a new user's home, until the folder is removed. */
inline void bench_scratch_folder_use_as_home(BENCH_SCRATCH_FOLDER *folder)
{
    for(int i = 0; !folder->home && i < bench_home_variable_count; i++)
    {
        const char *value = getenv(bench_home_variables[i]);
        folder->had_previous[i] = value != nullptr;
        folder->previous[i] = value ? value : "";
    }
    folder->home = true;
    setenv("HOME", folder->path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder->path + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder->path + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder->path + "/.cache").c_str(), 1);
}

#endif
