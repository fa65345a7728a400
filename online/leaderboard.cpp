/* leaderboard: the four leaderboard requests; user keys, names, uploads, downloads. */
#include "online/leaderboard.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/request.h"

// Builds the argument list for each leaderboard request, sends it through r7net_get_data and turns
// the reply into a key, a yes or no, or a table of rows. Each function frees its arguments and
// reply itself, so the caller owns only what is returned. A download leaves out optional texts
// that are null or empty, while an upload leaves out only null ones and fails on empty ones.
// Scores travel as unsigned 32-bit numbers and are turned back into signed ones on reading.
static bool _r7net_given(const char *text)
{
    return text && text[0];
}

/* Adds an optional argument: left out when there is no text. */
static bool _r7net_add_optional(R7NET_ARGUMENTS *arguments, const char *name, const char *value)
{
    return !_r7net_given(value) || r7net_add_argument(arguments, name, value);
}

/* Adds an argument unless it is null; an empty text cannot be sent and fails. */
static bool _r7net_add_unless_null(R7NET_ARGUMENTS *arguments, const char *name, const char *value)
{
    return !value || r7net_add_argument(arguments, name, value);
}

/* A user key is used only when it is printable ASCII of 1 to 255 bytes. */
static bool _r7net_valid_user_key(const char *key)
{
    // Looks one byte past the limit, which is enough to tell a key that is too long without
    // walking all of it.
    size_t length = strnlen(key, R7NET_MAX_USER_KEY + 1);
    if(length == 0 || length > R7NET_MAX_USER_KEY)
        return false;
    for(size_t i = 0; i < length; i++)
    {
        // Bytes from 0x80 up are refused either way: they are negative where char is signed and
        // above 0x7E where it is not.
        if(key[i] < 0x20 || key[i] > 0x7E)
            return false;
    }
    return true;
}

/* The score as sent: the 32 bits of any value from -2^31 to 2^32 - 1, read back as
   a signed number; anything else keeps the row's default. */
static bool _r7net_read_score(const char *text, int32_t *score)
{
    char *end;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good score look bad.
    errno = 0;
    long long value = strtoll(text, &end, 10);
    // Both "-1" and "4294967295" give -1, while "4294967296" is refused. The second form is what
    // r7net_upload_score sends for -1.
    if(end == text || errno == ERANGE || value < INT32_MIN || value > static_cast<long long>(UINT32_MAX))
        return false;
    *score = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

/* Runs a request whose answer is only checked: any reply but an error counts. */
static bool _r7net_send_request(const char *url, const R7NET_ARGUMENTS *arguments)
{
    R7NET_DATA *data = r7net_get_data(url, arguments);
    bool ok = data && !r7net_is_error_reply(data);
    r7net_destroy_data(data);
    return ok;
}

R7NET_LEADERBOARD *r7net_create_leaderboard(int n)
{
    if(n < 0)
        return nullptr;
    R7NET_LEADERBOARD *board = static_cast<R7NET_LEADERBOARD *>(calloc(1, sizeof(R7NET_LEADERBOARD)));
    if(!board)
        return nullptr;
    // Asks for at least one pointer, because calloc may return null for zero elements and an empty
    // board would then look like a failure.
    board->entry = static_cast<R7NET_LEADERBOARD_ENTRY **>(calloc(n ? n : 1, sizeof(R7NET_LEADERBOARD_ENTRY *)));
    if(!board->entry)
    {
        free(board);
        return nullptr;
    }
    for(int i = 0; i < n; i++)
    {
        board->entry[i] = static_cast<R7NET_LEADERBOARD_ENTRY *>(calloc(1, sizeof(R7NET_LEADERBOARD_ENTRY)));
        if(!board->entry[i])
        {
            r7net_destroy_leaderboard(board);
            return nullptr;
        }
        // Stays in place when the reply has no usable score for the row.
        board->entry[i]->score = -1;
        // Raised row by row, so that destroying the board after a failed allocation touches only
        // rows that exist.
        board->entry_count = i + 1;
    }
    return board;
}

void r7net_destroy_leaderboard(R7NET_LEADERBOARD *leaderboard)
{
    if(!leaderboard)
        return;
    for(int32_t i = 0; i < leaderboard->entry_count; i++)
    {
        free(leaderboard->entry[i]->name);
        free(leaderboard->entry[i]->extra);
        free(leaderboard->entry[i]);
    }
    free(leaderboard->entry);
    free(leaderboard);
}

char *r7net_get_new_leaderboard_user_key(const char *url, const char *user_name)
{
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    if(!arguments || !_r7net_add_optional(arguments, "user_name", user_name))
    {
        r7net_destroy_arguments(arguments);
        return nullptr;
    }
    R7NET_DATA *data = r7net_get_data(url, arguments);
    r7net_destroy_arguments(arguments);
    char *key = nullptr;
    for(int32_t i = 0; data && i < data->entry_count; i++)
    {
        // The first entry that has a user_key decides. If that key is not valid the result is
        // null, and later entries are not tried.
        const char *value = r7net_get_data_entry_field(data, i, "user_key");
        if(value)
        {
            // Copied because the reply is destroyed before returning; the caller frees the copy.
            if(_r7net_valid_user_key(value))
                key = strdup(value);
            break;
        }
    }
    r7net_destroy_data(data);
    return key;
}

bool r7net_update_leaderboard_user_name(const char *url, const char *user_key, const char *user_name)
{
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    bool ok = arguments != nullptr;
    // An empty name makes r7net_add_argument fail, so the result is false and no request is sent.
    if(ok && user_name)
        ok = r7net_add_argument(arguments, "user_key", user_key) && r7net_add_argument(arguments, "user_name", user_name);
    ok = ok && _r7net_send_request(url, arguments);
    r7net_destroy_arguments(arguments);
    return ok;
}

/* Fills rows from the reply's entries in order; false when memory runs out. */
static bool _r7net_fill_leaderboard(R7NET_LEADERBOARD *board, const R7NET_DATA *data)
{
    // Stops at the shorter of the two: with 10 rows and 3 entries, entries_filled ends at 3 and
    // entry_count stays 10. Entries beyond the rows are ignored.
    for(int32_t i = 0; i < board->entry_count && i < data->entry_count; i++)
    {
        R7NET_LEADERBOARD_ENTRY *row = board->entry[i];
        const char *name = r7net_get_data_entry_field(data, i, "name");
        const char *score = r7net_get_data_entry_field(data, i, "score");
        const char *extra = r7net_get_data_entry_field(data, i, "extra");
        // The row needs its own copy, since r7net_get_leaderboard destroys the reply but keeps the
        // board. If a copy fails, the caller frees the half-filled row with the rest.
        if(name && !(row->name = strdup(name)))
            return false;
        // The result is not needed: a text that is refused leaves the row at -1.
        if(score)
            _r7net_read_score(score, &row->score);
        if(extra && !(row->extra = strdup(extra)))
            return false;
        board->entries_filled = i + 1;
    }
    return true;
}

R7NET_LEADERBOARD *r7net_get_leaderboard(const char *url, const char *game, const char *version, const char *mode,
                                         const char *mode_option, int limit, bool ascend)
{
    if(limit <= 0)
        return nullptr;
    R7NET_LEADERBOARD *board = r7net_create_leaderboard(limit);
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    char limit_text[16];
    snprintf(limit_text, sizeof(limit_text), "%d", limit);
    // The chain stops at the first argument that fails, and then no request is made. ascend is
    // sent only when true, so its absence stands for the other order.
    bool ok = board && arguments && r7net_add_argument(arguments, "game", game) &&
              _r7net_add_optional(arguments, "version", version) && _r7net_add_optional(arguments, "mode", mode) &&
              _r7net_add_optional(arguments, "mode_option", mode_option) &&
              (!ascend || r7net_add_argument(arguments, "ascend", "true")) &&
              r7net_add_argument(arguments, "limit", limit_text);
    R7NET_DATA *data = ok ? r7net_get_data(url, arguments) : nullptr;
    r7net_destroy_arguments(arguments);
    // A reply without entries that is not an error still gives a board, with entries_filled at 0;
    // null is kept for failure.
    ok = data && !r7net_is_error_reply(data) && _r7net_fill_leaderboard(board, data);
    r7net_destroy_data(data);
    if(!ok)
    {
        r7net_destroy_leaderboard(board);
        return nullptr;
    }
    return board;
}

bool r7net_upload_score(const char *url, const char *game, const char *version, const char *mode,
                        const char *mode_option, const char *user_key, int score, const char *extra)
{
    char score_text[16];
    // Sent as the unsigned value of the same 32 bits, so -1 goes out as 4294967295. That is at
    // most 10 digits and a terminator, which fits the 16 bytes.
    snprintf(score_text, sizeof(score_text), "%" PRIu32, static_cast<uint32_t>(score));
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    // game, user_key and score are required. The texts that may be null are skipped when they are,
    // but an empty one stops the upload before anything is sent.
    bool ok = arguments && r7net_add_argument(arguments, "game", game) &&
              _r7net_add_unless_null(arguments, "version", version) && _r7net_add_unless_null(arguments, "mode", mode) &&
              _r7net_add_unless_null(arguments, "mode_option", mode_option) &&
              r7net_add_argument(arguments, "user_key", user_key) && r7net_add_argument(arguments, "score", score_text) &&
              _r7net_add_unless_null(arguments, "extra", extra);
    ok = ok && _r7net_send_request(url, arguments);
    r7net_destroy_arguments(arguments);
    return ok;
}
