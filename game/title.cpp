/* title: the title's pictures and logo, the menu table's creation, the letter and
   word animations, the title states and the hand-over to a game. */
#include "game/title.h"
#include "game/title_internal.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/menu_main.h"
#include "game/music_queue.h"
#include "game/overlays.h"
#include "game/player.h"
#include "game/preferences.h"
#include "game/random.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/session_states.h"
#include "game/startup.h"
#include "game/text.h"
#include "modules/cinema.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/r7f.h"

#include <cstdio>
#include <cstdlib>

// Loads the title screen's art, moves and draws its letters, words and menu, and turns the chosen
// mode into a running game. qb_title_load_data fetches the pictures and the logo, while
// qb_title_init makes the menus and puts words and letters at their start; both keep their results
// in the QB_INSTANCE that is handed from call to call. A title state has a logic function, which
// steps the animations, and a render function, which draws background, words, foreground, logo and
// menu in that order. The hand-over waits for the fade, frees the art and starts the game, and
// returns to the main menu if that fails.
static const char *const QB_TITLE_LOGO_NAME = "quorblex";
static const char *const QB_TITLE_THEME = "data/music/theme.ogg";
static const int QB_TITLE_FADE_TICKS = 60;
static const int QB_TITLE_LOGO_ATLAS = 512;
static const int QB_TITLE_WORD_FONT = 0;
static const float QB_TITLE_WORD_ALPHA = 0.125f;
/* a bounded search for an uncensored word before a walk over the whole list */
static const int QB_TITLE_WORD_DRAWS = 4096;

static const float QB_LETTER_REST_Y = 64.0f;
// Negative speeds lift a letter, as y grows downwards. With 0.125 added per step the speed reaches
// 0 after 10 steps, and the letter has then risen 1.25 + 1.125 + ... + 0.125 = 6.875, from 64 to
// 57.125.
static const float QB_LETTER_HOP_SPEED = -1.25f;
static const float QB_LETTER_HOP_GRAVITY = 0.125f;
static const float QB_LETTER_FALL_SPEED = 20.0f;
static const float QB_LETTER_FALL_GROWTH = 0.5f;
// With 0.5 added per tick, a bounce begun at -5 comes nearest to the viewer at depth -27.5 after
// 10 ticks and is back at 0 on the 21st.
static const float QB_LETTER_BOUNCE_SPEED = -5.0f;
static const float QB_LETTER_FLY_OFF_SPEED = -15.0f;

static bool qb_title_default_initialize(QB_INSTANCE *instance, int flags)
{
    return qb_game_initialize(instance, flags);
}

// Both ways of starting a game, with and without an intro, call through this table instead of
// naming the functions, so replacing an entry changes the whole hand-over.
QB_TITLE_HAND_OVER qb_title_hand_over = {qb_title_default_initialize, qb_load_cinema_script};

/* ---- data ------------------------------------------------------------------ */

/* the two full-screen pictures, background first */
static const struct
{
    int slot;
    const char *name;
} qb_title_picture[] = {
    {QB_BITMAP_TITLE_BACKGROUND, "data/graphics/core/title_bg.ini"},
    {QB_BITMAP_TITLE_FOREGROUND, "data/graphics/core/title_fg.ini"},
};

// Turns the plain name into the one for the given scale before loading. With threaded set, the
// picture may still be decoding on return, so its load has to be finished before use, as
// qb_title_take_picture does.
static R7F_BITMAP *qb_title_load_picture(const char *name, int flags, float scale, bool threaded)
{
    char scaled[QB_SCALED_NAME_SIZE];
    return r7f_load_bitmap(qb_scaled_name(scaled, sizeof(scaled), name, scale), flags, threaded);
}

/* The failure line of a picture the title cannot show; it names the picture's file. */
static void qb_title_picture_failed(const char *name, float scale)
{
    char scaled[QB_SCALED_NAME_SIZE], file[R7F_PATH_SIZE];
    qb_scaled_name(scaled, sizeof(scaled), name, scale);
    r7f_log(R7F_LOG_ERROR, "Failed to load the title picture %s!",
            qb_described_file(scaled, qb_bitmap_sections, file, sizeof(file)));
}

void qb_title_start_loading_pictures(QB_INSTANCE *instance)
{
    for(const auto &picture : qb_title_picture)
        if(!instance->bitmap[picture.slot])
            instance->bitmap[picture.slot] = qb_title_load_picture(picture.name, 0, instance->resource_scale, true);
}

/* A picture still decoding from the early start is waited for, any other one loaded
   again; either way with the cover of what can show. */
static bool qb_title_take_picture(int slot, const char *name, R7F_BITMAP_COVER *cover, QB_INSTANCE *instance)
{
    R7F_BITMAP *&picture = instance->bitmap[slot];
    // A decode that failed on a worker does not end the title load: control falls through to a
    // second, direct load, and an error is logged when that yields nothing either.
    if(r7f_bitmap_loading(picture) && r7f_finish_bitmap_load(picture, cover))
        return true;
    r7f_destroy_bitmap(picture);
    picture = qb_title_load_picture(name, 0, instance->resource_scale, false);
    r7f_measure_bitmap_cover(picture, cover);
    if(!picture)
        qb_title_picture_failed(name, instance->resource_scale);
    return picture != nullptr;
}

static bool qb_title_load_pictures(QB_INSTANCE *instance)
{
    float scale = instance->resource_scale;
    /* the letters first: pictures decoding on workers get that long to finish */
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
    {
        char name[64];
        // One file per letter, picked by position: logo_q.ini first, logo_x.ini eighth.
        // QB_TITLE_LOGO_NAME therefore needs at least QB_TITLE_LETTERS characters.
        snprintf(name, sizeof(name), "data/graphics/core/logo_%c.ini", QB_TITLE_LOGO_NAME[i]);
        instance->title.letter[i].bitmap = qb_title_load_picture(name, R7F_BITMAP_PAD_ALL, scale, false);
        if(!instance->title.letter[i].bitmap)
        {
            qb_title_picture_failed(name, scale);
            return false;
        }
    }
    int size = static_cast<int>(QB_TITLE_LOGO_ATLAS * scale);
    instance->title.logo_atlas = r7f_create_atlas(size, size);
    if(!instance->title.logo_atlas)
        return false;
    // All letters must be loaded by now, as the loop reads through each bitmap pointer without a
    // check. Sharing one page lets Allegro batch them while drawing is held.
    for(QB_TITLE_LETTER &letter : instance->title.letter)
        r7f_add_bitmap_to_atlas(instance->title.logo_atlas, &letter.bitmap->bitmap, 0);
    /* full-screen layers drawn every frame: what cannot show is left out */
    R7F_BITMAP_COVER *covers[] = {&instance->title.background_cover, &instance->title.foreground_cover};
    for(int i = 0; i < 2; i++)
        if(!qb_title_take_picture(qb_title_picture[i].slot, qb_title_picture[i].name, covers[i], instance))
            return false;
    return true;
}

/* Destroys the logo's letters and atlas and clears their fields. */
static void qb_title_free_logo(QB_INSTANCE *instance)
{
    // The letters go before the atlas they were packed into. Clearing the fields means that a
    // second call, such as the one after a failed load, meets null instead of a destroyed bitmap.
    for(QB_TITLE_LETTER &letter : instance->title.letter)
    {
        r7f_destroy_bitmap(letter.bitmap);
        letter.bitmap = nullptr;
    }
    r7f_destroy_atlas(instance->title.logo_atlas);
    instance->title.logo_atlas = nullptr;
}

bool qb_title_load_data(QB_INSTANCE *instance, bool stop_timer)
{
    /* a reload on the way back to the title replaces what an earlier load kept;
       pictures still decoding from the early start are waited for instead */
    qb_title_free_logo(instance);
    // With the timer stopped, the time spent loading does not pile up as logic ticks to catch up
    // on. The flag also remembers that there was a timer, so the restart below matches the stop.
    bool stopped = stop_timer && r7f_timer;
    if(stopped)
        al_stop_timer(r7f_timer);
    bool loaded = qb_title_load_pictures(instance);
    if(!loaded)
        qb_title_free_data(instance);
    if(stopped)
        al_start_timer(r7f_timer);
    return loaded;
}

void qb_title_free_data(QB_INSTANCE *instance)
{
    qb_title_free_logo(instance);
    for(int slot : {QB_BITMAP_TITLE_BACKGROUND, QB_BITMAP_TITLE_FOREGROUND})
    {
        r7f_destroy_bitmap(instance->bitmap[slot]);
        instance->bitmap[slot] = nullptr;
    }
}

/* ---- menus and placement ---------------------------------------------------- */

static R7F_GUI *qb_create_empty_menu(QB_INSTANCE *)
{
    return r7f_create_gui(0, 0);
}

/* the fixed menus, in the order they are made at start-up */
static const struct
{
    int id;
    R7F_GUI *(*create)(QB_INSTANCE *instance);
} qb_title_fixed_menu[] = {
    {QB_MENU_EMPTY, qb_create_empty_menu},
    {QB_MENU_MAIN, qb_create_main_menu},
    {QB_MENU_GAME, qb_create_game_menu},
    {QB_MENU_GAME_OVER, qb_create_game_over_menu},
    {QB_MENU_GAME_PAUSED, qb_create_game_paused_menu},
    {QB_MENU_SCENE_PAUSED, qb_create_scene_paused_menu},
    {QB_MENU_TUTORIAL, qb_create_tutorial_menu},
    {QB_MENU_GAME_EXIT, qb_create_game_exit_menu},
    {QB_MENU_QUIT, qb_create_quit_menu},
    {QB_MENU_RETRY, qb_create_retry_menu},
    {QB_MENU_PROFILE_UNLOCK, qb_create_profile_unlock_menu},
    {QB_MENU_GAME_OVERLAY, qb_create_game_overlay_menu},
    {QB_MENU_MUSIC_OVERLAY, qb_create_music_overlay_menu},
};

void qb_place_title_letters(QB_INSTANCE *instance)
{
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
    {
        QB_TITLE_LETTER *letter = &instance->title.letter[i];
        letter->x = 235.0f + 48.0f * static_cast<float>(i);
        letter->y = QB_LETTER_REST_Y;
        letter->vertical_speed = QB_LETTER_HOP_SPEED;
        letter->falling = true;
        letter->depth_speed = QB_LETTER_FALL_SPEED;
        // Each letter starts 20 * 10.5 = 210 farther in front than the one before, a delay of ten
        // or eleven ticks at 20 per tick. The first starts at -427 and touches the screen on tick
        // 22, the second at -637 on tick 32, the eighth at -1897 on tick 95.
        letter->depth = -(static_cast<float>(i) * 20.0f * 10.5f) - 427.0f;
        /* the even letters are lifted half a hop once, so the logo rests alternately */
        while(i % 2 == 0 && letter->vertical_speed < 0.0f)
            qb_title_tile_logic(letter, false, true, false);
        instance->title.order[i] = letter;
    }
}

bool qb_title_init(QB_INSTANCE *instance)
{
    qb_set_menu_driver(instance);
    for(const auto &fixed : qb_title_fixed_menu)
    {
        r7f_destroy_gui(instance->menu[fixed.id]);
        instance->menu[fixed.id] = fixed.create(instance);
        if(!instance->menu[fixed.id])
            return false;
    }
    // The dictionary has to be in place by now: without it each word gets entry -1, and
    // qb_title_word_logic does not try such words again.
    for(QB_TITLE_WORD &word : instance->title.word)
        qb_generate_title_word(&word, instance);
    qb_place_title_letters(instance);
    return true;
}

void qb_title_exit(QB_INSTANCE *instance)
{
    // Walks the whole table and not just the rows of qb_title_fixed_menu, so a menu that other
    // code stored there is freed too.
    for(R7F_GUI *&menu : instance->menu)
    {
        r7f_destroy_gui(menu);
        menu = nullptr;
    }
}

/* ---- the logo ---------------------------------------------------------------- */

void qb_title_tile_logic(QB_TITLE_LETTER *letter, bool skip_hop, bool skip_depth, bool fly_off)
{
    // The two halves are stepped separately: qb_place_title_letters runs the hop alone to set the
    // resting heights, and _qb_animate_title_logo runs the depth alone, so the heights stay as
    // they were placed.
    if(!skip_hop)
    {
        letter->y += letter->vertical_speed;
        letter->vertical_speed += QB_LETTER_HOP_GRAVITY;
        if(letter->y >= QB_LETTER_REST_Y)
        {
            letter->vertical_speed = QB_LETTER_HOP_SPEED;
            letter->y = QB_LETTER_REST_Y;
        }
    }
    if(skip_depth)
        return;
    letter->depth += letter->depth_speed;
    if(letter->falling)
        letter->depth_speed += QB_LETTER_FALL_GROWTH;
    // Reaching the screen plane ends the fall. The depth is set to exactly 0 so that the overshoot
    // does not carry into the bounce: the first letter goes from -7 to 13 on tick 22 and is put
    // back to 0.
    if(letter->depth >= 0.0f)
    {
        letter->depth = 0.0f;
        letter->depth_speed = fly_off ? QB_LETTER_FLY_OFF_SPEED : QB_LETTER_BOUNCE_SPEED;
        // Without growth the speed stays at -15, so the letter keeps moving towards the viewer and
        // does not return. One that is still on its way in first falls to the screen and leaves
        // from there.
        if(fly_off)
            letter->falling = false;
    }
    else if(letter->depth_speed > QB_LETTER_FALL_SPEED)
        letter->depth_speed = QB_LETTER_FALL_SPEED;
}

int _qb_title_tile_sorter(const void *a, const void *b)
{
    const QB_TITLE_LETTER *first = *static_cast<const QB_TITLE_LETTER *const *>(a);
    const QB_TITLE_LETTER *second = *static_cast<const QB_TITLE_LETTER *const *>(b);
    // Larger depth first paints the farther letters before the nearer ones that may overlap them.
    // The depths are compared and not subtracted, because a difference such as 0.5 would become 0
    // as an int and count as equal.
    if(first->depth > second->depth)
        return -1;
    return first->depth < second->depth ? 1 : 0;
}

void _qb_animate_title_logo(QB_INSTANCE *instance)
{
    bool fly_off = instance->state == QB_STATE_TITLE_EXIT;
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
    {
        qb_title_tile_logic(&instance->title.letter[i], true, false, fly_off);
        if(!instance->title.order[i])
            instance->title.order[i] = &instance->title.letter[i];
    }
    qsort(instance->title.order, QB_TITLE_LETTERS, sizeof(instance->title.order[0]), _qb_title_tile_sorter);
}

float qb_title_shadow_alpha(float depth)
{
    if(depth < -200.0f)
        return 0.0f;
    if(depth < -30.0f)
        return (depth + 200.0f) * 0.25f / 170.0f;
    return 0.25f;
}

/* ---- floating words ----------------------------------------------------------- */

/* A random uncensored entry, or -1 when the dictionary has none. */
static int32_t qb_title_pick_entry(const QB_DICTIONARY *dictionary)
{
    if(!dictionary || dictionary->count <= 0 || !dictionary->entry)
        return -1;
    int32_t entry = 0;
    for(int draw = 0; draw < QB_TITLE_WORD_DRAWS; draw++)
    {
        entry = qb_rand() % dictionary->count;
        if(!dictionary->entry[entry].censored)
            return entry;
    }
    // The walk starts at the last entry drawn and wraps around the end, so each entry is looked at
    // once: with 5 entries and a last draw of 3 it goes 3, 4, 0, 1, 2. Getting past it means that
    // all are censored.
    for(int32_t step = 0; step < dictionary->count; step++)
    {
        int32_t candidate = (entry + step) % dictionary->count;
        if(!dictionary->entry[candidate].censored)
            return candidate;
    }
    return -1;
}

void qb_generate_title_word(QB_TITLE_WORD *word, QB_INSTANCE *instance)
{
    *word = QB_TITLE_WORD{};
    word->entry = qb_title_pick_entry(instance->dictionary);
    if(word->entry < 0)
        return;
    R7F_RNG_STATE *rng = &instance->rng_state;
    word->x = static_cast<float>(r7f_drand(rng) * 1014.0 - 160.0);
    word->x_speed = static_cast<float>(2.0 * r7f_drand(rng) - 1.0);
    word->y = static_cast<float>(r7f_drand(rng) * 640.0 - 160.0);
    word->y_speed = static_cast<float>(2.0 * r7f_drand(rng) - 1.0);
    word->alpha = 0.0f;
    word->alpha_step = 0.01f;
    // Gives 60 to 239 ticks. At 0.01 per tick a word with 60 climbs to about 0.6 before it fades
    // again, while one with 200 stays at 1 for roughly its last 100 ticks.
    word->fade_in_ticks = qb_rand() % 180 + 60;
}

void qb_title_word_logic(QB_INSTANCE *instance)
{
    for(QB_TITLE_WORD &word : instance->title.word)
    {
        if(word.entry < 0)
            continue;
        word.x += word.x_speed;
        word.y += word.y_speed;
        if(word.fade_in_ticks > 0)
        {
            word.alpha += word.alpha_step;
            if(word.alpha > 1.0f)
                word.alpha = 1.0f;
            word.fade_in_ticks--;
            continue;
        }
        word.alpha -= word.alpha_step;
        if(word.alpha > 0.0f)
            continue;
        qb_generate_title_word(&word, instance);
        // The current tick already counts as the new word's first. The test keeps the counter from
        // dropping below 0 when no entry was found.
        if(word.fade_in_ticks > 0)
            word.fade_in_ticks--;
    }
}

void qb_title_word_render(R7F_FONT *font, float alpha_factor, QB_INSTANCE *instance)
{
    for(const QB_TITLE_WORD &word : instance->title.word)
    {
        const char *text = word.entry >= 0 ? qb_get_dictionary_word(instance->dictionary, word.entry) : nullptr;
        if(!text)
            continue;
        r7f_draw_text(font, qb_alpha_color(r7f_color_black, word.alpha * alpha_factor), word.x, word.y, 0.0f, 0,
                      text);
    }
}

/* ---- drawing -------------------------------------------------------------------- */

static void qb_draw_title_picture(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover)
{
    if(!bitmap)
        return;
    // Centres the picture on (427, 240), so one 854 wide starts at x 0.
    // qb_title_background_hides_display repeats these terms; a change of place has to be made in
    // both.
    r7f_draw_covered_bitmap(bitmap, cover, r7f_color_white, 427.0f - bitmap->target_width * 0.5f,
                            240.0f - bitmap->target_height * 0.5f, 0.0f);
}

void _qb_draw_title_bg(QB_INSTANCE *instance)
{
    qb_draw_title_picture(instance->bitmap[QB_BITMAP_TITLE_BACKGROUND], &instance->title.background_cover);
    al_hold_bitmap_drawing(true);
    qb_title_word_render(instance->font[QB_TITLE_WORD_FONT], QB_TITLE_WORD_ALPHA, instance);
    qb_draw_title_picture(instance->bitmap[QB_BITMAP_TITLE_FOREGROUND], &instance->title.foreground_cover);
    al_hold_bitmap_drawing(false);
}

/* Whether the background, opaque and placed as drawn, reaches every pixel of the
   clipping rectangle. */
static bool qb_title_background_hides_display(const QB_INSTANCE *instance)
{
    const R7F_BITMAP *bitmap = instance->bitmap[QB_BITMAP_TITLE_BACKGROUND];
    const R7F_BITMAP_COVER *cover = &instance->title.background_cover;
    // In doubt the answer is no: an unmeasured cover or a picture that is not opaque gives false,
    // and the caller clears the display. The clipping rectangle has to be set before the call.
    return bitmap && cover->known && cover->opaque &&
           r7f_scaled_rotated_bitmap_covers_clip(bitmap, 0.0f, 0.0f, 427.0f - bitmap->target_width * 0.5f,
                                                 240.0f - bitmap->target_height * 0.5f, 0.0f, 0.0f, 1.0f, 1.0f);
}

static bool qb_title_shows_logo(int menu)
{
    return menu == QB_MENU_MAIN || menu == QB_MENU_GAME || menu == QB_MENU_QUIT;
}

static void qb_draw_title_logo(QB_INSTANCE *instance)
{
    // The shadows lie on the screen plane and are all drawn before the first letter, so no
    // letter's shadow darkens its neighbour.
    for(const QB_TITLE_LETTER *letter : instance->title.order)
        if(letter)
            r7f_draw_bitmap(letter->bitmap, al_map_rgba_f(0.0f, 0.0f, 0.0f, qb_title_shadow_alpha(letter->depth)),
                            letter->x, letter->y, 0.0f, 0);
    for(const QB_TITLE_LETTER *letter : instance->title.order)
        if(letter)
            r7f_draw_bitmap(letter->bitmap, r7f_color_white, letter->x, letter->y, letter->depth, 0);
}

void qb_title_render(QB_INSTANCE *instance)
{
    /* the video mode row may have just changed the display: start from a clean one,
       unless the opaque background is about to cover all of it */
    if(instance->current_menu == QB_MENU_OPTIONS && r7f_display)
    {
        // Clearing is confined to the clipping rectangle, so that is widened to the whole display
        // first, and the test below asks about the same rectangle.
        al_set_clipping_rectangle(0, 0, al_get_display_width(r7f_display), al_get_display_height(r7f_display));
        if(!qb_title_background_hides_display(instance))
            al_clear_to_color(al_map_rgb_f(0.0f, 0.0f, 0.0f));
        r7f_select_view(r7f_default_view);
    }
    _qb_draw_title_bg(instance);
    al_hold_bitmap_drawing(true);
    if(qb_title_shows_logo(instance->current_menu))
        qb_draw_title_logo(instance);
    qb_title_render_menu(instance);
    al_hold_bitmap_drawing(false);
}

/* ---- states ---------------------------------------------------------------------- */

void qb_title_logic(QB_INSTANCE *instance)
{
    qb_enter_text(instance->text_entry, instance);
    qb_title_process_menu(instance->current_menu, instance);
    /* during the first-run setup the letters wait in front of the screen */
    bool setup = instance->current_menu == QB_MENU_OPTIONS && instance->preference[QB_PREFERENCE_FIRST_RUN] != 0;
    if(!setup)
        _qb_animate_title_logo(instance);
    qb_title_word_logic(instance);
}

static bool qb_fade_running(const QB_INSTANCE *instance)
{
    // A missing effects object counts as no fade, so the states that wait for one move on at once
    // instead of hanging.
    return instance->effects && instance->effects->ticks_left > 0;
}

void qb_title_exit_logic(QB_INSTANCE *instance)
{
    _qb_animate_title_logo(instance);
    qb_title_word_logic(instance);
    if(!qb_fade_running(instance))
        r7f_exit();
}

void qb_title_exit_render(QB_INSTANCE *instance)
{
    qb_title_render(instance);
}

static void qb_title_fade_in(QB_INSTANCE *instance)
{
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f),
               QB_TITLE_FADE_TICKS);
}

static const QB_STORY_MODE *qb_title_story(const QB_INSTANCE *instance)
{
    const QB_LEVEL_LIST *list = instance->level_list;
    int index = instance->game.mode - QB_MODE_STORY;
    // The index counts story modes from QB_MODE_STORY, which itself is 0. A story beyond the end
    // of the list, or no list at all, gives null, and the game then starts like one without a
    // story.
    if(!qb_game_mode_is_story(instance->game.mode) || !list || !list->stories || index >= list->story_count)
        return nullptr;
    return &list->stories[index];
}

/* A story begun from its intro: the intro script runs over the game when it loads. */
static bool qb_title_start_story_intro(QB_INSTANCE *instance, const QB_STORY_MODE *story)
{
    instance->game.players[0].start_level = story->first_level;
    qb_stop_fade(instance->effects);
    qb_destroy_cinema(instance->cinema);
    instance->cinema = story->intro_script
                           ? qb_title_hand_over.load_cinema_script(story->intro_script, instance->resource_scale)
                           : nullptr;
    if(!instance->cinema)
    {
        bool started = qb_title_hand_over.game_initialize(instance, 0);
        // Set even when the start failed: qb_title_to_game_logic sees the false result and puts
        // the title state back.
        instance->state = QB_STATE_GAME;
        return started;
    }
    qb_set_cinema_view_callbacks(instance->cinema, qb_game_view_logic, qb_game_view_render);
    instance->game.board_animates_in = false;
    /* the intro's end starts this same game again and counts it then */
    bool started = qb_title_hand_over.game_initialize(instance, QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_UNCOUNTED);
    instance->state = QB_STATE_GAME_INTRO;
    return started;
}

static bool qb_title_start_game(QB_INSTANCE *instance)
{
    const QB_STORY_MODE *story = qb_title_story(instance);
    // A negative start level means from the beginning: a story gets its first level and intro,
    // other modes level 0. Music mode keeps the negative value, and a level of 0 or more skips the
    // intro.
    if(instance->game.mode != QB_MODE_MUSIC && instance->game.players[0].start_level < 0)
    {
        if(story)
            return qb_title_start_story_intro(instance, story);
        instance->game.players[0].start_level = 0;
    }
    qb_title_fade_in(instance);
    instance->game.board_animates_in = false;
    bool started = qb_title_hand_over.game_initialize(instance, 0);
    // While the tutorial is still due the name is left out here; _qb_tutorial_end scrolls it when
    // the real game begins.
    if(started && story && !qb_player_needs_tutorial(instance))
        qb_game_scroll_level_name(instance);
    return started;
}

/* A game that cannot start leaves the player on the title rather than a black screen. */
static void qb_title_return_after_failed_start(QB_INSTANCE *instance)
{
    r7f_log(R7F_LOG_ERROR, "Failed to start the game!");
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
    qb_title_load_data(instance, true);
    instance->state = QB_STATE_TITLE;
    qb_select_menu(QB_MENU_MAIN, instance);
    qb_play_music(instance->music_queue, QB_TITLE_THEME);
    qb_title_fade_in(instance);
}

void qb_title_to_game_logic(QB_INSTANCE *instance)
{
    _qb_animate_title_logo(instance);
    qb_title_word_logic(instance);
    if(qb_fade_running(instance))
        return;
    // Not freed sooner, because qb_title_to_game_render still draws these pictures for as long as
    // the fade runs.
    qb_title_free_data(instance);
    if(!qb_title_start_game(instance))
        qb_title_return_after_failed_start(instance);
}

void qb_title_to_game_render(QB_INSTANCE *instance)
{
    qb_title_render(instance);
}
