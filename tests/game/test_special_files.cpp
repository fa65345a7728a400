// Readers handed a named pipe, a directory or a device in place of a data file
// refuse it at once; a plain open of a pipe would wait for a writer for ever. An
// alarm ends the test program if any reader blocks.
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/file.h"
#include "r7f/font.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon();

struct Reader
{
    const char *name;
    bool (*refuses)(const char *path);
};

const Reader readers[] = {
    {"bitmap", [](const char *path) { return r7f_load_bitmap(path, ALLEGRO_MEMORY_BITMAP, false) == nullptr; }},
    {"font",
     [](const char *path) {
         R7F_FONT *font = r7f_load_font(path, 0, 12, 0, false);
         bool refused = !font || !font->data;
         r7f_destroy_font(font);
         return refused;
     }},
    {"animation", [](const char *path) { return r7f_load_animation(path, ALLEGRO_MEMORY_BITMAP, false) == nullptr; }},
    {"dictionary", [](const char *path) { return qb_load_dictionary(path) == nullptr; }},
    {"profile", [](const char *path) { return qb_load_profile(path) == nullptr; }},
    {"checksum", [](const char *path) { return r7f_checksum_file(path) == 0u; }},
};

} // namespace

TEST(SpecialFiles, EveryReaderRefusesAPipeADirectoryAndADevice)
{
    ASSERT_TRUE(allegro_ready);
    std::string dir = qb_scratch_dir();
    for(const char *extension : {".png", ".ttf", ".ini", ".dat"})
    {
        std::string pipe = dir + "/pipe" + extension, folder = dir + "/folder" + extension;
        unlink(pipe.c_str());
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        mkdir(folder.c_str(), 0700);
        for(const Reader &reader : readers)
            for(const std::string &path : {pipe, folder, std::string("/dev/zero")})
            {
                alarm(20);
                EXPECT_TRUE(reader.refuses(path.c_str())) << reader.name << " read " << path;
                alarm(0);
            }
        unlink(pipe.c_str());
        rmdir(folder.c_str());
    }
}

TEST(SpecialFiles, AMissingFilePassesTheCheckAndARegularOneIsRead)
{
    std::string regular = qb_scratch_dir() + "/regular.txt";
    qb_write_file(regular, "abc");
    EXPECT_TRUE(r7f_may_read_file((qb_scratch_dir() + "/none").c_str()));
    EXPECT_TRUE(r7f_may_read_file(regular.c_str()));
    EXPECT_FALSE(r7f_may_read_file(nullptr));
    EXPECT_EQ(r7f_checksum_file(regular.c_str()), static_cast<uint32_t>('a' + 'b' + 'c'));
}
