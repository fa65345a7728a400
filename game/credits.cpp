/* credits: the credits list (the project's own work, then the libraries and tools
   the build uses), its scrolling and drawing, and the privacy notice. */
#include "game/credits.h"
#include "game/credits_internal.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/text.h"
#include "game/title.h"
#include "game/title_internal.h"
#include "r7f/r7f.h"

#include <cstdio>

// Flattens a table of headed sections into lines with fixed y positions, then scrolls them all by
// lowering one shared offset. qb_credits_initialize has to run first, since it fills the lines and
// resets the flags. Each tick the logic moves the offset, select may add further steps, and
// drawing adds the offset to each line's y and skips what lies outside the view. The end of the
// list or a back press returns to the title; the privacy notice keeps no state of its own and
// simply waits for a press.
#define QB_OURS "The Quorblex developers"
#define QB_LEAD "The Quorblex lead developer"

/* Every line fits a 4:3 screen in the credits font with a margin on both sides. */
const QB_CREDITS_SECTION qb_credits_section[] = {
    {"Producer", {QB_OURS}, 1},
    {"Game Design", {QB_OURS, QB_LEAD}, 2},
    {"Programming", {QB_OURS}, 1},
    {"Level Art", {"Painted in code with NumPy"}, 1},
    {"Story", {QB_OURS}, 1},
    {"Cinema Art", {"Drawn in code with Pillow"}, 1},
    {"Cinema Storyboard", {QB_OURS}, 1},
    {"Cinema Programming", {QB_OURS}, 1},
    {"Additional Graphics", {"Drawn in code with NumPy"}, 1},
    {"Sound", {"Synthesized with NumPy", "Encoded with vorbis-tools"}, 2},
    {"Music", {"Written by our sequencer", "Played on our synthesizer", QB_OURS}, 3},
    {"Testing",
     {QB_OURS, QB_LEAD, "Unit tests in GoogleTest", "Robot players under Xvfb", "AddressSanitizer checks",
      "UBSanitizer checks", "ThreadSanitizer checks", "Fuzzing with libFuzzer", "Benchmarks for speed",
      "A robot's casual games", "A robot's puzzle games", "A robot's guru games"},
     12},
    {"Third Party Code",
     {"Allegro 5", "curl", "FreeType", "libpng", "libogg and libvorbis", "zlib", "DUMB", "SCOWL word lists",
      "naughty-words list", "Quicksand font", "GoogleTest", "Google Benchmark"},
     12},
    {"Third Party Tools",
     {"CMake", "GCC", "Clang", "Python", "Pillow", "NumPy", "vorbis-tools", "Xvfb", "Git", "pkg-config",
      "PulseAudio", "X11 utilities"},
     12},
};
// Follows the table by itself, but the count inside each section is written by hand: one too high
// would pass a null entry to snprintf, one too low would drop the last entry.
const int qb_credits_sections = sizeof(qb_credits_section) / sizeof(qb_credits_section[0]);

const char qb_privacy_text[] =
    "Information We Collect:\n\nWe collect only enough information to process your request. With regards to this "
    "software, that entails storing any scores you submit to our leaderboards (includes your profile name, score, "
    "and top word information).\n\nWhat We Do with Your Information:\n\nYour leaderboard data is accessible to "
    "everyone, so it is advisable to not put personal information you don't want to share in your screen name.";

static constexpr float qb_credits_start = 480.0f;
static constexpr float qb_credits_entry_step = 36.0f;
static constexpr float qb_credits_heading_step = 128.0f;
// Added to the last entry's y, not to that of a heading.
static constexpr float qb_credits_closing_step = 480.0f;
static constexpr float qb_credits_gone = -40.0f;

// Appends one line; once the list is full, further lines are dropped without notice. The font is
// only borrowed, so it must outlive the list.
static void qb_add_credit_line(QB_CREDITS *credits, const char *text, R7F_FONT *font, ALLEGRO_COLOR color, float y)
{
    if(credits->count >= QB_CREDITS_MAX_LINES)
        return;
    QB_CREDIT_LINE *line = &credits->line[credits->count++];
    // Cuts a text longer than 63 characters and still terminates it.
    snprintf(line->text, sizeof(line->text), "%s", text);
    line->font = font;
    line->color = color;
    line->y = y;
}

// Lays the sections out from y 0 downwards: the first heading is at 0 and its entry at 36, the
// second heading at 164 and its entries at 200 and 236. The origin is ignored. Without an instance
// the lines get a null font, so they still scroll and end but are not drawn.
void qb_credits_initialize(QB_CREDITS *credits, int, QB_INSTANCE *instance)
{
    R7F_FONT *font = instance ? instance->font[QB_CREDITS_FONT] : nullptr;
    ALLEGRO_COLOR green = al_map_rgba_f(0.2f, 1.0f, 0.2f, 1.0f);
    ALLEGRO_COLOR white = al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
    credits->count = 0;
    float y = 0.0f;
    for(int s = 0; s < qb_credits_sections; s++)
    {
        if(s > 0)
            y += qb_credits_heading_step;
        qb_add_credit_line(credits, qb_credits_section[s].heading, font, green, y);
        for(int e = 0; e < qb_credits_section[s].count; e++)
        {
            y += qb_credits_entry_step;
            qb_add_credit_line(credits, qb_credits_section[s].entry[e], font, white, y);
        }
    }
    // Here y is still that of the last entry, 3500 with this table, which puts the closing lines
    // at 3980 and 4016.
    qb_add_credit_line(credits, "You Are Truly", font, white, y + qb_credits_closing_step);
    qb_add_credit_line(credits, "Enlightened!", font, white, y + qb_credits_closing_step + qb_credits_entry_step);
    // The scrolling sets done but does not clear it, so a second showing would end at once without
    // this reset.
    credits->done = false;
    credits->fast = false;
    credits->scroll = qb_credits_start;
}

void qb_credits_logic(QB_CREDITS *credits)
{
    credits->scroll -= 1.0f;
    // The count test keeps an empty list from reading line -1; such a list is never done. With the
    // last line at 4016 and a start of 480, plain scrolling needs 4537 ticks to bring it below
    // -40.
    if(credits->count > 0 && credits->scroll + credits->line[credits->count - 1].y < qb_credits_gone)
        credits->done = true;
}

bool qb_credit_line_visible(float y, float line_height, float top, float bottom)
{
    // y is the line's upper edge, so a line stays visible until its full height and 4 units more
    // have passed the top. With height 30 and top 0, y -34 shows and -35 does not; y equal to
    // bottom does not.
    return y >= top - line_height - 4.0f && y < bottom;
}

void qb_credits_render(QB_CREDITS *credits)
{
    ALLEGRO_COLOR black = al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f);
    ALLEGRO_COLOR shadow = al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f);
    for(int i = 0; i < credits->count; i++)
    {
        const QB_CREDIT_LINE &line = credits->line[i];
        float y = credits->scroll + line.y;
        // The font is tested first, so that no line height is asked of a null font.
        if(!line.font ||
           !qb_credit_line_visible(y, r7f_get_font_line_height(line.font), r7f_default_view->visible_top,
                                   r7f_default_view->visible_bottom))
            continue;
        qb_draw_text(line.font, line.color, black, shadow, 427.0f, y, 8.0f, 0.0f,
                     QB_TEXT_FLAG_CENTRE | QB_TEXT_FLAG_SHADOW, line.text);
    }
}

static void qb_credits_fast_steps(QB_CREDITS *credits)
{
    // Fifteen steps on top of the normal one make sixteen a tick. Steps beyond the end only lower
    // the scroll further, as done stays set.
    for(int i = 0; i < 15; i++)
        qb_credits_logic(credits);
}

// Speed follows the fast flag, not select.held: a button already down when the credits open has no
// effect until it is pressed anew.
void qb_credits_speed_logic(QB_CREDITS *credits, const QB_USER_INPUT_ACTION &select)
{
    if(select.pressed)
    {
        /* a press released in the same tick is a tap: it must not leave fast on */
        credits->fast = !select.released;
        if(credits->fast)
            qb_credits_fast_steps(credits);
    }
    else if(select.released)
        credits->fast = false;
    else if(credits->fast)
        qb_credits_fast_steps(credits);
}

static void qb_credits_back_to_title(QB_INSTANCE *instance)
{
    // Drops the touch that ended the credits, so that the title does not react to it as well.
    r7f_clear_touch_state();
    // When the main menu is already current, previous_menu is left alone instead of being
    // overwritten with the main menu itself.
    if(instance->current_menu != QB_MENU_MAIN)
    {
        instance->previous_menu = instance->current_menu;
        instance->current_menu = QB_MENU_MAIN;
    }
    qb_menu_set_current_selection(-1, instance);
    instance->state = QB_STATE_TITLE;
}

void qb_title_credits_logic(QB_INSTANCE *instance)
{
    _qb_animate_title_logo(instance);
    qb_title_word_logic(instance);
    // The normal step and the fast steps both come before the test of done, so an end reached in
    // either leaves on the same tick.
    qb_credits_logic(&instance->credits);
    qb_credits_speed_logic(&instance->credits, instance->user_input.select);
    if(instance->credits.done || instance->user_input.back.pressed)
        qb_credits_back_to_title(instance);
}

void qb_title_credits_render(QB_INSTANCE *instance)
{
    _qb_draw_title_bg(instance);
    qb_credits_render(&instance->credits);
}

void qb_privacy_logic(QB_INSTANCE *instance)
{
    _qb_animate_title_logo(instance);
    qb_title_word_logic(instance);
    // Only the state changes here; unlike leaving the credits, this keeps the current menu and its
    // selection.
    if(instance->user_input.select.pressed || instance->user_input.back.pressed)
    {
        r7f_clear_touch_state();
        instance->state = QB_STATE_TITLE;
    }
}

void qb_privacy_render(QB_INSTANCE *instance)
{
    _qb_draw_title_bg(instance);
    const R7F_VIEW *view = r7f_get_current_view();
    // The box keeps 32 units free at each side of the visible area, hence 64 off its width.
    qb_draw_text_box(instance->box, instance->font[1], al_map_rgba_f(0.85f, 0.85f, 0.85f, 0.85f),
                     al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), view->visible_left + 32.0f, 240.0f,
                     view->visible_right - view->visible_left - 64.0f, QB_TEXT_BOX_CENTRE_Y, instance->tick,
                     qb_privacy_text);
}

