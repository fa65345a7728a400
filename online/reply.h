/* reply: the service's line-based reply format. A header line, a blank line, then
   entries of " name: value" field lines, each entry closed by a blank line; lines
   end with CR LF. Replies that begin with "Error" or "ack" are taken whole. */
#ifndef R7NET_REPLY_H
#define R7NET_REPLY_H

#include <cstddef>
#include <cstdint>

#define R7NET_MAX_REPLY_SIZE (1024 * 1024)
#define R7NET_MAX_FIELD_SLOTS (1024 * 1024)

/* name and value live in the field's own allocation, freed with it */
typedef struct
{
    char *name;
    char *value;
} R7NET_DATA_FIELD;

typedef struct
{
    R7NET_DATA_FIELD **field;
    int32_t field_count;
} R7NET_DATA_ENTRY;

typedef struct
{
    char *header;
    R7NET_DATA_ENTRY **entry;
    int32_t entry_count;
} R7NET_DATA;

/* parses a reply text into its header and entries; null when it is malformed */
R7NET_DATA *r7net_get_data_from_string(const char *text);
/* frees a parsed reply with all its entries */
void r7net_destroy_data(R7NET_DATA *data);
/* frees one entry with its fields */
void r7net_destroy_data_entry(R7NET_DATA_ENTRY *entry);
/* the value of the named field of an entry, or null */
const char *r7net_get_data_entry_field(const R7NET_DATA *data, int entry, const char *name);
/* the message of an "Error" reply, or null for any other reply */
const char *r7net_get_error(const R7NET_DATA *data);
/* True for a reply taken whole because it begins with "Error" (at least 5 characters). */
bool r7net_is_error_reply(const R7NET_DATA *data);

/* Length of the line at text, ended by CR LF; false when a lone CR or the end comes first. */
bool r7net_get_line(const char *text, size_t *length);
/* A copy of the line at *text, which then moves past its CR LF; null when there is none. */
char *r7net_read_line(const char **text);

/* A copy of text in which the value of every "user_key" field line is masked. */
char *r7net_mask_user_keys(const char *text);

#endif
