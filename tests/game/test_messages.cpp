/* Tests for on-screen messages: placement, motion and lifetimes tick by tick, the
   queue's capacity and order, and drawing through a recording font. */
#include "game/instance.h"
#include "game/messages.h"
#include "r7f/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

struct DrawCall
{
    std::string text;
    float x, y, z;
    int flags;
    float r, g, b, a;
};

std::vector<DrawCall> draw_calls;
int glyph_width = 10; /* units per byte of text */
int line_height = 40;

/* Measures every byte as glyph_width units; records each text drawn. */
const R7F_FONT_ENGINE fake_engine = {
    [](const char *, ALLEGRO_FILE *, int, int) -> void * { return nullptr; },
    nullptr,
    [](void *) {},
    [](const void *, const char *text) { return static_cast<int>(strlen(text)) * glyph_width; },
    [](const void *) { return line_height; },
    [](const void *, ALLEGRO_COLOR, float, float, float, int) {},
    [](const void *, int) { return glyph_width; },
    [](const void *, int, int *, int *, int *, int *) { return false; },
    [](const void *, int, int) { return glyph_width; },
    [](const void *, ALLEGRO_COLOR color, float x, float y, float z, float, int flags, const char *text) {
        DrawCall call = {text, x, y, z, flags, 0, 0, 0, 0};
        al_unmap_rgba_f(color, &call.r, &call.g, &call.b, &call.a);
        draw_calls.push_back(call);
    },
    nullptr,
};

class MessagesTest : public ::testing::Test
{
protected:
    int dummy = 0;
    R7F_FONT font = {};
    QB_MESSAGE_QUEUE queue = {};

    void SetUp() override
    {
        font.ops = &fake_engine;
        font.data = &dummy;
        glyph_width = 10;
        line_height = 40;
        draw_calls.clear();
    }

    /* a text of n bytes, so that it measures 10 n */
    static std::string text_of(int n)
    {
        return std::string(static_cast<size_t>(n), 'a');
    }

    int add(int kind, const std::string &text, QB_INSTANCE *instance = nullptr)
    {
        return qb_add_message(&queue, kind, text.c_str(), &font, 7, instance);
    }

    /* Runs the queue until it is empty; the ticks that took. */
    int ticks_until_empty(bool all, int limit = 10000)
    {
        int ticks = 0;
        while(queue.count > 0 && ticks < limit)
        {
            qb_message_logic(&queue, all);
            ticks++;
        }
        return ticks;
    }
};

/* A 200-wide banner: its target is 247; 49 growing steps put it at 859.5 with
   speed 24.5, it lands exactly on the target after 49 ticks and holds 120. */
TEST_F(MessagesTest, BannerEntersLandsHoldsAndLeaves)
{
    ASSERT_EQ(add(QB_MESSAGE_BANNER, text_of(20)), 1);
    QB_MESSAGE *m = &queue.message[0];
    EXPECT_FLOAT_EQ(m->x, 859.5f);
    EXPECT_FLOAT_EQ(m->y, 220.0f);
    EXPECT_FLOAT_EQ(m->velocity, -24.5f);
    EXPECT_EQ(m->phase, QB_MESSAGE_BANNER_PHASE_ENTER);
    EXPECT_EQ(m->user, 7);

    struct Row
    {
        int tick;
        float x;
        int phase;
    };
    const Row rows[] = {
        {1, 835.0f, 0},  {2, 811.0f, 0},  {48, 247.5f, 0}, {49, 247.0f, 1},
        {50, 247.0f, 1}, {168, 247.0f, 1}, {169, 247.0f, 2}, {170, 246.5f, 2},
        {171, 245.5f, 2},
    };
    int tick = 0;
    for(const Row &row : rows)
    {
        while(tick < row.tick)
        {
            qb_message_logic(&queue, false);
            tick++;
        }
        ASSERT_EQ(queue.count, 1) << "tick " << row.tick;
        EXPECT_FLOAT_EQ(m->x, row.x) << "tick " << row.tick;
        EXPECT_EQ(m->phase, row.phase) << "tick " << row.tick;
    }
}

/* The banner is removed exactly when x + w < 0, not when it merely touches 0. */
TEST_F(MessagesTest, BannerIsRemovedOnceItsRightEndPassesZero)
{
    add(QB_MESSAGE_BANNER, text_of(20));
    float last_x = 0.0f;
    int ticks = 0;
    while(queue.count > 0 && ticks < 10000)
    {
        last_x = queue.message[0].x;
        qb_message_logic(&queue, false);
        ticks++;
        if(queue.count > 0)
        {
                EXPECT_GE(queue.message[0].x + 200.0f, 0.0f) << "tick " << ticks;
        }
    }
    EXPECT_EQ(queue.count, 0);
    EXPECT_GE(last_x + 200.0f, 0.0f);
    /* 49 entering, 120 holding, then accelerating: v = -0.5 k, x = 247 - 0.25 k (k + 1)
       first below -200 at k = 42 */
    EXPECT_EQ(ticks, 49 + 120 + 42);
}

/* A text as wide as the screen still starts at 854 or beyond and leaves only once
   its right end passes 0; a target at 854 or beyond starts there, still. */
TEST_F(MessagesTest, WideBannersStartOffTheRightEdge)
{
    add(QB_MESSAGE_BANNER, text_of(60)); /* 600 wide: target 47 */
    EXPECT_GE(queue.message[0].x, 854.0f);
    float target = 347.0f - 300.0f;
    int ticks = 0;
    while(queue.message[0].phase == QB_MESSAGE_BANNER_PHASE_ENTER && ticks++ < 1000)
        qb_message_logic(&queue, false);
    EXPECT_FLOAT_EQ(queue.message[0].x, target);

    QB_MESSAGE_QUEUE far = {};
    glyph_width = -20; /* a negative width puts the target at 347 + 10 n */
    qb_add_message(&far, QB_MESSAGE_BANNER, text_of(60).c_str(), &font, 0, nullptr);
    EXPECT_FLOAT_EQ(far.message[0].x, 347.0f + 600.0f);
    EXPECT_FLOAT_EQ(far.message[0].velocity, 0.0f);
    qb_message_logic(&far, false);
    EXPECT_EQ(far.message[0].phase, QB_MESSAGE_BANNER_PHASE_HOLD);
    EXPECT_FLOAT_EQ(far.message[0].x, 947.0f);
}

/* A notice drops 0.5 a tick for 60 ticks, holds until its timer passes 179, then
   rises and is gone once above -30: 61 rising ticks. */
TEST_F(MessagesTest, NoticeDropsHoldsAndRises)
{
    add(QB_MESSAGE_NOTICE, "notice");
    QB_MESSAGE *m = &queue.message[0];
    EXPECT_FLOAT_EQ(m->x, 427.0f);
    EXPECT_FLOAT_EQ(m->y, -30.0f);
    struct Row
    {
        int tick;
        float y;
        int count;
    };
    const Row rows[] = {
        {1, -29.5f, 1}, {60, 0.0f, 1}, {179, 0.0f, 1}, {180, -0.5f, 1}, {239, -30.0f, 1}, {240, 0.0f, 0},
    };
    int tick = 0;
    for(const Row &row : rows)
    {
        while(tick < row.tick)
        {
            qb_message_logic(&queue, false);
            tick++;
        }
        ASSERT_EQ(queue.count, row.count) << "tick " << row.tick;
        if(row.count)
        {
                EXPECT_FLOAT_EQ(m->y, row.y) << "tick " << row.tick;
        }
    }
}

/* Pop-ups start one (points) or two (praise) lines above the character, rise 0.5
   a tick and are removed on the tick their timer reaches 60. */
TEST_F(MessagesTest, PopupsStartOverTheCharacterAndLastSixtyTicks)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
    ASSERT_NE(instance, nullptr);
    instance->game.players[0].sprite.x = 96.0f;
    instance->game.players[0].sprite.y = 144.0f;
    add(QB_MESSAGE_POPUP_HIGH, "Great Word!", instance);
    add(QB_MESSAGE_POPUP, "1200", instance);
    free(instance);

    EXPECT_FLOAT_EQ(queue.message[0].x, 179.0f + 96.0f + 24.0f);
    EXPECT_FLOAT_EQ(queue.message[0].y, 72.0f + 144.0f - 80.0f);
    EXPECT_FLOAT_EQ(queue.message[1].x, 179.0f + 96.0f + 24.0f);
    EXPECT_FLOAT_EQ(queue.message[1].y, 72.0f + 144.0f - 40.0f);

    for(int tick = 1; tick < 60; tick++)
    {
        qb_message_logic(&queue, true);
        ASSERT_EQ(queue.count, 2) << "tick " << tick;
    }
    EXPECT_FLOAT_EQ(queue.message[1].y, 176.0f - 29.5f);
    qb_message_logic(&queue, true);
    EXPECT_EQ(queue.count, 0);
}

/* With all false only slot 0 moves, so a second banner waits in slot 1 until the
   first has left, then slides in from its own start. */
TEST_F(MessagesTest, SecondBannerWaitsForTheFirst)
{
    add(QB_MESSAGE_BANNER, text_of(20));
    add(QB_MESSAGE_BANNER, text_of(30));
    QB_MESSAGE second = queue.message[1];
    int ticks = 0;
    while(queue.count == 2 && ticks++ < 10000)
    {
        qb_message_logic(&queue, false);
        if(queue.count == 2)
        {
                EXPECT_EQ(memcmp(&queue.message[1], &second, sizeof(second)), 0);
        }
    }
    ASSERT_EQ(queue.count, 1);
    EXPECT_EQ(ticks, 49 + 120 + 42);
    EXPECT_EQ(std::string(queue.message[0].text), text_of(30));
    EXPECT_FLOAT_EQ(queue.message[0].x, second.x);
    qb_message_logic(&queue, false);
    EXPECT_FLOAT_EQ(queue.message[0].x, second.x + second.velocity);
}

/* Removing a message in the middle keeps the later ones in order. */
TEST_F(MessagesTest, RemovalKeepsTheOrderOfLaterMessages)
{
    add(QB_MESSAGE_POPUP, "a");
    for(int i = 0; i < 30; i++)
        qb_message_logic(&queue, true);
    add(QB_MESSAGE_POPUP, "b");
    add(QB_MESSAGE_NOTICE, "c");
    add(QB_MESSAGE_POPUP, "d");
    for(int i = 0; i < 30; i++)
        qb_message_logic(&queue, true);
    ASSERT_EQ(queue.count, 3);
    EXPECT_STREQ(queue.message[0].text, "b");
    EXPECT_STREQ(queue.message[1].text, "c");
    EXPECT_STREQ(queue.message[2].text, "d");
    EXPECT_EQ(queue.message[2].timer, 30);
}

/* The queue holds 16; the 17th is dropped and the count returned unchanged. */
TEST_F(MessagesTest, SeventeenthMessageIsDropped)
{
    for(int i = 1; i <= QB_MAX_MESSAGES; i++)
        EXPECT_EQ(add(QB_MESSAGE_POPUP, std::to_string(i)), i);
    EXPECT_EQ(add(QB_MESSAGE_POPUP, "17"), QB_MAX_MESSAGES);
    EXPECT_EQ(queue.count, QB_MAX_MESSAGES);
    EXPECT_STREQ(queue.message[QB_MAX_MESSAGES - 1].text, "16");
}

/* Texts are cut to 63 bytes, never in the middle of a character. */
TEST_F(MessagesTest, LongTextsAreCutAtACharacterBoundary)
{
    add(QB_MESSAGE_NOTICE, text_of(100));
    EXPECT_EQ(strlen(queue.message[0].text), 63u);
    std::string accented = text_of(62) + "\xC3\xA9" + "z";
    add(QB_MESSAGE_NOTICE, accented);
    EXPECT_EQ(std::string(queue.message[1].text), text_of(62));
    qb_add_message(&queue, QB_MESSAGE_NOTICE, nullptr, &font, 0, nullptr);
    EXPECT_STREQ(queue.message[2].text, "");
}

/* A level or player name is drawn as it stands, conversion marks and all. */
TEST_F(MessagesTest, NamesAreDrawnLiterally)
{
    add(QB_MESSAGE_BANNER, "%s%n%x");
    qb_render_messages(&queue, false);
    ASSERT_EQ(draw_calls.size(), 2u);
    for(const DrawCall &call : draw_calls)
        EXPECT_EQ(call.text, "%s%n%x");
    EXPECT_FLOAT_EQ(draw_calls[0].z, 0.0f);
    EXPECT_FLOAT_EQ(draw_calls[0].a, 0.75f);
    EXPECT_FLOAT_EQ(draw_calls[0].r, 0.0f);
    EXPECT_FLOAT_EQ(draw_calls[1].z, -8.0f);
    EXPECT_FLOAT_EQ(draw_calls[1].r, 1.0f);
    EXPECT_FLOAT_EQ(draw_calls[1].x, queue.message[0].x);
}

/* With all false only slot 0 is drawn; with all true every slot in order. */
TEST_F(MessagesTest, RenderDrawsSlotZeroOrEverySlot)
{
    add(QB_MESSAGE_NOTICE, "one");
    add(QB_MESSAGE_NOTICE, "two");
    qb_render_messages(&queue, false);
    ASSERT_EQ(draw_calls.size(), 2u);
    EXPECT_EQ(draw_calls[1].text, "one");
    EXPECT_EQ(draw_calls[1].flags, R7F_FONT_ALIGN_CENTER);
    draw_calls.clear();
    qb_render_messages(&queue, true);
    ASSERT_EQ(draw_calls.size(), 4u);
    EXPECT_EQ(draw_calls[1].text, "one");
    EXPECT_EQ(draw_calls[3].text, "two");
    QB_MESSAGE_QUEUE empty = {};
    draw_calls.clear();
    qb_render_messages(&empty, false);
    EXPECT_TRUE(draw_calls.empty());
}

/* A pop-up is fully opaque for 30 ticks and fades to 1/30 in its last drawn tick;
   its shadow keeps a quarter of the text's alpha. */
TEST_F(MessagesTest, PopupFadesOverItsSecondHalf)
{
    add(QB_MESSAGE_POPUP, "900");
    struct Row
    {
        int timer;
        float a;
    };
    const Row rows[] = {{0, 1.0f}, {29, 1.0f}, {30, 1.0f}, {45, 0.5f}, {59, 1.0f / 30.0f}};
    int timer = 0;
    for(const Row &row : rows)
    {
        while(timer < row.timer)
        {
            qb_message_logic(&queue, true);
            timer++;
        }
        ASSERT_EQ(queue.message[0].timer, row.timer);
        draw_calls.clear();
        qb_render_messages(&queue, true);
        ASSERT_EQ(draw_calls.size(), 2u);
        EXPECT_NEAR(draw_calls[0].a, 0.25f * row.a, 1e-6) << "timer " << row.timer;
        EXPECT_FLOAT_EQ(draw_calls[0].z, 0.0f);
        EXPECT_NEAR(draw_calls[1].a, row.a, 1e-6) << "timer " << row.timer;
        EXPECT_NEAR(draw_calls[1].r, row.a, 1e-6) << "timer " << row.timer;
        EXPECT_FLOAT_EQ(draw_calls[1].z, -8.0f);
        EXPECT_EQ(draw_calls[1].flags, R7F_FONT_ALIGN_CENTER);
    }
}

} // namespace
