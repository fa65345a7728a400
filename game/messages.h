/* messages: queues of short texts that animate over the screen — level-name
   banners sliding through the centre, notices dropping from the top, and pop-ups
   rising from the player's character. Each message moves by its kind and removes
   itself when done. Texts are copied and drawn as given, never used as a format. */
#ifndef QB_MESSAGES_H
#define QB_MESSAGES_H

#include <cstdint>

#define QB_MESSAGE_BANNER     0
#define QB_MESSAGE_NOTICE     1
#define QB_MESSAGE_POPUP_HIGH 2
#define QB_MESSAGE_POPUP      3

#define QB_MAX_MESSAGES      16
#define QB_MESSAGE_TEXT_SIZE 64

#define QB_MESSAGE_BANNER_PHASE_ENTER 0
#define QB_MESSAGE_BANNER_PHASE_HOLD  1
#define QB_MESSAGE_BANNER_PHASE_LEAVE 2

struct R7F_FONT;
struct QB_INSTANCE;

typedef struct QB_MESSAGE
{
    int32_t kind;
    char text[QB_MESSAGE_TEXT_SIZE];
    float x, y;
    float velocity;     /* horizontal speed of a banner */
    int32_t timer;      /* ticks in the current phase */
    R7F_FONT *font;     /* not owned */
    int32_t phase;      /* banner phase */
    int32_t user;       /* the caller's value, stored only */
} QB_MESSAGE;

typedef struct QB_MESSAGE_QUEUE
{
    QB_MESSAGE message[QB_MAX_MESSAGES]; /* in order of arrival */
    int count;
} QB_MESSAGE_QUEUE;

/* Adds a message (the text is copied, cut to 63 bytes at a character boundary);
   the new count, or the old one when the queue is full. The instance supplies the
   character position of pop-ups; without one they rise from the board's corner. */
int qb_add_message(QB_MESSAGE_QUEUE *queue, int kind, const char *text, R7F_FONT *font, int user,
                   QB_INSTANCE *instance);
/* One tick: slot 0 only, or with all every message from the last to the first. */
void qb_message_logic(QB_MESSAGE_QUEUE *queue, bool all);
/* Draws slot 0 only, or with all every message in slot order. */
void qb_render_messages(QB_MESSAGE_QUEUE *queue, bool all);

#endif
