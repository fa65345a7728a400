/*
 * Checks a 32-bit linear congruential generator whose whole state is one number held by the
 * caller. A step computes state * 214013 + 2531011 modulo 2^32, and the value drawn is its upper
 * 16 bits; the bounded and floating-point draws build on that step. Expected results are
 * constants, the formula itself, or a second state that started alike.
 */
#include "r7f/rng.h"

#include <gtest/gtest.h>

TEST(Rng, ThreeDrawsFromZero)
{
    R7F_RNG_STATE state;
    r7f_srand(&state, 0);
    EXPECT_EQ(r7f_rand(&state), 38);
    EXPECT_EQ(r7f_rand(&state), 7719);
    EXPECT_EQ(r7f_rand(&state), 54006);
    EXPECT_EQ(state, 3539360597u);
}

TEST(Rng, DrandUsesThreeStepsWithTheLastMostSignificant)
{
    R7F_RNG_STATE state = 0;
    // The first draw, 38, is divided by 65536 three times and the last, 54006, once, so the
    // largest possible result is 1 - 2^-48, still below 1.
    double expected = ((38.0 / 65536.0 + 7719.0) / 65536.0 + 54006.0) / 65536.0;
    EXPECT_DOUBLE_EQ(r7f_drand(&state), expected);
    EXPECT_NEAR(expected, 0.8240679593, 1e-10);
    EXPECT_EQ(state, 3539360597u);
}

TEST(Rng, DrandomScalesDrand)
{
    R7F_RNG_STATE a = 77, b = 77;
    EXPECT_DOUBLE_EQ(r7f_drandom(&a, 10.0), r7f_drand(&b) * 10.0);
    EXPECT_EQ(a, b);
}

TEST(Rng, RandomTakesTheValueModuloN)
{
    R7F_RNG_STATE state = 1;
    // The state becomes 2745024, whose upper half is 41, and 41 % 10 is 1.
    EXPECT_EQ(r7f_random(&state, 10), 1);
    EXPECT_EQ(state, 1u * 214013u + 2531011u);
}

/* The step wraps modulo 2^32 and the value is always the upper 16 bits. */
TEST(Rng, StepWrapsAtTheTopOfTheState)
{
    R7F_RNG_STATE state = 0xFFFFFFFFu;
    // The product wraps to 2316998, so the value drawn is 35.
    uint32_t next = 0xFFFFFFFFu * 214013u + 2531011u;
    EXPECT_EQ(r7f_rand(&state), static_cast<int>(next >> 16));
    EXPECT_EQ(state, next);
}

TEST(Rng, ValuesStayInRange)
{
    R7F_RNG_STATE state = 12345;
    for(int i = 0; i < 10000; i++)
    {
        int value = r7f_rand(&state);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 65535);
        int pick = r7f_random(&state, 7);
        ASSERT_GE(pick, 0);
        ASSERT_LT(pick, 7);
        double fraction = r7f_drand(&state);
        ASSERT_GE(fraction, 0.0);
        ASSERT_LT(fraction, 1.0);
    }
}

TEST(Rng, StreamsSeededAlikeRepeatAndStayIndependent)
{
    R7F_RNG_STATE a, b, other;
    r7f_srand(&a, 2024);
    r7f_srand(&b, 2024);
    r7f_srand(&other, 99);
    for(int i = 0; i < 100; i++)
    {
        ASSERT_EQ(r7f_rand(&a), r7f_rand(&b));
        if(i % 3 == 0)
            r7f_rand(&other);
    }
    EXPECT_EQ(a, b);
}

/* A count of 0 or less cannot divide; it still advances the stream and gives 0. */
TEST(Rng, RandomOfNoChoicesGivesZeroAndStillSteps)
{
    for(int n : {0, -5})
    {
        R7F_RNG_STATE state = 1, reference = 1;
        EXPECT_EQ(r7f_random(&state, n), 0);
        r7f_rand(&reference);
        EXPECT_EQ(state, reference);
    }
}
