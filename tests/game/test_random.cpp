// Random hook: without a hook the runtime library and the clock answer; with one,
// every draw, seed and clock reading goes to it, and removing it restores them.
#include "game/random.h"
#include "game/random_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace
{

// Reaches the callbacks through the hook's data pointer, so it must live until the hook is
// removed.
struct Recorder
{
    int draws = 0;
    uint32_t seeded = 0;
};

int recorded_rand(void *data)
{
    // The count goes up before it is multiplied, so the first draw gives 10 and the second 20.
    return ++static_cast<Recorder *>(data)->draws * 10;
}

void recorded_srand(void *data, uint32_t seed)
{
    static_cast<Recorder *>(data)->seeded = seed;
}

uint32_t fixed_clock(void *)
{
    return 12345u;
}

} // namespace

TEST(RandomHook, WithoutAHookTheRuntimeAnswers)
{
    _qb_set_random_hook(nullptr);
    qb_srand(77);
    // Both draws come before std::srand, which restarts the same runtime sequence for the
    // comparison.
    int a = qb_rand(), b = qb_rand();
    std::srand(77);
    EXPECT_EQ(a, std::rand());
    EXPECT_EQ(b, std::rand());
    // Read before the seed, so the seed cannot be earlier; the two seconds allow for the clock
    // ticking over between the calls.
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    uint32_t seed = qb_clock_seed();
    EXPECT_GE(seed, now);
    EXPECT_LE(seed, now + 2);
}

TEST(RandomHook, HookTakesEveryCallAndCanBeRemoved)
{
    Recorder recorder;
    QB_RANDOM_HOOK hook = {recorded_rand, recorded_srand, fixed_clock, &recorder};
    _qb_set_random_hook(&hook);
    qb_srand(qb_clock_seed());
    EXPECT_EQ(recorder.seeded, 12345u);
    EXPECT_EQ(qb_rand(), 10);
    EXPECT_EQ(qb_rand(), 20);

    _qb_set_random_hook(nullptr);
    qb_srand(5);
    int runtime = qb_rand();
    std::srand(5);
    EXPECT_EQ(runtime, std::rand());
    // Still 2: the draw after the removal did not reach the recorder.
    EXPECT_EQ(recorder.draws, 2);
}

TEST(RandomHook, ClockAloneCanBeFixed)
{
    // A null entry falls back to the runtime by itself, whatever the other entries hold.
    QB_RANDOM_HOOK hook = {nullptr, nullptr, fixed_clock, nullptr};
    _qb_set_random_hook(&hook);
    EXPECT_EQ(qb_clock_seed(), 12345u);
    qb_srand(9);
    int a = qb_rand();
    std::srand(9);
    EXPECT_EQ(a, std::rand());
    _qb_set_random_hook(nullptr);
}
