// Preferences: defaults, stored values and their range rules, where each is written;
// the resource scale chosen from the display size and the atlas sizes that follow;
// the window-size table and which modes fit a monitor.
#include "game/instance.h"
#include "game/preferences.h"
#include "game/startup.h"
#include "r7f/core.h"
#include "r7f/sound.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each test gets a new fixture object, so preferences set by one test cannot reach the next. The
// instance is made with the object, before SetUp gives the two global configurations their empty
// contents.
struct PreferencesFixture : ::testing::Test
{
    QB_INSTANCE *instance = qb_create_instance();

    void SetUp() override
    {
        // Loading and saving work on these globals. Left empty they stand for files that hold no
        // keys, which is what the defaults test relies on.
        r7f_config = al_create_config();
        r7f_user_data = al_create_config();
    }

    void TearDown() override
    {
        al_destroy_config(r7f_config);
        al_destroy_config(r7f_user_data);
        // The globals outlive the fixture; without the null they would point at freed
        // configurations once the test is over.
        r7f_config = nullptr;
        r7f_user_data = nullptr;
        qb_destroy_instance(instance);
    }

    // Writes only to the user data. The video mode lives in the other configuration and has to be
    // set there directly.
    void store(const char *key, const char *value)
    {
        al_set_config_value(r7f_user_data, "Preferences", key, value);
    }
};

} // namespace

TEST_F(PreferencesFixture, MissingFilesGiveTheDefaults)
{
    // A value that is neither the default nor zero, so the 100 expected below proves that loading
    // overwrites what was there.
    instance->preference[QB_PREFERENCE_MUSIC_VOLUME] = 7;
    qb_load_preferences(instance);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_CONTROLS], 0);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_MUSIC_VOLUME], 100);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_SOUND_VOLUME], 100);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_UPLOAD_SCORES], 1);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_FIRST_RUN], 1);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_DISABLE_CENSORSHIP], 0);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_VIDEO_MODE], 0);
    // Loading also hands the volume on to the sound code, as a fraction: 100 becomes 1.0.
    EXPECT_FLOAT_EQ(r7f_get_sound_volume(), 1.0f);
}

TEST_F(PreferencesFixture, StoredValuesFollowTheirRangeRules)
{
    // A volume outside 0 to 200 falls back to the default of 100 and is not clamped: 250 gives
    // 100, not 200, and -5 gives 100, not 0. Text that is no number reads as 0, which is in range
    // and stays. A negative upload switch goes back to 1, but the censorship switch has no range,
    // so -3 is kept.
    struct Case
    {
        const char *key;
        const char *value;
        int index;
        int expected;
    } cases[] = {
        {"Music Volume", "250", QB_PREFERENCE_MUSIC_VOLUME, 100},
        {"Music Volume", "0", QB_PREFERENCE_MUSIC_VOLUME, 0},
        {"Music Volume", "-5", QB_PREFERENCE_MUSIC_VOLUME, 100},
        {"Music Volume", "200", QB_PREFERENCE_MUSIC_VOLUME, 200},
        {"Music Volume", "loud", QB_PREFERENCE_MUSIC_VOLUME, 0},
        {"Sound Volume", "201", QB_PREFERENCE_SOUND_VOLUME, 100},
        {"Sound Volume", "50", QB_PREFERENCE_SOUND_VOLUME, 50},
        {"Upload Scores", "-1", QB_PREFERENCE_UPLOAD_SCORES, 1},
        {"Upload Scores", "0", QB_PREFERENCE_UPLOAD_SCORES, 0},
        {"Disable Censorship", "1", QB_PREFERENCE_DISABLE_CENSORSHIP, 1},
        {"Disable Censorship", "-3", QB_PREFERENCE_DISABLE_CENSORSHIP, -3},
        {"First Run", "0", QB_PREFERENCE_FIRST_RUN, 0},
    };
    for(const Case &c : cases)
    {
        store(c.key, c.value);
        qb_load_preferences(instance);
        EXPECT_EQ(instance->preference[c.index], c.expected) << c.key << "=" << c.value;
        // Removed so that the next row loads with its own key as the one stored value.
        al_remove_config_key(r7f_user_data, "Preferences", c.key);
    }
}

TEST_F(PreferencesFixture, VideoModeComesFromTheSettingsAndSoundVolumeIsApplied)
{
    al_set_config_value(r7f_config, "Config", "Video Mode", "3");
    store("Video Mode", "9"); // not read from the user data
    store("Sound Volume", "50");
    qb_load_preferences(instance);
    EXPECT_EQ(instance->preference[QB_PREFERENCE_VIDEO_MODE], 3);
    // The stored 50 is divided by 100 on its way to the sound code.
    EXPECT_FLOAT_EQ(r7f_get_sound_volume(), 0.5f);
}

TEST_F(PreferencesFixture, SavingWritesEachValueWhereItLivesAndNeverTheControls)
{
    // Loading from empty configurations fills in the defaults, which is where the 100, 1, 0 and 1
    // expected after saving come from; the three values set next differ from theirs.
    qb_load_preferences(instance);
    instance->preference[QB_PREFERENCE_CONTROLS] = 2;
    instance->preference[QB_PREFERENCE_MUSIC_VOLUME] = 35;
    instance->preference[QB_PREFERENCE_VIDEO_MODE] = 1;
    qb_save_preferences(instance);
    EXPECT_STREQ(al_get_config_value(r7f_config, "Config", "Video Mode"), "1");
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Music Volume"), "35");
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Sound Volume"), "100");
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Upload Scores"), "1");
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Disable Censorship"), "0");
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "First Run"), "1");
    EXPECT_EQ(al_get_config_value(r7f_user_data, "Preferences", "Video Mode"), nullptr);
    // Walks every key of every section in both configurations. The search text leaves out the
    // first letter, so the key is found with a capital or a small one.
    for(ALLEGRO_CONFIG *config : {r7f_config, r7f_user_data})
    {
        ALLEGRO_CONFIG_SECTION *section = nullptr;
        for(const char *name = al_get_first_config_section(config, &section); name;
            name = al_get_next_config_section(&section))
        {
            // The entry iterator belongs to one section and starts anew for each; the section
            // iterator above runs on through the whole configuration.
            ALLEGRO_CONFIG_ENTRY *entry = nullptr;
            for(const char *key = al_get_first_config_entry(config, name, &entry); key;
                key = al_get_next_config_entry(&entry))
                EXPECT_EQ(std::string(key).find("ontrol"), std::string::npos) << key;
        }
    }
}

TEST(ResourceScale, FollowsTheDisplaySizeAndSizesTheAtlases)
{
    // One pixel of width separates 959 by 720 at scale 1 from 960 by 720 at scale 2. Both
    // dimensions count: 1920 by 1080 stays at 2 and needs a height of 1440 to reach 3. The atlas
    // sizes are the scale 1 sizes multiplied, so at scale 3 the sprite atlas is 440 * 3 = 1320
    // square and the meter atlas 448 * 3 = 1344 by 380 * 3 = 1140.
    struct Case
    {
        int width, height;
        float scale;
        int sprite_w, sprite_h, meter_w, meter_h;
    } cases[] = {
        {854, 480, 1.0f, 440, 440, 448, 380},
        {800, 600, 1.0f, 440, 440, 448, 380},
        {959, 720, 1.0f, 440, 440, 448, 380},
        {960, 720, 2.0f, 880, 880, 896, 760},
        {1024, 768, 2.0f, 880, 880, 896, 760},
        {1280, 720, 2.0f, 880, 880, 896, 760},
        {1920, 1080, 2.0f, 880, 880, 896, 760},
        {1920, 1440, 3.0f, 1320, 1320, 1344, 1140},
        {2560, 1440, 3.0f, 1320, 1320, 1344, 1140},
        {2560, 1920, 4.0f, 1760, 1760, 1792, 1520},
        {3840, 2160, 4.0f, 1760, 1760, 1792, 1520},
    };
    for(const Case &c : cases)
    {
        float scale = qb_resource_scale_for_display(c.width, c.height);
        EXPECT_FLOAT_EQ(scale, c.scale) << c.width << "x" << c.height;
        int w = 0, h = 0;
        qb_atlas_size(QB_SPRITE_ATLAS, scale, &w, &h);
        EXPECT_EQ(w, c.sprite_w) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.sprite_h);
        qb_atlas_size(QB_METER_ATLAS, scale, &w, &h);
        EXPECT_EQ(w, c.meter_w) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.meter_h);
    }
}

TEST(ResourceScale, NamesAndAtlasesAtAnInBetweenScale)
{
    // Both names are built in this buffer, so each is compared before the next call writes over
    // it. The scale is printed with one decimal even when it is whole: 2.0, not 2.
    char name[QB_SCALED_NAME_SIZE];
    EXPECT_STREQ(qb_scaled_name(name, sizeof(name), "data/graphics/core/life.ini", 1.5f),
                 "data/graphics/core/life.ini#Size 1.5");
    EXPECT_STREQ(qb_scaled_name(name, sizeof(name), "data/fonts/teen.ini", 2.0f), "data/fonts/teen.ini#Size 2.0");
    int w = 0, h = 0;
    // No display in the table above gives 1.5, yet the sizes still follow by multiplication: 440 *
    // 1.5 = 660, 448 * 1.5 = 672 and 380 * 1.5 = 570.
    qb_atlas_size(QB_SPRITE_ATLAS, 1.5f, &w, &h);
    EXPECT_EQ(w, 660);
    EXPECT_EQ(h, 660);
    qb_atlas_size(QB_METER_ATLAS, 1.5f, &w, &h);
    EXPECT_EQ(w, 672);
    EXPECT_EQ(h, 570);
}

TEST(VideoModes, TableAndWhatFitsAMonitor)
{
    // The first and last modes hold 0 by 0, so code that reads the table must not take those as a
    // window size.
    const int expected[QB_VIDEO_MODES][2] = {{0, 0},       {854, 480},   {1280, 720},  {1706, 960},
                                             {1920, 1080}, {2560, 1440}, {3414, 1920}, {0, 0}};
    for(int i = 0; i < QB_VIDEO_MODES; i++)
    {
        EXPECT_EQ(qb_video_mode[i][0], expected[i][0]) << i;
        EXPECT_EQ(qb_video_mode[i][1], expected[i][1]) << i;
    }
    // The limits are not the mode's own size, and both must be exceeded. Mode 1 is 854 by 480 but
    // needs a monitor wider than 960 and higher than 720; mode 2 needs more than 1280 and more
    // than 960. Equality fails, as 1280 by 1200 shows. Modes 0 and 5 fit whatever the monitor,
    // even 100 by 100.
    struct Case
    {
        int mode, width, height;
        bool fits;
    } cases[] = {
        {1, 961, 721, true},   {1, 960, 1080, false}, {1, 1920, 720, false}, {2, 1281, 961, true},
        {2, 1280, 1200, false}, {2, 1920, 960, false}, {0, 0, 0, true},       {5, 100, 100, true},
    };
    for(const Case &c : cases)
        EXPECT_EQ(qb_video_mode_fits(c.mode, c.width, c.height), c.fits)
            << c.mode << " on " << c.width << "x" << c.height;
}
