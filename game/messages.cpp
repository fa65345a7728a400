/* messages: stand-in until on-screen messages are complete. */
#include "game/messages.h"

#include <cstdio>

int qb_add_message(QB_MESSAGE_QUEUE *queue, int kind, const char *text, R7F_FONT *font, int user, QB_INSTANCE *)
{
    if(!queue)
        return 0;
    if(queue->count >= QB_MAX_MESSAGES)
        return queue->count;
    QB_MESSAGE *message = &queue->message[queue->count];
    *message = QB_MESSAGE{};
    message->kind = kind;
    snprintf(message->text, sizeof(message->text), "%s", text ? text : "");
    message->font = font;
    message->user = user;
    return ++queue->count;
}

void qb_message_logic(QB_MESSAGE_QUEUE *, bool)
{
}

void qb_render_messages(QB_MESSAGE_QUEUE *, bool)
{
}
