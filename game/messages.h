/* messages: queues of on-screen messages run and drawn over the states (stand-in:
   the queue record and adding a message; no motion or drawing yet). */
#ifndef QB_MESSAGES_H
#define QB_MESSAGES_H

#include <cstdint>

#define QB_MESSAGE_BANNER     0
#define QB_MESSAGE_NOTICE     1
#define QB_MESSAGE_POPUP_HIGH 2
#define QB_MESSAGE_POPUP      3

#define QB_MAX_MESSAGES     16
#define QB_MESSAGE_TEXT_SIZE 64

struct R7F_FONT;
struct QB_INSTANCE;

typedef struct QB_MESSAGE
{
    int32_t kind;
    char text[QB_MESSAGE_TEXT_SIZE];
    float x, y;
    float velocity;
    int32_t timer;
    R7F_FONT *font;
    int32_t phase;
    int32_t user;
} QB_MESSAGE;

typedef struct QB_MESSAGE_QUEUE
{
    QB_MESSAGE message[QB_MAX_MESSAGES];
    int count;
} QB_MESSAGE_QUEUE;

/* Adds a message (the text is copied, cut to 63 characters); the new count, or
   the old one when the queue is full. */
int qb_add_message(QB_MESSAGE_QUEUE *queue, int kind, const char *text, R7F_FONT *font, int user,
                   QB_INSTANCE *instance);
void qb_message_logic(QB_MESSAGE_QUEUE *queue, bool all);
void qb_render_messages(QB_MESSAGE_QUEUE *queue, bool all);

#endif
