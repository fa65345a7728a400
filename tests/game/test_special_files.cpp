// Every entry point that opens a file by name, handed a named pipe, a directory or a
// device in place of a data file, refuses it at once; a plain open of a pipe would
// wait for the other end for ever. Each entry point runs in a child process with a
// deadline, so an opener that blocks fails its row instead of holding up the test.
// The tables name every function in the code base that calls a raw opener
// (tests/structure/test_file_openers.py checks that), so a reader or writer added
// without the check must be added here, and then fails here.
#include "game/instance.h"
#include "game/startup.h"
#include "modules/dictionary.h"
#include "modules/nine_patch.h"
#include "modules/profile.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/collision.h"
#include "r7f/collision_tilemap.h"
#include "r7f/config.h"
#include "r7f/core_internal.h"
#include "r7f/file.h"
#include "r7f/file_internal.h"
#include "r7f/font.h"
#include "r7f/platform.h"
#include "r7f/platform_internal.h"
#include "r7f/sound_internal.h"
#include "r7f/tilemap.h"
#include "r7f/vector.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon() &&
                           al_init_font_addon() && al_init_ttf_addon() && al_init_acodec_addon();

struct Opener
{
    const char *name;                /* the function that opens the file */
    bool (*opens)(const char *path); /* true when it opened (read or wrote) the file */
};

template <typename T, typename D> bool made(T *object, D destroy)
{
    destroy(object);
    return object != nullptr;
}

const Opener readers[] = {
    {"r7f_fopen",
     [](const char *path) {
         ALLEGRO_FILE *file = r7f_fopen(path, "rb");
         return file && al_fclose(file);
     }},
    {"r7f_open_regular_fd",
     [](const char *path) {
         int fd = r7f_open_regular_fd(path, "r");
         return fd >= 0 && close(fd) == 0;
     }},
    {"r7f_open_file",
     [](const char *path) {
         ALLEGRO_PATH *folder = al_create_path(path);
         std::string name = al_get_path_filename(folder);
         al_set_path_filename(folder, nullptr);
         ALLEGRO_FILE *file = r7f_open_file(folder, name.c_str(), "rb");
         al_destroy_path(folder);
         return file && al_fclose(file);
     }},
    {"r7f_read_config_file", [](const char *path) { return made(r7f_load_config_file(path), al_destroy_config); }},
    {"r7f_checksum_file", [](const char *path) { return r7f_checksum_file(path) != 0u; }},
    {"r7f_copy_file", [](const char *path) { return r7f_copy_file(path, (qb_scratch_dir() + "/copy").c_str()); }},
    {"r7f_load_image", [](const char *path) { return made(r7f_load_image(path), al_destroy_bitmap); }},
    {"r7f_load_bitmap",
     [](const char *path) { return made(r7f_load_bitmap(path, ALLEGRO_MEMORY_BITMAP, false), r7f_destroy_bitmap); }},
    {"r7f_load_animation",
     [](const char *path) {
         return made(r7f_load_animation(path, ALLEGRO_MEMORY_BITMAP, false), r7f_destroy_animation);
     }},
    {"r7f_load_font",
     [](const char *path) {
         R7F_FONT *font = r7f_load_font(path, 0, 12, 0, false);
         bool loaded = font && font->data;
         r7f_destroy_font(font);
         return loaded;
     }},
    {"generate_font",
     [](const char *path) {
         return made(generate_font(path, 12, 1.0f, 0.0f, al_map_rgb(0, 0, 0)),
                     [](R7F_SHEET_FONT *font) { r7f_destroy_font_data(font, R7F_FONT_ENGINE_R7F); });
     }},
    {"r7f_load_collision_object",
     [](const char *path) { return made(r7f_load_collision_object(path, 1, 1), r7f_destroy_collision_object); }},
    {"r7f_load_collision_tilemap",
     [](const char *path) { return made(r7f_load_collision_tilemap(path), r7f_destroy_collision_tilemap); }},
    {"r7f_load_tileset", [](const char *path) { return made(r7f_load_tileset(path), r7f_destroy_tileset); }},
    {"r7f_load_tilemap", [](const char *path) { return made(r7f_load_tilemap(path), r7f_destroy_tilemap); }},
    {"r7f_load_vector_object",
     [](const char *path) { return made(r7f_load_vector_object(path), r7f_destroy_vector_object); }},
    {"r7f_load_vector_font", [](const char *path) { return made(r7f_load_vector_font(path), r7f_destroy_vector_font); }},
    {"_r7f_open_audio_stream",
     [](const char *path) { return made(_r7f_open_audio_stream(path), al_destroy_audio_stream); }},
    {"qb_load_sample",
     [](const char *path) {
         QB_INSTANCE *instance = qb_create_instance();
         bool loaded = instance && qb_load_sample(0, path, instance);
         if(loaded)
             al_destroy_sample(instance->sample[0]);
         qb_destroy_instance(instance);
         return loaded;
     }},
    {"qb_load_dictionary", [](const char *path) { return made(qb_load_dictionary(path), qb_destroy_dictionary); }},
    {"qb_load_profile", [](const char *path) { return made(qb_load_profile(path), qb_destroy_profile); }},
    {"load_nine_patch_bitmap",
     [](const char *path) { return made(load_nine_patch_bitmap(path), destroy_nine_patch_bitmap); }},
    {"np_load_nine_patch_bitmap",
     [](const char *path) {
         NINE_PATCH_BITMAP *slot = nullptr;
         bool loaded = np_load_nine_patch_bitmap(&slot, path) != nullptr;
         np_destroy_nine_patch_bitmap(&slot);
         return loaded;
     }},
    {"_r7f_load_icon_image", [](const char *path) { return made(_r7f_load_icon_image(path), al_destroy_bitmap); }},
};

/* Small records each writer saves whole to a regular file. */
R7F_COLLISION_TILEMAP *collision_tilemap()
{
    return r7f_create_collision_tilemap(2, 2, 4, 4);
}

QB_DICTIONARY *dictionary()
{
    std::string words = qb_scratch_dir() + "/words.txt";
    qb_write_file(words, "cat\ndog\n");
    return qb_load_dictionary(words.c_str());
}

ALLEGRO_BITMAP *image()
{
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    return al_create_bitmap(2, 2);
}

const Opener writers[] = {
    {"r7f_fopen",
     [](const char *path) {
         ALLEGRO_FILE *file = r7f_fopen(path, "wb");
         return file && al_fputc(file, 'x') == 'x' && al_fclose(file);
     }},
    {"r7f_copy_file",
     [](const char *path) {
         std::string source = qb_scratch_dir() + "/source";
         qb_write_file(source, "abc");
         return r7f_copy_file(source.c_str(), path);
     }},
    {"r7f_save_image",
     [](const char *path) {
         ALLEGRO_BITMAP *picture = image();
         bool saved = r7f_save_image(path, picture);
         al_destroy_bitmap(picture);
         return saved;
     }},
    {"r7f_save_collision_object",
     [](const char *path) {
         R7F_COLLISION_OBJECT *object = r7f_create_collision_object(0, 0, 4, 4, 1, 1, 0);
         bool saved = r7f_save_collision_object(object, path);
         r7f_destroy_collision_object(object);
         return saved;
     }},
    {"r7f_save_collision_tilemap",
     [](const char *path) {
         R7F_COLLISION_TILEMAP *map = collision_tilemap();
         bool saved = r7f_save_collision_tilemap(map, path);
         r7f_destroy_collision_tilemap(map);
         return saved;
     }},
    {"r7f_save_tileset",
     [](const char *path) {
         R7F_TILESET *tileset = r7f_create_tileset(4, 4);
         bool saved = r7f_save_tileset(tileset, path);
         r7f_destroy_tileset(tileset);
         return saved;
     }},
    {"r7f_save_tilemap",
     [](const char *path) {
         R7F_TILEMAP *map = r7f_create_tilemap(2, 2, 1);
         bool saved = r7f_save_tilemap(map, path);
         r7f_destroy_tilemap(map);
         return saved;
     }},
    {"r7f_save_vector_object",
     [](const char *path) {
         R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
         bool saved = r7f_save_vector_object(object, path);
         r7f_destroy_vector_object(object);
         return saved;
     }},
    {"r7f_save_vector_font",
     [](const char *path) {
         R7F_VECTOR_FONT *font = r7f_create_vector_font();
         bool saved = r7f_save_vector_font(font, path);
         r7f_destroy_vector_font(font);
         return saved;
     }},
    {"r7f_save_animation",
     [](const char *path) {
         R7F_ANIMATION *animation = r7f_create_animation();
         bool saved = r7f_save_animation(animation, path);
         r7f_destroy_animation(animation);
         return saved;
     }},
    {"qb_save_dictionary",
     [](const char *path) {
         QB_DICTIONARY *words = dictionary();
         bool saved = qb_save_dictionary(words, path);
         qb_destroy_dictionary(words);
         return saved;
     }},
    {"r7f_open_debug_log",
     [](const char *path) {
         bool opened = r7f_open_debug_log(path);
         r7f_close_debug_log();
         return opened;
     }},
    {"_r7f_open_lock_file",
     [](const char *path) {
         int fd = _r7f_open_lock_file(path);
         return fd >= 0 && close(fd) == 0;
     }},
};

enum Outcome
{
    OPENED,
    REFUSED,
    FAILED, /* ended by a signal: a crash */
    BLOCKED
};

const char *outcome_name[] = {"opened it", "refused it", "crashed", "blocked"};

struct Run
{
    const Opener *opener;
    std::string path;
    pid_t child;
    Outcome outcome;
};

/* Starts the opener in a child of its own. */
void start_child(Run &run)
{
    fflush(nullptr);
    run.child = fork();
    if(run.child == 0)
    {
        alarm(120); /* a child left behind ends itself */
        _exit(run.opener->opens(run.path.c_str()) ? 0 : 1);
    }
    run.outcome = run.child < 0 ? FAILED : BLOCKED;
}

/* Collects the children of a batch; those still running at the deadline are killed
   and counted as blocked. */
void collect_children(std::vector<Run>::iterator first, std::vector<Run>::iterator last)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(qb_test_seconds(20.0));
    size_t running = 0;
    for(auto run = first; run != last; ++run)
        running += run->child > 0;
    while(running > 0 && std::chrono::steady_clock::now() < deadline)
    {
        for(auto run = first; run != last; ++run)
        {
            int status = 0;
            if(run->child <= 0 || waitpid(run->child, &status, WNOHANG) != run->child)
                continue;
            run->outcome = !WIFEXITED(status) ? FAILED : WEXITSTATUS(status) == 0 ? OPENED : REFUSED;
            run->child = 0;
            running--;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for(auto run = first; run != last; ++run)
        if(run->child > 0)
        {
            kill(run->child, SIGKILL);
            waitpid(run->child, nullptr, 0);
        }
}

/* Runs every opener on every path, a batch of children at a time, so that openers
   that block cost one deadline per batch and not one each. */
std::vector<Run> run_in_children(const Opener *table, size_t count, const std::vector<std::string> &paths)
{
    std::vector<Run> runs;
    for(size_t i = 0; i < count; i++)
        for(const std::string &path : paths)
            runs.push_back({&table[i], path, 0, BLOCKED});
    const ptrdiff_t batch = 200;
    for(auto first = runs.begin(); first != runs.end();)
    {
        auto last = runs.end() - first > batch ? first + batch : runs.end();
        for(auto run = first; run != last; ++run)
            start_child(*run);
        collect_children(first, last);
        first = last;
    }
    return runs;
}

const char *const extensions[] = {".png", ".ttf", ".ini", ".ani", ".ogg", ".txt", ".dat"};

/* A named pipe, a directory and a link to a device under each data file name, all
   made before any opener runs: some writers also open a sibling of their file. The
   device is reached through a link only: a reader that sets a refused file aside
   (the profile does) or a writer must never rename or replace the device itself. */
std::vector<std::string> make_special_files()
{
    std::string dir = qb_scratch_dir() + "/special";
    std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    std::vector<std::string> paths;
    for(const char *extension : extensions)
    {
        std::string pipe = dir + "/pipe" + extension, folder = dir + "/folder" + extension;
        std::string device = dir + "/device" + extension;
        EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        EXPECT_EQ(symlink("/dev/zero", device.c_str()), 0);
        paths.insert(paths.end(), {pipe, folder, device});
    }
    return paths;
}

void expect_refused(const Opener *table, size_t count, const char *kind)
{
    for(const Run &run : run_in_children(table, count, make_special_files()))
        EXPECT_EQ(run.outcome, REFUSED) << kind << " " << run.opener->name << " " << outcome_name[run.outcome] << ": "
                                        << run.path;
}

} // namespace

TEST(SpecialFiles, EveryReaderRefusesAPipeADirectoryAndADevice)
{
    ASSERT_TRUE(allegro_ready);
    expect_refused(readers, sizeof(readers) / sizeof(readers[0]), "reader");
}

TEST(SpecialFiles, EveryWriterWritesARegularFileAndRefusesAPipeADirectoryAndADevice)
{
    ASSERT_TRUE(allegro_ready);
    for(const Opener &writer : writers)
    {
        std::string regular = qb_scratch_dir() + "/written" + writer.name + ".png";
        EXPECT_TRUE(writer.opens(regular.c_str())) << writer.name;
        EXPECT_TRUE(r7f_is_regular_file(regular.c_str())) << writer.name;
    }
    expect_refused(writers, sizeof(writers) / sizeof(writers[0]), "writer");
}

TEST(SpecialFiles, TheCheckedOpenReadsWritesAndAppendsRegularFiles)
{
    ASSERT_TRUE(allegro_ready);
    std::string path = qb_scratch_dir() + "/opened.txt";
    unlink(path.c_str());
    for(const char *mode : {"wb", "ab"})
    {
        ALLEGRO_FILE *file = r7f_fopen(path.c_str(), mode);
        ASSERT_TRUE(file) << mode;
        EXPECT_EQ(al_fwrite(file, "ab", 2), 2u);
        EXPECT_TRUE(al_fclose(file));
    }
    EXPECT_EQ(qb_read_file(path), "abab");
    ALLEGRO_FILE *file = r7f_fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    char bytes[8] = {};
    EXPECT_EQ(al_fread(file, bytes, sizeof(bytes)), 4u);
    al_fclose(file);
    EXPECT_FALSE(r7f_fopen(path.c_str(), "x"));
    EXPECT_FALSE(r7f_fopen((qb_scratch_dir() + "/none").c_str(), "rb"));
    EXPECT_FALSE(r7f_fopen(nullptr, "rb"));
}

// The one open says why it refuses, never waits, and hands back a descriptor that
// blocks again and does not leak into programs started later.
TEST(SpecialFiles, TheOneOpenGivesTheReasonAndABlockingDescriptor)
{
    std::string regular = qb_scratch_dir() + "/regular.txt";
    qb_write_file(regular, "abc");
    std::vector<std::string> special = make_special_files(); // pipe, folder, device for each extension
    struct Case
    {
        std::string path;
        int error;
        const char *reason;
    } cases[] = {
        {qb_scratch_dir() + "/none", ENOENT, "No such file or directory"},
        {special[0], R7F_ERROR_NOT_REGULAR_FILE, "not a regular file"},
        {special[1], EISDIR, "Is a directory"},
        {special[2], R7F_ERROR_NOT_REGULAR_FILE, "not a regular file"},
        {regular, 0, nullptr},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        int error = 12345;
        int fd = r7f_open_regular_fd(c.path.c_str(), "rb", &error);
        EXPECT_EQ(error, c.error);
        if(c.reason)
        {
            EXPECT_EQ(fd, -1);
            EXPECT_STREQ(r7f_file_error_text(error), c.reason);
            continue;
        }
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads of a slow disk must wait, not fail";
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char bytes[4] = {};
        EXPECT_EQ(read(fd, bytes, sizeof(bytes)), 3);
        close(fd);
    }
    int error = 0;
    ALLEGRO_FILE *file = r7f_fopen(special[1].c_str(), "rb", &error);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(r7f_checksum_file(regular.c_str()), static_cast<uint32_t>('a' + 'b' + 'c'));
}

namespace
{

// The name the open below swaps a named pipe in for, once it has opened the file,
// and how often it did: a reader that opened the name again would then wait on the pipe.
std::string swapped_name, swapped_pipe;
int swapped_opens = 0;

/* The child's wait status, or -1 when it still runs after the deadline. */
int wait_for_child(pid_t child, double seconds)
{
    int status = -1;
    qb_poll_until(seconds, [&] {
        int now = 0;
        if(waitpid(child, &now, WNOHANG) != child)
            return false;
        status = now;
        return true;
    }, 10);
    return status;
}

int swapping_open(const char *filename, int flags)
{
    int fd = open(filename, flags, 0666);
    if(fd >= 0 && swapped_name == filename)
    {
        swapped_opens++;
        if(rename(swapped_pipe.c_str(), filename) != 0)
            _exit(3);
    }
    return fd;
}

/* The readers below, with the file each reads: one of the built data tree, or one the test makes. */
const struct
{
    const char *name;
    const char *source;
    const char *extension;
} loaders[] = {
    {"_r7f_open_audio_stream", "/sounds/menu_move.ogg", ".ogg"},
    {"qb_load_sample", "/sounds/menu_move.ogg", ".ogg"},
    {"generate_font", "/fonts/Quicksand-Bold.ttf", ".ttf"},
    {"r7f_read_config_file", nullptr, ".ini"},
    {"qb_load_profile", nullptr, ".dat"},
    {"r7f_load_image", nullptr, ".png"},
};

const Opener *reader_named(const std::string &name)
{
    for(const Opener &reader : readers)
        if(name == reader.name)
            return &reader;
    return nullptr;
}

} // namespace

// Every reader reads what the one open opened: a named pipe put under the file's name
// just after that open neither holds it up nor is read.
TEST(SpecialFiles, EveryReaderReadsWhatItOpenedOnceAPipeIsSwappedIn)
{
    ASSERT_TRUE(allegro_ready);
    std::string dir = qb_scratch_dir() + "/swapped";
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    std::string profile = dir + "/saved.dat";
    QB_PROFILE *fresh = qb_create_profile();
    ASSERT_TRUE(qb_save_profile(fresh, profile.c_str()));
    qb_destroy_profile(fresh);
    const std::string data = qb_build_dir() + "/data";
    for(const auto &loader : loaders)
    {
        SCOPED_TRACE(loader.name);
        const Opener *reader = reader_named(loader.name);
        ASSERT_NE(reader, nullptr);
        std::string kept = dir + "/" + loader.name + ".kept", extension = loader.extension;
        if(loader.source)
            ASSERT_TRUE(r7f_copy_file((data + loader.source).c_str(), kept.c_str()));
        else if(extension == ".ini")
            qb_write_file(kept, "[A]\nb=1\n");
        else if(extension == ".dat")
            ASSERT_TRUE(r7f_copy_file(profile.c_str(), kept.c_str()));
        else
        {
            ALLEGRO_BITMAP *picture = image();
            ASSERT_TRUE(al_save_bitmap((kept + ".png").c_str(), picture));
            al_destroy_bitmap(picture);
            ASSERT_EQ(rename((kept + ".png").c_str(), kept.c_str()), 0);
        }
        std::string name = dir + "/" + loader.name + extension, pipe = dir + "/" + loader.name + ".pipe";
        unlink(name.c_str());
        ASSERT_EQ(link(kept.c_str(), name.c_str()), 0);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        fflush(nullptr);
        pid_t child = fork();
        if(child == 0)
        {
            alarm(120);
            swapped_name = name;
            swapped_pipe = pipe;
            _r7f_open_proc = swapping_open;
            al_install_audio(); /* a sample is registered with the audio system, which may find no device */
            bool loaded = reader->opens(name.c_str());
            _exit(!loaded ? 1 : swapped_opens != 1 ? 10 + swapped_opens : 0);
        }
        ASSERT_GT(child, 0);
        int status = wait_for_child(child, qb_test_seconds(20.0));
        EXPECT_TRUE(status != -1) << "blocked on the pipe swapped in";
        if(status == -1)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << (code == 1 ? "not loaded" : "opened through the one open " + std::to_string(code - 10) +
                                                               " times");
    }
}
