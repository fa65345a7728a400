/* request: query arguments, percent-encoding, the request URL and the reply log. */
#include "online/request.h"
#include "online/request_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "online/runner.h"
#include "online/runner_internal.h"

// Turns a URL and a list of arguments into one request and its reply. Names and values are
// percent-encoded as they are added, so building the URL just joins them. The result goes to the
// installed runner, whose text is logged with user keys masked, then returned raw or parsed.
// Runner, temporary directory and log file are globals without a lock, so setup must not overlap a
// running request.
R7NET_URL_RUNNER _r7net_url_runner = _r7net_default_url_runner;
char r7net_temp_dir[R7NET_PATH_SIZE] = "";
char r7net_server_message[1024] = "";
static char _r7net_curl_command[16] = "";
// Null means logging is off.
static FILE *_r7net_log_file = nullptr;

bool r7net_setup(R7NET_URL_RUNNER runner, const char *temp_dir)
{
    _r7net_url_runner = runner ? runner : _r7net_default_url_runner;
    if(!temp_dir)
        return true;
    // The longest accepted path is 4095 characters, which leaves room for the terminator.
    if(strlen(temp_dir) >= sizeof(r7net_temp_dir))
        return false;
    // The copy is kept because the default runner tries again with it when no private directory
    // exists yet.
    r7net_strcpy(r7net_temp_dir, temp_dir, sizeof(r7net_temp_dir));
    /* Without a private directory requests give no reply; start-up goes on. */
    _r7net_make_reply_dir(r7net_temp_dir);
    return true;
}

/* curl is looked up on PATH and run without a shell. */
const char *r7net_get_curl_command(void)
{
    r7net_strcpy(_r7net_curl_command, "curl", sizeof(_r7net_curl_command));
    return _r7net_curl_command;
}

bool r7net_open_log_file(const char *path)
{
    // Closing first keeps an earlier log from leaking; it also means a null path or a failed open
    // leaves logging off.
    r7net_close_log_file();
    if(!path)
        return false;
    _r7net_log_file = fopen(path, "wb");
    return _r7net_log_file != nullptr;
}

void r7net_close_log_file(void)
{
    if(_r7net_log_file)
        fclose(_r7net_log_file);
    _r7net_log_file = nullptr;
}

void r7met_close_log_file(void)
{
    r7net_close_log_file();
}

R7NET_ARGUMENTS *r7net_create_arguments(void)
{
    return static_cast<R7NET_ARGUMENTS *>(calloc(1, sizeof(R7NET_ARGUMENTS)));
}

void r7net_destroy_arguments(R7NET_ARGUMENTS *arguments)
{
    if(!arguments)
        return;
    // Slots from count upwards were never filled, so the loop stops there.
    for(int32_t i = 0; i < arguments->count; i++)
    {
        free(arguments->name[i]);
        free(arguments->value[i]);
    }
    free(arguments);
}

static bool _r7net_is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

/* The encoding of one byte into a buffer of at least 4 bytes. */
static char *url_encode_char(int byte, char *buffer)
{
    static const char hex[] = "0123456789ABCDEF";
    // Narrowing to 0..255 keeps both table indexes within 0..15: byte 0xE9 gives hex[14] and
    // hex[9], so "%E9".
    unsigned char c = static_cast<unsigned char>(byte);
    if(_r7net_is_unreserved(c))
    {
        buffer[0] = static_cast<char>(c);
        buffer[1] = 0;
    }
    else
    {
        buffer[0] = '%';
        buffer[1] = hex[c >> 4];
        buffer[2] = hex[c & 15];
        buffer[3] = 0;
    }
    return buffer;
}

char *r7net_escape(const char *text)
{
    if(!text || !text[0])
        return nullptr;
    // The first pass measures, the second writes, and both use the same unreserved test so the
    // sizes agree: "a b" takes 1 + 3 + 1 = 5 characters as "a%20b".
    size_t length = 0;
    for(const char *p = text; *p; p++)
        length += _r7net_is_unreserved(static_cast<unsigned char>(*p)) ? 1 : 3;
    char *out = static_cast<char *>(malloc(length + 1));
    if(!out)
        return nullptr;
    char *end = out;
    char buffer[4];
    for(const char *p = text; *p; p++)
    {
        url_encode_char(static_cast<unsigned char>(*p), buffer);
        size_t n = strlen(buffer);
        memcpy(end, buffer, n);
        end += n;
    }
    *end = 0;
    return out;
}

bool r7net_add_argument(R7NET_ARGUMENTS *arguments, const char *name, const char *value)
{
    if(!arguments || arguments->count >= R7NET_MAX_ARGUMENTS)
        return false;
    char *encoded_name = r7net_escape(name);
    char *encoded_value = r7net_escape(value);
    // An empty name or value is refused too, since r7net_escape gives null for it. Nothing is
    // stored until both copies exist, so a slot below count always holds a full pair, owned by the
    // list.
    if(!encoded_name || !encoded_value)
    {
        free(encoded_name);
        free(encoded_value);
        return false;
    }
    arguments->name[arguments->count] = encoded_name;
    arguments->value[arguments->count] = encoded_value;
    arguments->count++;
    return true;
}

bool r7net_url_allowed(const char *url)
{
    return url && (!strncasecmp(url, "http://", 7) || !strncasecmp(url, "https://", 8));
}

static char *_r7net_build_url(const char *url, const R7NET_ARGUMENTS *arguments)
{
    // Each pair adds 2 for its separator and '='. A 10-character url with mode=easy needs 10 + 1 +
    // 4 + 4 + 2 = 21 bytes, terminator included.
    size_t length = strlen(url) + 1;
    int32_t count = arguments ? arguments->count : 0;
    for(int32_t i = 0; i < count; i++)
        length += strlen(arguments->name[i]) + strlen(arguments->value[i]) + 2;
    char *out = static_cast<char *>(malloc(length));
    if(!out)
        return nullptr;
    char *end = stpcpy(out, url);
    for(int32_t i = 0; i < count; i++)
    {
        *end++ = i ? '&' : '?';
        end = stpcpy(end, arguments->name[i]);
        *end++ = '=';
        end = stpcpy(end, arguments->value[i]);
    }
    return out;
}

/* Writes the reply to the log with every user key masked. */
static void _r7net_log_reply(const char *reply)
{
    if(!_r7net_log_file)
        return;
    if(!reply)
        fputs("no text\n", _r7net_log_file);
    else
    {
        char *masked = r7net_mask_user_keys(reply);
        if(masked)
            fprintf(_r7net_log_file, "%s\n", masked);
        free(masked);
    }
    // Flushed per reply, so the entry is not left in the stdio buffer if the process dies later.
    fflush(_r7net_log_file);
}

char *r7net_get_raw_data(const char *url, const R7NET_ARGUMENTS *arguments)
{
    // Must come before the URL is built, which would call strlen on a null url.
    if(!r7net_url_allowed(url))
        return nullptr;
    char *request = _r7net_build_url(url, arguments);
    if(!request)
        return nullptr;
    char *reply = _r7net_url_runner(request);
    free(request);
    _r7net_log_reply(reply);
    return reply;
}

R7NET_DATA *r7net_get_data(const char *url, const R7NET_ARGUMENTS *arguments)
{
    char *raw = r7net_get_raw_data(url, arguments);
    R7NET_DATA *data = r7net_get_data_from_string(raw);
    // The parsed data holds its own copies, so the raw text can go; a null reply passes through
    // both calls harmlessly.
    free(raw);
    return data;
}

int r7net_strcpy(char *destination, const char *source, int size)
{
    if(!destination || size <= 0)
        return 0;
    if(!source)
        source = "";
    size_t length = strlen(source);
    size_t copied = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
    memcpy(destination, source, copied);
    destination[copied] = 0;
    // With size 4, "abc" fits and returns 4, while "abcd" is cut to "abc" and returns 3.
    return copied == length ? static_cast<int>(length) + 1 : size - 1;
}
