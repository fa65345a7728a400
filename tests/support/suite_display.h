// A fixture with one display for its whole test suite, made w x h when the suite
// starts (the GL driver keeps some memory per display made); each test draws to
// its back buffer and is skipped when no display could be made. Base is the
// fixture the display tests extend; its SetUp runs only when there is a display.
#ifndef QB_TEST_SUITE_DISPLAY_H
#define QB_TEST_SUITE_DISPLAY_H

#include "support/test_images.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

template <int W, int H, class Base = ::testing::Test>
class QbSuiteDisplayTest : public Base
{
protected:
    static inline ALLEGRO_DISPLAY *display = nullptr;

    static void SetUpTestSuite()
    {
        if(al_is_system_installed())
            display = qb_create_suite_display(W, H);
    }
    static void TearDownTestSuite()
    {
        qb_destroy_suite_display(&display);
    }
    void SetUp() override
    {
        if(!display)
            GTEST_SKIP() << "no display";
        Base::SetUp();
        al_set_target_backbuffer(display);
    }
    void TearDown() override
    {
        if(display)
            Base::TearDown();
    }
};

#endif
