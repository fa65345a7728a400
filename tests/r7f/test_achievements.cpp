// Achievement list: description, progress and its dirty mark, gotten, and the stored
// form in a configuration section.
#include "r7f/achievements.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A new fixture object is built for each test, so list and configuration start fresh each time.
struct ListFixture : ::testing::Test
{
    // With 18 entries, 17 is the last valid index and 18 the first invalid one; the tests use both
    // edges.
    R7F_ACHIEVEMENTS_LIST *list = r7f_create_achievements_list(18);
    ALLEGRO_CONFIG *config = al_create_config();

    void TearDown() override
    {
        r7f_destroy_achievements_list(list);
        al_destroy_config(config);
    }

    // Walks the section with Allegro's iterator, which the first call sets up and the later calls
    // advance until the key is null.
    int keys_in(const char *section)
    {
        int count = 0;
        ALLEGRO_CONFIG_ENTRY *iterator = nullptr;
        for(const char *key = al_get_first_config_entry(config, section, &iterator); key;
            key = al_get_next_config_entry(&iterator))
            count++;
        return count;
    }
};

} // namespace

TEST_F(ListFixture, StartsZeroedAndClean)
{
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 18);
    EXPECT_FALSE(list->dirty);
    // The last entry is looked at to show that zeroing reaches the end of the array.
    EXPECT_EQ(list->entry[17].name, nullptr);
    EXPECT_EQ(list->entry[17].step, 0);
}

TEST_F(ListFixture, DetailsAreCopiedAndNeedNameAndDescription)
{
    std::string name = "Wordsmith";
    ASSERT_TRUE(r7f_set_achievement_details(list, 15, "WORDSMITH", name.c_str(), "", 1, false));
    // Changing the caller's string afterwards proves that the list keeps its own copy.
    name[0] = 'X';
    EXPECT_STREQ(list->entry[15].name, "Wordsmith");
    EXPECT_STREQ(list->entry[15].identifier, "WORDSMITH");
    EXPECT_EQ(list->entry[15].steps, 1);
    // The identifier may be null, and an empty description will do; only a null name or a null
    // description is refused.
    EXPECT_TRUE(r7f_set_achievement_details(list, 0, nullptr, "No store name", "d", 3, true));
    EXPECT_EQ(list->entry[0].identifier, nullptr);
    EXPECT_TRUE(list->entry[0].hidden);
    // describing again replaces the texts without leaking the old ones
    EXPECT_TRUE(r7f_set_achievement_details(list, 0, "ID", "Again", "", 1, false));
    EXPECT_STREQ(list->entry[0].name, "Again");
    EXPECT_FALSE(r7f_set_achievement_details(list, 1, "ID", nullptr, "", 1, false));
    EXPECT_FALSE(r7f_set_achievement_details(list, 1, "ID", "Name", nullptr, 1, false));
}

TEST_F(ListFixture, IndexesOutsideTheListDoNothing)
{
    EXPECT_FALSE(r7f_set_achievement_details(list, 18, "ID", "Name", "", 1, false));
    EXPECT_FALSE(r7f_set_achievement_details(list, -1, "ID", "Name", "", 1, false));
    r7f_update_achievement_progress(list, 18, 1);
    r7f_update_achievement_progress(list, -1, 1);
    // The updates return nothing, so the clean mark is the sign that they were ignored.
    EXPECT_FALSE(list->dirty);
    EXPECT_FALSE(r7f_achievement_gotten(list, 18));
    EXPECT_FALSE(r7f_achievement_gotten(nullptr, 0));
}

TEST_F(ListFixture, OnlyAChangedStepMarksTheEntryAndTheList)
{
    // Writing 0 over 0 is no change, so nothing is marked for saving or for the store.
    r7f_update_achievement_progress(list, 4, 0);
    EXPECT_FALSE(list->dirty);
    EXPECT_EQ(list->entry[4].store_step, 0);
    r7f_update_achievement_progress(list, 4, 1);
    EXPECT_TRUE(list->dirty);
    EXPECT_EQ(list->entry[4].step, 1);
    // The changed step is also noted as the one waiting for the store.
    EXPECT_EQ(list->entry[4].store_step, 1);
}

TEST_F(ListFixture, GottenOnceTheStepsAreReached)
{
    r7f_set_achievement_details(list, 2, "E", "Enlightenment", "", 1, false);
    EXPECT_FALSE(r7f_achievement_gotten(list, 2));
    r7f_update_achievement_progress(list, 2, 1);
    EXPECT_TRUE(r7f_achievement_gotten(list, 2));
    // Going past the goal keeps the achievement: 5 steps against 1 needed still counts.
    r7f_update_achievement_progress(list, 2, 5);
    EXPECT_TRUE(r7f_achievement_gotten(list, 2));
}

TEST_F(ListFixture, SavesTwoKeysPerEntryAndLoadsThemBack)
{
    r7f_update_achievement_progress(list, 15, 1);
    r7f_save_achievements_data(list, config, "Achievements");
    // 18 entries with two keys each make 36, so untouched entries are written too, with the value
    // 0.
    EXPECT_EQ(keys_in("Achievements"), 36);
    EXPECT_STREQ(al_get_config_value(config, "Achievements", "entry_15_step"), "1");
    EXPECT_STREQ(al_get_config_value(config, "Achievements", "entry_15_store_step"), "1");
    EXPECT_STREQ(al_get_config_value(config, "Achievements", "entry_0_step"), "0");

    R7F_ACHIEVEMENTS_LIST *loaded = r7f_create_achievements_list(18);
    r7f_load_achievements_data(loaded, config, "Achievements");
    EXPECT_EQ(loaded->entry[15].step, 1);
    EXPECT_EQ(loaded->entry[15].store_step, 1);
    // The loaded store step is 1, which counts as still waiting and marks the new list.
    EXPECT_TRUE(loaded->dirty);
    r7f_destroy_achievements_list(loaded);
}

// Any of the non-zero values tried marks the list, so a step that had not reached the store before
// the program ended is taken up again after loading.
TEST_F(ListFixture, LoadingAWaitingStoreStepMakesTheListDirty)
{
    struct Case
    {
        const char *value;
        bool dirty;
    } cases[] = {{"2", true}, {"1", true}, {"0", false}};
    for(const Case &c : cases)
    {
        // A new list per case keeps the mark of one case from carrying over to the next.
        R7F_ACHIEVEMENTS_LIST *loaded = r7f_create_achievements_list(18);
        al_set_config_value(config, "A", "entry_3_store_step", c.value);
        r7f_load_achievements_data(loaded, config, "A");
        EXPECT_EQ(loaded->dirty, c.dirty) << c.value;
        r7f_destroy_achievements_list(loaded);
    }
}

TEST_F(ListFixture, MissingKeysLeaveTheFields)
{
    // Entry 5 has no keys in the section, so its 7 must survive the load instead of being reset to
    // 0.
    list->entry[5].step = 7;
    list->entry[5].store_step = 0;
    al_set_config_value(config, "A", "entry_6_step", "1");
    r7f_load_achievements_data(list, config, "A");
    EXPECT_EQ(list->entry[5].step, 7);
    EXPECT_EQ(list->entry[6].step, 1);
    // A loaded step alone leaves the list clean; only a waiting store step marks it.
    EXPECT_FALSE(list->dirty);
}
