/* screen: the game screen, drawn in the order the layers overlap. */
#include "game/screen.h"
#include "game/screen_internal.h"
#include "game/board.h"
#include "game/effects.h"
#include "game/input.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/messages.h"
#include "game/particles.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/shapes.h"
#include "game/sprites.h"
#include "modules/dictionary.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/gui.h"
#include "r7f/view.h"

#include <allegro5/allegro_primitives.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Draws one frame of the game from back to front: background, board with its sprites, meters, the
// word and score, then the side panel's lists, the magnifier, the overlay menu and the messages.
// The code reads the play state, the timers and the eased values without advancing them, so
// drawing a frame twice gives the same picture. Bitmap drawing is held for batching through most
// of the frame; the board layer ends the hold and the meters start it again, so those two steps
// must stay in that order. Text is drawn as a shadow at depth 0 first, then in colour at
// QB_TEXT_DEPTH.
#define QB_BITMAP_LIFE         0
#define QB_BITMAP_LEVEL        1
#define QB_BITMAP_LEVEL_FILL   2
#define QB_BITMAP_LIFE_FILL    3
#define QB_BITMAP_LIFE_OVERLAY 4
#define QB_BITMAP_POPUP        5

#define QB_ANIMATION_GURU       4
#define QB_ANIMATION_HEALTH_BOX 7
#define QB_ANIMATION_SELECTOR   9
#define QB_ANIMATION_LIGHT_BULB 10
#define QB_ANIMATION_HOURGLASS  26

#define QB_FONT_SMALL   0
#define QB_FONT_LARGE   2
#define QB_FONT_OUTLINE 4
/* room the magnifier's letter leaves on each side inside the pop-up's width */
#define QB_MAGNIFIER_MARGIN 7.0f

#define QB_LIST_ROWS      5
#define QB_RECENT_ROWS    6
// Top words rest at y 96 to 192, and the sixth row used while a word is inserted lies at 216, just
// above the second header at 240. The recent words rest at 264 to 384.
#define QB_ROW_HEIGHT     24.0f
#define QB_TOP_LIST_Y     72.0f
#define QB_RECENT_LIST_Y  240.0f
#define QB_LIST_MARGIN    16.0f
#define QB_TEXT_SIZE      1024

static ALLEGRO_COLOR _qb_green(void)
{
    return al_map_rgba(0, 189, 82, 255);
}

static ALLEGRO_COLOR _qb_white(void)
{
    return al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
}

static ALLEGRO_COLOR _qb_shadow(float alpha)
{
    // A quarter black at full alpha; the factor lets a shadow fade together with its word.
    return al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f * alpha);
}

static ALLEGRO_COLOR _qb_refused(void)
{
    return al_map_rgba_f(1.0f, 0.5f, 0.5f, 1.0f);
}

static float _qb_width(const R7F_BITMAP *bitmap)
{
    // A missing bitmap counts as size 0, so the layout sums still work without it.
    return bitmap ? bitmap->target_width : 0.0f;
}

static float _qb_height(const R7F_BITMAP *bitmap)
{
    return bitmap ? bitmap->target_height : 0.0f;
}

static const R7F_ANIMATION_FRAME *_qb_first_frame(const R7F_ANIMATION *animation)
{
    if(!animation || !animation->data || animation->data->frames <= 0)
        return nullptr;
    return animation->data->frame[0];
}

static const QB_PLAYER *_qb_player(const QB_INSTANCE *instance)
{
    return &instance->game.players[0];
}

static bool _qb_hover_on_board(const QB_PLAYER *player)
{
    // The hovered tile can lie off the board. This test must pass before the hover position is
    // used as an index into the tiles.
    return player->hover_column >= 0 && player->hover_column < QB_BOARD_COLUMNS && player->hover_row >= 0 &&
           player->hover_row < QB_BOARD_ROWS;
}

static bool _qb_standing_or_hopping(const QB_PLAYER *player)
{
    return player->motion == QB_PLAYER_MOTION_STAND || player->motion == QB_PLAYER_MOTION_HOP;
}

/* ---- pure pieces ----------------------------------------------------------- */

/* A hop cost too small to add up to the meter would count for ever; the hint stops
   at the most it can show. */
static const int QB_MAX_MOVES_SHOWN = 9999;

int qb_game_moves_left(float life, float cost)
{
    // Written as negated comparisons so that a NaN also gives 0, as does an empty meter or a free
    // hop.
    if(!(life > 0.0f) || !(cost > 0.0f))
        return 0;
    float sum = QB_MAX_LIFE - life;
    int n = 0;
    // Counts hops until the meter is used up, the emptying hop included. Life 10 at a cost of 3.6
    // starts at 90 and goes 93.6, 97.2, 100.8, so 3 is shown.
    while(sum < QB_MAX_LIFE && n < QB_MAX_MOVES_SHOWN)
    {
        sum += cost;
        n++;
    }
    return n;
}

float qb_game_moves_left_alpha(float life)
{
    // The hint is faint at most: 0.125 up to half life, then fading out, with 0.0625 at 75 and 0
    // at 100.
    if(life <= 50.0f)
        return 0.125f;
    return (1.0f - (life - 50.0f) / 50.0f) * 0.125f;
}

bool qb_game_word_exchangeable(const QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    // A valid word can be handed in under any mode. An invalid one counts only where the mode
    // takes it, and only if it has letters.
    return player->word_valid || (instance->game.invalid_words_exchangeable && player->word_length > 0);
}

void _qb_truncate_text(R7F_FONT *font, char *text, int size)
{
    int length = static_cast<int>(strlen(text));
    bool cut = false;
    // Drops one character at a time from the end until the rest fits or nothing is left. The width
    // is measured without the dots, which are added afterwards.
    while(length > 0 && r7f_get_text_width(font, text) > QB_WORD_LIST_WIDTH)
    {
        text[--length] = 0;
        cut = true;
    }
    // The 4 stands for three dots and the terminating zero, all copied at once.
    if(cut && length + 4 <= size)
        memcpy(text + length, "...", 4);
}

void qb_draw_truncated_textf(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, const char *format, ...)
{
    char text[QB_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    // The limit holds back three bytes so that the dots have room after a cut. Longer output is
    // shortened by vsnprintf and stays terminated.
    vsnprintf(text, sizeof(text) - 3, format, args);
    va_end(args);
    _qb_truncate_text(font, text, sizeof(text));
    r7f_draw_text(font, color, x, y, z, R7F_FONT_ALIGN_RIGHT, text);
}

/* ---- word lists ------------------------------------------------------------ */

void qb_game_render_word_list_header(R7F_FONT *font, const char *text, float x, float y, bool shadow)
{
    // The x handed in is the panel's right edge; the text ends 16 pixels to the left of it.
    if(shadow)
        r7f_draw_text(font, _qb_shadow(1.0f), x - QB_LIST_MARGIN, y, 0.0f, R7F_FONT_ALIGN_RIGHT, text);
    else
        r7f_draw_text(font, _qb_green(), x - QB_LIST_MARGIN, y, QB_TEXT_DEPTH, R7F_FONT_ALIGN_RIGHT, text);
}

void qb_game_render_word_list_word(const QB_DICTIONARY *dictionary, R7F_FONT *font, int index, float x, float y,
                                   float alpha, bool shadow)
{
    const char *word = qb_get_dictionary_word(dictionary, index);
    // An index outside the dictionary draws nothing and leaves its row blank.
    if(!word)
        return;
    // Both passes go through the same truncation, so the shadow is cut at the same letter as the
    // word. The coloured pass scales all four channels, as premultiplied alpha needs for a plain
    // fade.
    if(shadow)
        qb_draw_truncated_textf(font, _qb_shadow(alpha), x - QB_LIST_MARGIN, y, 0.0f, "%s", word);
    else
        qb_draw_truncated_textf(font, al_map_rgba_f(alpha, alpha, alpha, alpha), x - QB_LIST_MARGIN, y, QB_TEXT_DEPTH,
                                "%s", word);
}

void qb_game_render_top_words_list(float x, bool shadow, QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    R7F_FONT *font = instance->font[QB_FONT_SMALL];
    qb_game_render_word_list_header(font, "Top Words", x, QB_TOP_LIST_Y, shadow);
    float t = static_cast<float>(player->best_timer);
    int place = player->best_insert_position;
    // At rest no more than five rows show. While the timer runs, all held words are drawn, so that
    // the one pushed to sixth place can be seen leaving.
    int rows = player->best_timer > 0 ? player->best_count : std::min(player->best_count, QB_LIST_ROWS);
    for(int i = 0; i < rows; i++)
    {
        float y = QB_TOP_LIST_Y + QB_ROW_HEIGHT * (i + 1);
        // The inserted word stays in its row and fades in as the timer falls: at 18 of 24 its
        // alpha is 0.25, at 0 it is full.
        float alpha = 1.0f;
        if(player->best_timer > 0 && i == place)
            alpha = 1.0f - t / QB_LIST_ANIMATION_TICKS;
        else if(player->best_timer > 0 && i > place)
        {
            // Words below the inserted one start a row higher, where they stood before, and slide
            // down. With place 1 and t 18, row 2 is at 120 + 6 = 126 on its way from 120 to 144.
            y = QB_TOP_LIST_Y + QB_ROW_HEIGHT * i;
            if(place != QB_MAX_BEST_WORDS - 1)
                y -= t - QB_LIST_ANIMATION_TICKS;
            // The sixth row fades out over the same ticks in which the new word fades in.
            alpha = i < QB_LIST_ROWS ? 1.0f : t / QB_LIST_ANIMATION_TICKS;
        }
        qb_game_render_word_list_word(instance->dictionary, font, player->best_words[i], x, y, alpha, shadow);
    }
}

void qb_game_render_recent_words_list(float x, bool shadow, QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    R7F_FONT *font = instance->font[QB_FONT_SMALL];
    int n = player->word_count;
    float w = static_cast<float>(player->words_timer);
    float fade_in = 1.0f - w / QB_LIST_ANIMATION_TICKS;
    // Scrolling is needed only when an older word has to make room. With six words or fewer the
    // rows stay put and the newest one fades in at its place.
    if(n > QB_RECENT_ROWS && player->words_timer > 0)
    {
        // Seven rows are drawn during the scroll: the six that stay and the one leaving at the
        // top.
        int first = n - QB_RECENT_ROWS - 1;
        for(int i = first; i < n; i++)
        {
            float alpha = i == first ? w / QB_LIST_ANIMATION_TICKS : (i == n - 1 ? fade_in : 1.0f);
            // The list moves up one row as w falls from 24 to 0. With ten words and w 12, the
            // leaving word 3 is at 252 and the newest at 396, both at alpha 0.5; at 0 the newest
            // reaches 384, which is its resting place in the other branch, so nothing jumps.
            float y = QB_RECENT_LIST_Y + w + QB_ROW_HEIGHT * (i - first);
            qb_game_render_word_list_word(instance->dictionary, font, player->words[i], x, y, alpha, shadow);
        }
    }
    else
    {
        // With ten words and no timer this starts at index 4; with fewer than six it starts at 0
        // and the lower rows stay empty.
        int first = std::max(0, n - QB_RECENT_ROWS);
        for(int i = first; i < n; i++)
        {
            float alpha = i == n - 1 && player->words_timer > 0 ? fade_in : 1.0f;
            float y = QB_RECENT_LIST_Y + QB_ROW_HEIGHT * (i - first + 1);
            qb_game_render_word_list_word(instance->dictionary, font, player->words[i], x, y, alpha, shadow);
        }
    }
    // Drawn after the rows because the leaving word slides up to the header's own line.
    qb_game_render_word_list_header(font, "Recent Words", x, QB_RECENT_LIST_Y, shadow);
}

/* ---- board layer ----------------------------------------------------------- */

static void _qb_render_selector(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    // No selector while the character drops in or flies away, nor with the hover off the board.
    if(!_qb_standing_or_hopping(player) || !_qb_hover_on_board(player))
        return;
    ALLEGRO_COLOR tint;
    bool own = player->hover_column == player->column && player->hover_row == player->row;
    // On the player's own tile the colour tells whether the word can be exchanged, but only while
    // standing. During a hop that tile is tinted by reach like any other.
    if(own && player->motion == QB_PLAYER_MOTION_STAND)
        tint = qb_game_word_exchangeable(instance) ? _qb_green() : _qb_refused();
    else
        tint = player->hover_reachable ? _qb_white() : al_map_rgba_f(0.8f, 0.8f, 0.8f, 0.8f);
    r7f_draw_animation(instance->animation[QB_ANIMATION_SELECTOR], tint, instance->game.transition_timer,
                       static_cast<float>(QB_BOARD_X + QB_BOARD_TILE_SIZE * player->hover_column),
                       static_cast<float>(QB_BOARD_Y + QB_BOARD_TILE_SIZE * player->hover_row), 0.0f, 0);
}

static void _qb_render_board_layer(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    qb_board_render(instance);
    // Starts 36 pixels left of and above the board, leaving a margin for sprites at the edge; the
    // selector, flashes, sprites and debris are cut off beyond it.
    r7f_set_clipping_rectangle(QB_BOARD_X - 36, QB_BOARD_Y - 36, 408, 408);
    _qb_render_selector(instance);
    qb_render_particle_list(instance->game_particles, QB_PARTICLE_FLASH);
    // Shadows get a pass of their own before the sprites. In a single loop a later sprite's shadow
    // would fall across one already drawn.
    for(int i = 0; i < game->sprite_draw_count; i++)
        qb_sprite_shadow_render(game->sprite_draw_list[i], instance);
    for(int i = 0; i < game->sprite_draw_count; i++)
        qb_sprite_render(game->sprite_draw_list[i], instance);
    qb_render_particle_list(instance->game_particles, QB_PARTICLE_DEBRIS);
    // Ending the hold puts the batched sprites on the screen while the board's clip still applies.
    // It stays off until _qb_render_meters turns it on again.
    al_hold_bitmap_drawing(false);
    r7f_set_clipping_rectangle(0, 0, r7f_virtual_display_width, r7f_virtual_display_height);
    const QB_GURU_APPARITION *apparition = &game->apparition;
    // Comes after the clip is widened, so it may reach past the board. It rises as its size grows:
    // size 40 puts its top at 48.
    if(apparition->active)
        r7f_draw_animation(instance->animation[QB_ANIMATION_GURU], apparition->color, 0, QB_BOARD_X,
                           88.0f - apparition->size, 0.0f, 0);
}

/* ---- meters ---------------------------------------------------------------- */

static void _qb_life_colors(const QB_INSTANCE *instance, ALLEGRO_COLOR *frame, ALLEGRO_COLOR *fill)
{
    const QB_PLAYER *player = _qb_player(instance);
    float f = player->freeze;
    // A sawtooth: 1 at every sixtieth tick, 0.5 thirty ticks later, then back to 1 with a jump.
    float pulse = 1.0f - static_cast<float>(instance->tick % 60) / 60.0f;
    *frame = qb_fade_color(al_map_rgba(255, 50, 95, 255), al_map_rgba(101, 188, 255, 255), f);
    *fill = qb_fade_color(_qb_green(), al_map_rgba(193, 223, 255, 255), f);
    // At 10 life or less the fill blinks towards white. The hourglass suppresses the blinking.
    if(player->life <= 10.0f && !(player->powers & QB_POWER_HOURGLASS))
        *fill = qb_fade_color(*fill, _qb_white(), pulse);
    // The frame blinks as well once life is used up, but only until life_empty is set and only in
    // the game state itself.
    if(player->life <= 0.0f && !player->life_empty && instance->state == QB_STATE_GAME)
        *frame = qb_fade_color(*frame, _qb_white(), 1.0f - static_cast<float>(instance->tick % 60) / 50.0f);
}

static float _qb_hop_cost(const QB_INSTANCE *instance)
{
    if(instance->game.mode == QB_MODE_GURU)
        return QB_GURU_HOP_COST;
    const QB_LEVEL_LIST *list = instance->level_list;
    int level = _qb_player(instance)->level;
    // A cost of 0 for a level outside the list makes qb_game_moves_left return 0, which hides the
    // hint.
    if(!list || !list->entries || level < 0 || level >= list->count)
        return 0.0f;
    return list->entries[level].life_decrease;
}

static void _qb_render_moves_left(QB_INSTANCE *instance, float scale)
{
    const QB_PLAYER *player = _qb_player(instance);
    if(!instance->game.life_meter_on || (player->powers & QB_POWER_HOURGLASS) || player->life <= 0.0f)
        return;
    // The number follows the real life while its position below follows the eased shown_life, so
    // the count changes at once and the text glides after it.
    int n = qb_game_moves_left(player->life, _qb_hop_cost(instance));
    if(n <= 0)
        return;
    R7F_FONT *font = instance->font[QB_FONT_SMALL];
    float x = QB_BOARD_X - _qb_width(instance->bitmap[QB_BITMAP_LIFE]);
    // Places the number one text line above the top of the fill. With a fill 200 pixels high the
    // scale is 0.5, so a shown life of 50 puts that top 100 pixels below the board's.
    float y = QB_BOARD_Y + (QB_MAX_LIFE - player->shown_life) / scale - r7f_get_font_line_height(font);
    char text[16];
    snprintf(text, sizeof(text), "%d", n);
    r7f_draw_text(font, al_map_rgba_f(0.0f, 0.0f, 0.0f, qb_game_moves_left_alpha(player->life)), x, y, 0.0f,
                  R7F_FONT_ALIGN_CENTER, text);
}

static void _qb_render_meters(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    const R7F_BITMAP *life = instance->bitmap[QB_BITMAP_LIFE];
    const R7F_BITMAP *fill = instance->bitmap[QB_BITMAP_LIFE_FILL];
    ALLEGRO_COLOR frame_color, fill_color;
    _qb_life_colors(instance, &frame_color, &fill_color);
    al_hold_bitmap_drawing(true);
    float fill_height = _qb_height(fill);
    // Life units per pixel of the fill. The 1.0 stands in when the bitmap is missing and avoids a
    // division by zero.
    float scale = fill_height > 0.0f ? QB_MAX_LIFE / fill_height : 1.0f;
    float xl = QB_BOARD_X - _qb_width(life) - 16.0f;
    r7f_draw_bitmap(life, frame_color, xl, QB_BOARD_Y, 0.0f, 0);
    // Cuts the fill from the top so that it drains downwards. At 200 pixels high and a shown life
    // of 30 it keeps 60 pixels and top is 140; the same offset is used in the source and on the
    // screen, so the picture itself does not move.
    float top = std::max(0.0f, fill_height - player->shown_life / scale);
    r7f_draw_bitmap_region(fill, fill_color, 0.0f, top, _qb_width(fill), fill_height - top, xl, QB_BOARD_Y + top, 0.0f,
                           0);
    r7f_draw_bitmap(instance->bitmap[QB_BITMAP_LIFE_OVERLAY], _qb_white(), xl, QB_BOARD_Y, 0.0f, 0);
    const R7F_BITMAP *level = instance->bitmap[QB_BITMAP_LEVEL];
    const R7F_BITMAP *level_fill = instance->bitmap[QB_BITMAP_LEVEL_FILL];
    float yl = 444.0f - _qb_height(level) / 2.0f;
    r7f_draw_bitmap(level, _qb_white(), QB_BOARD_X, yl, 0.0f, 0);
    float fill_width = _qb_width(level_fill);
    // Only the progress within the current step shows: 165 leaves 15, a tenth of the width. At an
    // exact multiple the bar is empty and the fill is skipped.
    float w = static_cast<float>(player->shown_progress % QB_STORY_PROGRESS_STEP) * fill_width / QB_STORY_PROGRESS_STEP;
    if(w > 0.0f)
        r7f_draw_bitmap_region(level_fill, _qb_white(), std::max(0.0f, fill_width - w - 1.0f), 0.0f, w,
                               _qb_height(level_fill), QB_BOARD_X + 1.0f, yl, 0.0f, 0);
    _qb_render_moves_left(instance, scale);
    qb_render_particle_list(instance->game_particles, QB_PARTICLE_FALL);
    qb_render_particle_list(instance->game_particles, QB_PARTICLE_DRIFT);
}

/* ---- panel ----------------------------------------------------------------- */

static void _qb_render_word(QB_INSTANCE *instance)
{
    R7F_FONT *font = instance->font[QB_FONT_OUTLINE];
    // The extra room holds the brackets and spaces around the longest word.
    char text[QB_MAX_WORD_LENGTH + 8];
    snprintf(text, sizeof(text), "( %s )", _qb_player(instance)->word);
    r7f_draw_text(font, _qb_shadow(1.0f), 347.0f, 20.0f, 0.0f, R7F_FONT_ALIGN_CENTER, text);
    ALLEGRO_COLOR color = qb_game_word_exchangeable(instance) ? _qb_white() : _qb_refused();
    r7f_draw_text(font, color, 347.0f, 20.0f, QB_TEXT_DEPTH, R7F_FONT_ALIGN_CENTER, text);
}

static void _qb_render_score(QB_INSTANCE *instance)
{
    R7F_FONT *font = instance->font[QB_FONT_OUTLINE];
    float x = instance->game.panel_x;
    // Measuring a sample with six digits fixes the label's place, so it does not shift when the
    // score gains a digit.
    float w = r7f_get_text_width(font, "Score: 000000");
    char score[16];
    snprintf(score, sizeof(score), "%d", _qb_player(instance)->score);
    r7f_draw_text(font, _qb_shadow(1.0f), x - 16.0f - w, 24.0f, 0.0f, 0, "Score:");
    r7f_draw_text(font, _qb_green(), x - 16.0f - w - 1.0f, 24.0f, QB_TEXT_DEPTH, 0, "Score:");
    r7f_draw_text(font, _qb_shadow(1.0f), x - 16.0f, 24.0f, 0.0f, R7F_FONT_ALIGN_RIGHT, score);
    r7f_draw_text(font, _qb_white(), x - 16.0f, 24.0f, QB_TEXT_DEPTH, R7F_FONT_ALIGN_RIGHT, score);
}

static void _qb_render_panel_dim(QB_INSTANCE *instance)
{
    float x = instance->game.panel_x;
    // At 854 the panel is fully off the screen and nothing is dimmed.
    if(x >= 854.0f)
        return;
    // The rectangle is a primitive and not part of the held bitmap batch. Ending the hold first
    // makes sure that what was drawn before ends up beneath it.
    al_hold_bitmap_drawing(false);
    // The darkening grows as the panel slides in: with its edge at 427 the alpha is 1 / 2.9, about
    // 0.34.
    al_draw_filled_rectangle(0.0f, 0.0f, 854.0f, 480.0f, al_map_rgba_f(0.0f, 0.0f, 0.0f, ((854.0f - x) / 427.0f) / 2.9f));
    al_hold_bitmap_drawing(true);
}

static const R7F_ANIMATION *_qb_powerup_animation(QB_INSTANCE *instance, char code)
{
    switch(code)
    {
        case QB_TILE_LIGHT_BULB: return instance->animation[QB_ANIMATION_LIGHT_BULB];
        case QB_TILE_HEALTH_BOX: return instance->animation[QB_ANIMATION_HEALTH_BOX];
        case QB_TILE_HOURGLASS: return instance->animation[QB_ANIMATION_HOURGLASS];
        default: return nullptr;
    }
}

static void _qb_render_magnifier(QB_INSTANCE *instance)
{
    const QB_PLAYER *player = _qb_player(instance);
    // Shown only while a touch is held, and the board test here is what makes the tile lookup
    // below valid.
    if(instance->input_type != QB_INPUT_TOUCH || !instance->user_input.select.held ||
       !_qb_standing_or_hopping(player) || !_qb_hover_on_board(player))
        return;
    char code = instance->game.tiles[player->hover_row * QB_BOARD_COLUMNS + player->hover_column].letter;
    if(code == QB_TILE_EMPTY || code == QB_TILE_UNFILLED)
        return;
    const R7F_BITMAP *popup = instance->bitmap[QB_BITMAP_POPUP];
    float cx = 203.0f + QB_BOARD_TILE_SIZE * player->hover_column;
    float top = 72.0f + QB_BOARD_TILE_SIZE * player->hover_row;
    // Centred on the tile's column, with the pop-up's bottom edge at top.
    r7f_draw_bitmap(popup, _qb_white(), cx - _qb_width(popup) / 2.0f, top - _qb_height(popup), 0.0f, 0);
    const R7F_ANIMATION *animation = _qb_powerup_animation(instance, code);
    if(animation)
    {
        // The first frame's width centres the power-up; without a frame it starts at the centre
        // line instead.
        const R7F_ANIMATION_FRAME *frame = _qb_first_frame(animation);
        float w = frame ? frame->width : 0.0f;
        r7f_draw_animation(animation, _qb_white(), 0, cx - w / 2.0f, 16.0f + QB_BOARD_TILE_SIZE * player->hover_row,
                           0.0f, 0);
        return;
    }
    // Three bytes are just enough for the longest text, Qu with its zero.
    char text[3] = {code, 0, 0};
    if(code == 'Q')
        strcpy(text, "Qu");
    qb_draw_tile_text(instance->font[QB_FONT_LARGE], al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), cx,
                      18.0f + QB_BOARD_TILE_SIZE * player->hover_row, _qb_width(popup) - 2.0f * QB_MAGNIFIER_MARGIN,
                      text);
}

void qb_game_render(QB_INSTANCE *instance)
{
    qb_game_level_bg_render(instance);
    al_hold_bitmap_drawing(true);
    _qb_render_board_layer(instance);
    _qb_render_meters(instance);
    _qb_render_word(instance);
    _qb_render_score(instance);
    _qb_render_panel_dim(instance);
    float x = instance->game.panel_x;
    // Each list is drawn whole as shadows before its coloured pass, so no shadow darkens a
    // neighbouring word.
    qb_game_render_top_words_list(x, true, instance);
    qb_game_render_top_words_list(x, false, instance);
    qb_game_render_recent_words_list(x, true, instance);
    qb_game_render_recent_words_list(x, false, instance);
    _qb_render_magnifier(instance);
    R7F_GUI *overlay = instance->menu[QB_MENU_GAME_OVERLAY];
    // The overlay menu is left out during the tally, and also when it was not created.
    if(instance->state != QB_STATE_GAME_TALLY && overlay)
    {
        r7f_render_gui(overlay, 8);
        r7f_render_gui(overlay, 0);
    }
    // Showers and messages come after the overlay and so cover it, with the pop-up queue on top of
    // the game's own messages.
    qb_render_particle_list(instance->game_particles, QB_PARTICLE_SHOWER);
    qb_render_messages(&instance->game.messages, false);
    qb_render_messages(&instance->popup_queue, true);
    // Closes the hold opened at the start, which draws whatever is still batched.
    al_hold_bitmap_drawing(false);
}
