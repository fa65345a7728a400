/* messages: stand-in until on-screen messages are complete. */
#include "game/messages.h"

void qb_message_logic(QB_MESSAGE_QUEUE *, bool)
{
}

void qb_render_messages(QB_MESSAGE_QUEUE *, bool)
{
}
