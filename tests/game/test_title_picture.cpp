// The title picture, drawn by the real game with the shipped content in this process
// at a fixed tick with every random draw and seed fixed through the game's random
// hook, compared pixel for pixel with a picture kept in tests/game/pictures/. Any
// change to how the title is drawn (batching, layers drawn once, what is left out as
// hidden) must leave these pictures exactly as they are.
//
// Each run keeps what it drew as build/artifacts/title_picture_<case>.png. The kept
// pictures were made from the drawing code as it stood before its cost was cut; to
// remake one (after a change of the title's content or of what the title is meant
// to show, never to let a drawing change pass), run this test on a build whose
// picture is the wanted one and copy the artifact over the kept picture. Only red,
// green and blue are compared: the window shows no alpha.
#include "game/instance.h"
#include "game/preferences.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "r7f/core.h"
#include "support/keyboard_game.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{

uint32_t seed_proc(void *)
{
    return 5150;
}

struct PictureCase
{
    const char *name;
    bool first_run; /* the initial setup over the title, else the main menu and the logo */
    int ticks;
};

/* the setup a new user meets, the logo still falling in, and the logo at rest */
const PictureCase picture_cases[] = {
    {"setup", true, 90},
    {"falling", false, 70},
    {"resting", false, 240},
};

void make_dir(const std::string &path)
{
    mkdir(path.c_str(), 0700);
}

/* A home of its own for each case; a settled player's settings say the setup is done. */
void use_home(const PictureCase &c)
{
    std::string home = qb_scratch_dir() + "/title_picture_" + c.name;
    for(const char *dir : {"", "/.config", "/.local", "/.local/share", "/.local/share/Quorblex",
                           "/.local/share/Quorblex/data"})
        make_dir(home + dir);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    if(!c.first_run)
        std::ofstream(home + "/.local/share/Quorblex/data/user_data.ini") << "[Preferences]\nFirst Run=0\n";
}

struct Picture
{
    int width = 0, height = 0;
    std::string rgb;
};

/* red, green and blue of every pixel of a bitmap, top row first */
Picture read_picture(ALLEGRO_BITMAP *bitmap)
{
    Picture picture;
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    if(!region)
        return picture;
    picture.width = al_get_bitmap_width(bitmap);
    picture.height = al_get_bitmap_height(bitmap);
    for(int y = 0; y < picture.height; y++)
    {
        const unsigned char *row = static_cast<const unsigned char *>(region->data) + y * region->pitch;
        for(int x = 0; x < picture.width; x++)
            picture.rgb.append(reinterpret_cast<const char *>(row + 4 * x), 3);
    }
    al_unlock_bitmap(bitmap);
    return picture;
}

/* Keeps a picture as an opaque PNG. */
bool save_picture(const Picture &picture, const std::string &file)
{
    ALLEGRO_BITMAP *image = al_create_bitmap(picture.width, picture.height);
    if(!image)
        return false;
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_WRITEONLY);
    for(int y = 0; region && y < picture.height; y++)
    {
        unsigned char *row = static_cast<unsigned char *>(region->data) + y * region->pitch;
        for(int x = 0; x < picture.width; x++)
        {
            const char *rgb = picture.rgb.data() + 3 * (y * picture.width + x);
            for(int i = 0; i < 3; i++)
                row[4 * x + i] = static_cast<unsigned char>(rgb[i]);
            row[4 * x + 3] = 255;
        }
    }
    if(region)
        al_unlock_bitmap(image);
    bool saved = region && al_save_bitmap(file.c_str(), image);
    al_destroy_bitmap(image);
    return saved;
}

Picture load_picture(const std::string &file)
{
    int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *image = al_load_bitmap_flags(file.c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    al_set_new_bitmap_flags(flags);
    Picture picture;
    if(image)
        picture = read_picture(image);
    al_destroy_bitmap(image);
    return picture;
}

/* where two pictures of one size differ: the count of pixels and the first one */
std::string describe_difference(const Picture &drawn, const Picture &kept)
{
    long count = 0, first = -1;
    for(size_t i = 0; i + 2 < drawn.rgb.size(); i += 3)
        if(drawn.rgb.compare(i, 3, kept.rgb, i, 3) != 0)
        {
            if(first < 0)
                first = static_cast<long>(i / 3);
            count++;
        }
    if(count == 0)
        return "none";
    return std::to_string(count) + " pixels, the first at (" + std::to_string(first % drawn.width) + ", " +
           std::to_string(first / drawn.width) + ")";
}

class TitlePicture : public ::testing::TestWithParam<PictureCase>
{
protected:
    void SetUp() override
    {
        QB_RANDOM_HOOK hook = {qb_seeded_rand::draw, qb_seeded_rand::seed, seed_proc, &rand_state};
        _qb_set_random_hook(&hook);
        use_home(GetParam());
        instance = qb_create_instance();
        char name[] = "quorblex";
        char *argv[] = {name, nullptr};
        started = qb_initialize(1, argv, instance);
    }
    void TearDown() override
    {
        if(started)
            qb_exit(instance);
        r7f_finish();
        qb_destroy_instance(instance);
        _qb_set_random_hook(nullptr);
    }
    uint32_t rand_state = 0;
    QB_INSTANCE *instance = nullptr;
    bool started = false;
};

} // namespace

TEST_P(TitlePicture, IsDrawnAsTheKeptPicture)
{
    const PictureCase &c = GetParam();
    ASSERT_TRUE(started) << "the game did not start with the shipped content";
    ASSERT_NE(r7f_display, nullptr);
    ASSERT_EQ(instance->preference[QB_PREFERENCE_FIRST_RUN] != 0, c.first_run) << "the settings did not say whether the setup was done";
    for(int tick = 0; tick < c.ticks; tick++)
        qb_logic(instance);
    r7f_render(false);
    Picture drawn = read_picture(al_get_backbuffer(r7f_display));
    ASSERT_GT(drawn.width, 0) << "the back buffer could not be read";

    std::string artifacts = qb_build_dir() + "/artifacts";
    make_dir(artifacts);
    std::string kept_file = qb_source_dir() + "/tests/game/pictures/title_" + c.name + ".png";
    std::string drawn_file = artifacts + "/title_picture_" + c.name + ".png";
    EXPECT_TRUE(save_picture(drawn, drawn_file)) << drawn_file;

    Picture kept = load_picture(kept_file);
    ASSERT_GT(kept.width, 0) << "no kept picture " << kept_file;
    ASSERT_EQ(drawn.width, kept.width);
    ASSERT_EQ(drawn.height, kept.height);
    EXPECT_TRUE(drawn.rgb == kept.rgb) << "the title differs from " << kept_file << " in "
                                       << describe_difference(drawn, kept) << "; drawn: " << drawn_file;
}

INSTANTIATE_TEST_SUITE_P(Ticks, TitlePicture, ::testing::ValuesIn(picture_cases),
                         [](const ::testing::TestParamInfo<PictureCase> &info) { return std::string(info.param.name); });
