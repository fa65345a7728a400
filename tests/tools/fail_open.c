/* Preloaded into the real program by tests: opening a file named in QB_FAIL_OPEN
   ("PATH=ERRNO" entries separated by "|") fails with that errno, as a file the user
   may not read or a failing disk would, also for root, whom file modes do not stop.
   Every other open goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The errno the open of this path must fail with; 0 for a path not listed. */
static int failing_errno(const char *path)
{
    /* The variable is read anew at each call, so a change made with setenv while the program runs
       applies from the next open on. When it is unset, the loop is skipped and no open fails. */
    const char *list = getenv("QB_FAIL_OPEN");
    size_t length = path ? strlen(path) : 0;
    for(const char *entry = list; entry && *entry;)
    {
        /* The first "=" ends the path, so a listed path cannot itself contain one. */
        const char *equals = strchr(entry, '=');
        if(!equals)
            return 0;
        /* Comparing lengths first keeps a prefix from matching: with "/a/b=13" the entry's path is
           4 long, so opening "/a/bc" (5) goes through. atoi stops at the "|", so "/a/b=13|/c=5"
           gives 13 for "/a/b". The number must be decimal; a name such as EACCES gives 0, which
           counts as not listed. */
        if((size_t)(equals - entry) == length && strncmp(entry, path, length) == 0)
            return atoi(equals + 1);
        /* The search starts at the "=", past the path just compared. Without a further "|" the
           entry becomes NULL and the loop ends. */
        entry = strchr(equals, '|');
        entry = entry ? entry + 1 : NULL;
    }
    return 0;
}

static void *next(const char *name)
{
    /* RTLD_NEXT starts the lookup after this library. A default lookup could find the wrapper
       itself and recurse without end. */
    return dlsym(RTLD_NEXT, name);
}

/* The mode argument is there only when the flags create a file. */
#define QB_MODE(flags, mode)                                                                                       \
    do                                                                                                             \
    {                                                                                                              \
        if((flags) & (O_CREAT | O_TMPFILE))                                                                        \
        {                                                                                                          \
            va_list arguments;                                                                                     \
            va_start(arguments, flags);                                                                            \
            mode = va_arg(arguments, int);                                                                         \
            va_end(arguments);                                                                                     \
        }                                                                                                          \
    } while(0)

/* A macro rather than a function, because it has to return from the wrapper that uses it. errno is
   set only on a match, so other calls leave it to the real function. */
#define QB_FAIL(path, failure)                                                                                     \
    do                                                                                                             \
    {                                                                                                              \
        int error = failing_errno(path);                                                                           \
        if(error)                                                                                                  \
        {                                                                                                          \
            errno = error;                                                                                         \
            return failure;                                                                                        \
        }                                                                                                          \
    } while(0)

int open(const char *path, int flags, ...)
{
    int mode = 0;
    QB_MODE(flags, mode);
    QB_FAIL(path, -1);
    /* The mode is passed on even when it was not given; it is then 0, and the real function
       ignores it. */
    return ((int (*)(const char *, int, ...))next("open"))(path, flags, mode);
}

/* Programs built with 64-bit file offsets can call this symbol instead of open, so it needs its
   own wrapper. */
int open64(const char *path, int flags, ...)
{
    int mode = 0;
    QB_MODE(flags, mode);
    QB_FAIL(path, -1);
    return ((int (*)(const char *, int, ...))next("open64"))(path, flags, mode);
}

/* Only the path string is compared, not dir: a relative path must be listed exactly as the caller
   spells it. */
int openat(int dir, const char *path, int flags, ...)
{
    int mode = 0;
    QB_MODE(flags, mode);
    QB_FAIL(path, -1);
    return ((int (*)(int, const char *, int, ...))next("openat"))(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    int mode = 0;
    QB_MODE(flags, mode);
    QB_FAIL(path, -1);
    return ((int (*)(int, const char *, int, ...))next("openat64"))(dir, path, flags, mode);
}

/* glibc's fortified headers can turn an open without a mode into this call, which is why there is
   no mode to fetch. */
int __open_2(const char *path, int flags)
{
    QB_FAIL(path, -1);
    return ((int (*)(const char *, int))next("__open_2"))(path, flags);
}

int __open64_2(const char *path, int flags)
{
    QB_FAIL(path, -1);
    return ((int (*)(const char *, int))next("__open64_2"))(path, flags);
}

/* glibc's fopen opens the file internally without going through the open wrapper above, so it is
   caught here, with NULL as the failure result. */
FILE *fopen(const char *path, const char *mode)
{
    QB_FAIL(path, NULL);
    return ((FILE * (*)(const char *, const char *)) next("fopen"))(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    QB_FAIL(path, NULL);
    return ((FILE * (*)(const char *, const char *)) next("fopen64"))(path, mode);
}
