/* Tests for playlists: capacity, clearing, and shuffles seeded through the random
   hook. */
#include "game/playlist.h"
#include "game/random.h"
#include "game/random_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// The clock lambda in SetUp reads this at each call, and having no capture it converts to a plain
// function pointer. A test moves the clock, and so the shuffle's seed, by assigning here.
uint32_t clock_seed = 0;

class PlaylistTest : public ::testing::Test
{
protected:
    QB_PLAYLIST *playlist = nullptr;

    void SetUp() override
    {
        // The draw entry answers 0 every time, so the different orders seen below can come only
        // from the clock reading.
        QB_RANDOM_HOOK hook = {[](void *) { return 0; }, nullptr, [](void *) { return clock_seed; }, nullptr};
        _qb_set_random_hook(&hook);
        clock_seed = 0;
    }

    void TearDown() override
    {
        qb_destroy_playlist(playlist);
        _qb_set_random_hook(nullptr);
    }

    // Leaves the playlist exactly full with levels 10 to 10 + n - 1. Call it once per test: it
    // overwrites the pointer that TearDown destroys.
    void fill(int n)
    {
        playlist = qb_create_playlist(n);
        ASSERT_NE(playlist, nullptr);
        for(int i = 0; i < n; i++)
            ASSERT_EQ(qb_add_level_to_playlist(playlist, 10 + i), 1);
    }

    std::vector<int> entries() const
    {
        return std::vector<int>(playlist->levels, playlist->levels + playlist->count);
    }
};

TEST_F(PlaylistTest, CreatedEmptyWithItsCapacity)
{
    playlist = qb_create_playlist(5);
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(playlist->capacity, 5);
    EXPECT_EQ(playlist->count, 0);
    EXPECT_EQ(qb_create_playlist(-1), nullptr);
    // Capacity 0 is a valid playlist that takes nothing, while -1 gives null. It is not the
    // fixture's own, so it is destroyed here.
    QB_PLAYLIST *none = qb_create_playlist(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(qb_add_level_to_playlist(none, 3), 0);
    qb_destroy_playlist(none);
    qb_destroy_playlist(nullptr);
}

TEST_F(PlaylistTest, AddingToAFullPlaylistLeavesItUnchanged)
{
    fill(3);
    EXPECT_EQ(qb_add_level_to_playlist(playlist, 99), 0);
    EXPECT_EQ(entries(), (std::vector<int>{10, 11, 12}));
    qb_clear_playlist(playlist);
    EXPECT_EQ(playlist->count, 0);
    EXPECT_EQ(qb_add_level_to_playlist(playlist, 42), 1);
    EXPECT_EQ(entries(), (std::vector<int>{42}));
}

/* From seed 0 the generator gives 38, 7719, 54006: with four entries the draws
   pick 38 % 4 = 2, 7719 % 3 = 0 and 54006 % 2 = 0 of those still left. */
TEST_F(PlaylistTest, ShuffleWithAFixedSeedGivesAKnownOrder)
{
    fill(4);
    qb_shuffle_playlist(playlist);
    // The entries left keep their order after each pick: 12 leaves 10, 11, 13, then 10 leaves 11,
    // 13, then 11. Swapping each pick to the front would give 12, 11, 10, 13 instead.
    EXPECT_EQ(entries(), (std::vector<int>{12, 10, 11, 13}));
}

TEST_F(PlaylistTest, ShuffleIsAPermutationAndRepeatsWithinASecond)
{
    fill(40);
    clock_seed = 1786860000u;
    qb_shuffle_playlist(playlist);
    std::vector<int> first = entries();
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(40);
    for(int i = 0; i < 40; i++)
        expected[i] = 10 + i;
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(first, expected);

    /* the same second on the clock: the same order from the same start */
    qb_clear_playlist(playlist);
    // The shuffle reorders what is there, so the starting order must be rebuilt before the seeds
    // can be compared. Clearing keeps the capacity, and all 40 fit again.
    for(int i = 0; i < 40; i++)
        qb_add_level_to_playlist(playlist, 10 + i);
    qb_shuffle_playlist(playlist);
    EXPECT_EQ(entries(), first);

    /* a later second: another order */
    qb_clear_playlist(playlist);
    for(int i = 0; i < 40; i++)
        qb_add_level_to_playlist(playlist, 10 + i);
    clock_seed++;
    qb_shuffle_playlist(playlist);
    EXPECT_NE(entries(), first);
}

TEST_F(PlaylistTest, ShufflingNoneOrOneEntryChangesNothing)
{
    // One entry, no entry and a null playlist each have nothing to draw.
    fill(1);
    qb_shuffle_playlist(playlist);
    EXPECT_EQ(entries(), (std::vector<int>{10}));
    qb_clear_playlist(playlist);
    qb_shuffle_playlist(playlist);
    EXPECT_EQ(playlist->count, 0);
    qb_shuffle_playlist(nullptr);
}

} // namespace
