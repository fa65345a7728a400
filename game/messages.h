/* messages: queues of on-screen messages run and drawn over the states. */
#ifndef QB_MESSAGES_H
#define QB_MESSAGES_H

typedef struct QB_MESSAGE_QUEUE
{
    int count;
} QB_MESSAGE_QUEUE;

void qb_message_logic(QB_MESSAGE_QUEUE *queue, bool all);
void qb_render_messages(QB_MESSAGE_QUEUE *queue, bool all);

#endif
