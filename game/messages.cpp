/* messages: adding, moving and drawing on-screen messages. */
#include "game/messages.h"

#include "game/instance.h"
#include "game/text.h"
#include "r7f/font.h"

#include <cstring>

// Runs short texts through a fixed array whose used slots stay packed at the front. Adding a
// message fills the first unused slot and sets its start position by kind; each logic tick then
// moves it and removes it once its kind's routine reports the end. Drawing only reads the state
// the ticks leave behind. Speeds and durations are counted in ticks, so the pace depends on how
// often the logic is called.
#define QB_BANNER_CENTRE_X   347.0f
#define QB_BANNER_CENTRE_Y   240.0f
#define QB_BANNER_START_X    854.0f
#define QB_BANNER_ACCEL      0.5f
#define QB_BANNER_HOLD_TICKS 119
#define QB_NOTICE_X          427.0f
#define QB_NOTICE_TOP        -30.0f
#define QB_NOTICE_DROP_TICKS 60
#define QB_NOTICE_HOLD_TICKS 179
#define QB_MESSAGE_SPEED     0.5f
#define QB_POPUP_TICKS       60
#define QB_POPUP_OPAQUE      29
#define QB_POPUP_FADE        30.0f
#define QB_POPUP_BOARD_X     (179.0f + 24.0f)
#define QB_POPUP_BOARD_Y     72.0f
#define QB_MESSAGE_DEPTH     8.0f

/* Starts a banner off the right edge at the speed that brings it, slowing by the
   same step every tick, to rest exactly on its centred target. */
static void _qb_start_banner(QB_MESSAGE *message)
{
    // Works backwards from the resting place. For a width of 100 the target is 297; adding 0.5,
    // 1.0, 1.5 and so on passes 854 after 47 steps, at 861 with a step of 23.5. The enter phase
    // replays these steps in reverse, so both must use QB_BANNER_ACCEL.
    float width = r7f_get_text_width(message->font, message->text);
    float x = QB_BANNER_CENTRE_X - width / 2.0f;
    float step = 0.0f;
    while(x < QB_BANNER_START_X)
    {
        step += QB_BANNER_ACCEL;
        x += step;
    }
    message->x = x;
    message->y = QB_BANNER_CENTRE_Y - r7f_get_font_line_height(message->font) / 2.0f;
    message->velocity = -step;
    message->phase = QB_MESSAGE_BANNER_PHASE_ENTER;
}

static void _qb_start_popup(QB_MESSAGE *message, const QB_INSTANCE *instance, float lines)
{
    // Without an instance the offset stays 0, and the pop-up starts from the fixed board position.
    float cx = 0.0f, cy = 0.0f;
    if(instance)
    {
        cx = instance->game.players[0].sprite.x;
        cy = instance->game.players[0].sprite.y;
    }
    message->x = QB_POPUP_BOARD_X + cx;
    // The high kind passes 2 lines and the plain one 1, so the two start one line height apart and
    // do not cover each other when added together.
    message->y = QB_POPUP_BOARD_Y + cy - lines * r7f_get_font_line_height(message->font);
}

int qb_add_message(QB_MESSAGE_QUEUE *queue, int kind, const char *text, R7F_FONT *font, int user,
                   QB_INSTANCE *instance)
{
    if(!queue)
        return 0;
    // A full queue drops the new message; the unchanged count is the only sign of it.
    if(queue->count >= QB_MAX_MESSAGES)
        return queue->count;
    // The slot may still hold a removed message, so it is reset in full; timer, phase and velocity
    // have to start at 0.
    QB_MESSAGE *message = &queue->message[queue->count];
    *message = QB_MESSAGE{};
    if(text)
    {
        size_t size = qb_text_prefix_size(text, strlen(text), QB_MESSAGE_TEXT_SIZE - 1);
        memcpy(message->text, text, size);
        message->text[size] = 0;
    }
    message->kind = kind;
    // Text and font must be in place before the start functions run, since these measure with
    // them.
    message->font = font;
    message->user = user;
    if(kind == QB_MESSAGE_BANNER)
        _qb_start_banner(message);
    else if(kind == QB_MESSAGE_NOTICE)
    {
        message->x = QB_NOTICE_X;
        message->y = QB_NOTICE_TOP;
    }
    else if(kind == QB_MESSAGE_POPUP_HIGH)
        _qb_start_popup(message, instance, 2.0f);
    else if(kind == QB_MESSAGE_POPUP)
        _qb_start_popup(message, instance, 1.0f);
    return ++queue->count;
}

/* One tick of a banner; true once its right end has passed the left edge. */
static bool _qb_banner_logic(QB_MESSAGE *message)
{
    if(message->phase == QB_MESSAGE_BANNER_PHASE_ENTER)
    {
        // The position moves before the speed changes, the reverse of the order in the start loop,
        // so the first move equals its last step and the speed reaches 0 on the target.
        message->x += message->velocity;
        message->velocity += QB_BANNER_ACCEL;
        if(message->velocity >= 0.0f)
            message->phase = QB_MESSAGE_BANNER_PHASE_HOLD;
        return false;
    }
    if(message->phase == QB_MESSAGE_BANNER_PHASE_HOLD)
    {
        message->timer++;
        if(message->timer > QB_BANNER_HOLD_TICKS)
            message->phase = QB_MESSAGE_BANNER_PHASE_LEAVE;
        return false;
    }
    // The banner leaves from rest and speeds up to the left. With a width of 100 it is gone after
    // 40 ticks, when 297 + 100 - 410 falls below 0.
    message->velocity -= QB_BANNER_ACCEL;
    message->x += message->velocity;
    return message->x + r7f_get_text_width(message->font, message->text) < 0.0f;
}

static bool _qb_notice_logic(QB_MESSAGE *message)
{
    // The timer runs from the first tick and is not reset for the hold. Sixty ticks of 0.5 bring y
    // from -30 to 0, where it rests until tick 180 starts the way back up. At tick 239 y is -30
    // again, and at tick 240 it is -30.5, which ends the notice.
    if(message->timer < QB_NOTICE_DROP_TICKS)
    {
        message->y += QB_MESSAGE_SPEED;
        message->timer++;
    }
    else
    {
        message->timer++;
        if(message->timer > QB_NOTICE_HOLD_TICKS)
            message->y -= QB_MESSAGE_SPEED;
    }
    return message->y < QB_NOTICE_TOP;
}

static bool _qb_popup_logic(QB_MESSAGE *message)
{
    // The pop-up rises 30 units in 60 ticks and is done on the last of them.
    if(message->timer < QB_POPUP_TICKS)
    {
        message->y -= QB_MESSAGE_SPEED;
        message->timer++;
    }
    return message->timer >= QB_POPUP_TICKS;
}

/* One tick of a message; true when it is done. */
static bool _qb_message_tick(QB_MESSAGE *message)
{
    switch(message->kind)
    {
        case QB_MESSAGE_BANNER:
            return _qb_banner_logic(message);
        case QB_MESSAGE_NOTICE:
            return _qb_notice_logic(message);
        case QB_MESSAGE_POPUP_HIGH:
        case QB_MESSAGE_POPUP:
            return _qb_popup_logic(message);
        // An unknown kind is accepted when added but is removed by its first tick.
        default:
            return true;
    }
}

/* Removes slot i, moving every later message one slot down in order. */
static void _qb_remove_message(QB_MESSAGE_QUEUE *queue, int i)
{
    // The ranges overlap, which memmove allows and memcpy does not. For the last slot the size is
    // 0 and only the count changes.
    memmove(&queue->message[i], &queue->message[i + 1],
            sizeof(QB_MESSAGE) * static_cast<size_t>(queue->count - i - 1));
    queue->count--;
}

void qb_message_logic(QB_MESSAGE_QUEUE *queue, bool all)
{
    if(!queue || queue->count <= 0)
        return;
    // Going from last to first, a removal shifts only messages that have already had their tick.
    // Counting upwards would skip the one that moves into the freed slot.
    int first = all ? queue->count - 1 : 0;
    for(int i = first; i >= 0; i--)
    {
        if(_qb_message_tick(&queue->message[i]))
            _qb_remove_message(queue, i);
    }
}

static void _qb_render_message(const QB_MESSAGE *message)
{
    ALLEGRO_COLOR white = al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
    ALLEGRO_COLOR shadow = al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.75f);
    if(message->kind == QB_MESSAGE_BANNER || message->kind == QB_MESSAGE_NOTICE)
    {
        // A notice is centred on its x, while a banner's x is its left edge, already adjusted for
        // the text width.
        int flags = QB_TEXT_FLAG_SHADOW | (message->kind == QB_MESSAGE_NOTICE ? QB_TEXT_FLAG_CENTRE : 0);
        qb_draw_text(message->font, white, white, shadow, message->x, message->y, QB_MESSAGE_DEPTH, 0.0f, flags,
                     message->text);
        return;
    }
    // Opaque up to tick 29, then fading: 1.0 at tick 30, 0.5 at 45. Without the first case a new
    // pop-up would get 1 + 30 / 30 = 2.
    float a = message->timer <= QB_POPUP_OPAQUE ? 1.0f : 1.0f - (message->timer - QB_POPUP_FADE) / QB_POPUP_FADE;
    r7f_draw_text(message->font, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f * a), message->x, message->y, 0.0f,
                  R7F_FONT_ALIGN_CENTER, message->text);
    // All four channels are scaled by a, which suits premultiplied alpha, the default in Allegro.
    r7f_draw_text(message->font, al_map_rgba_f(a, a, a, a), message->x, message->y, -QB_MESSAGE_DEPTH,
                  R7F_FONT_ALIGN_CENTER, message->text);
}

void qb_render_messages(QB_MESSAGE_QUEUE *queue, bool all)
{
    if(!queue)
        return;
    int last = all ? queue->count : (queue->count > 0 ? 1 : 0);
    for(int i = 0; i < last; i++)
        _qb_render_message(&queue->message[i]);
}
