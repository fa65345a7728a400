/* reply: parses the service's line-based replies into header, entries and fields. */
#include "online/reply.h"

#include <cstdlib>
#include <cstring>
#include <string>

static const char _r7net_key_field[] = "user_key:";
static const char _r7net_key_mask[] = " ********";

static char *_r7net_copy(const char *text, size_t length)
{
    char *copy = static_cast<char *>(malloc(length + 1));
    if(!copy)
        return nullptr;
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

static bool _r7net_is_crlf(const char *text)
{
    return text[0] == '\r' && text[1] == '\n';
}

/* Replies of at least 5 characters that begin with "Error", or 3 that begin with "ack". */
static bool _r7net_is_special(const char *text, size_t length)
{
    return (length >= 5 && !strncmp(text, "Error", 5)) || (length >= 3 && !strncmp(text, "ack", 3));
}

bool r7net_get_line(const char *text, size_t *length)
{
    for(size_t i = 0; text[i]; i++)
    {
        if(text[i] == '\r')
        {
            if(text[i + 1] != '\n')
                return false;
            *length = i;
            return true;
        }
    }
    return false;
}

char *r7net_read_line(const char **text)
{
    size_t length;
    if(!r7net_get_line(*text, &length))
        return nullptr;
    char *line = _r7net_copy(*text, length);
    if(line)
        *text += length + 2;
    return line;
}

/* Counting pass: blank lines (CR LF directly followed by CR LF) and the largest
   number of lines in a block after one. Each CR LF followed by another line adds
   a line, except the one that closes a blank line: that next line is the block's first. */
static void _r7net_count_blocks(const char *text, size_t *blank_lines, size_t *capacity)
{
    size_t lines = 0;
    size_t line_start = 0;
    bool in_entry = false;
    *blank_lines = 0;
    *capacity = 0;
    for(size_t i = 0; text[i]; i++)
    {
        if(text[i] != '\r')
            continue;
        if(text[i + 1] != '\n')
        {
            /* A lone CR is skipped together with the character after it. */
            if(text[i + 1])
                i++;
            continue;
        }
        bool closes_blank = in_entry && i == line_start;
        if(_r7net_is_crlf(text + i + 2))
        {
            (*blank_lines)++;
            in_entry = true;
            lines = 1;
        }
        else if(text[i + 2] && in_entry && !closes_blank)
            lines++;
        if(in_entry && lines > *capacity)
            *capacity = lines;
        i++;
        line_start = i + 1;
    }
}

static R7NET_DATA_ENTRY *_r7net_create_entry(size_t capacity)
{
    R7NET_DATA_ENTRY *entry = static_cast<R7NET_DATA_ENTRY *>(calloc(1, sizeof(R7NET_DATA_ENTRY)));
    if(!entry)
        return nullptr;
    entry->field = static_cast<R7NET_DATA_FIELD **>(calloc(capacity ? capacity : 1, sizeof(R7NET_DATA_FIELD *)));
    if(!entry->field)
    {
        free(entry);
        return nullptr;
    }
    entry->field_count = static_cast<int32_t>(capacity);
    return entry;
}

/* Fills the slot of entry from one field line when the line is a field; false only
   when memory runs out. *filled counts the slots taken, so that each line costs
   the same however many fields came before it. */
static bool _r7net_add_field(R7NET_DATA_ENTRY *entry, int32_t *filled, const char *line, size_t length)
{
    if(*filled >= entry->field_count || length < 2)
        return true;
    const char *colon = static_cast<const char *>(memchr(line + 1, ':', length - 1));
    if(!colon || colon == line + length - 1)
        return true;
    size_t name_length = static_cast<size_t>(colon - line) - 1;
    size_t value_start = static_cast<size_t>(colon - line) + 2;
    size_t value_length = length - value_start;
    /* one block per field: the record, then its name and its value */
    R7NET_DATA_FIELD *field =
        static_cast<R7NET_DATA_FIELD *>(malloc(sizeof(R7NET_DATA_FIELD) + name_length + value_length + 2));
    if(!field)
        return false;
    field->name = reinterpret_cast<char *>(field + 1);
    memcpy(field->name, line + 1, name_length);
    field->name[name_length] = 0;
    field->value = field->name + name_length + 1;
    memcpy(field->value, line + value_start, value_length);
    field->value[value_length] = 0;
    entry->field[(*filled)++] = field;
    return true;
}

/* Line pass: the header, then each blank line opens the next entry. */
static bool _r7net_read_entries(R7NET_DATA *data, const char *text)
{
    size_t length;
    if(!r7net_get_line(text, &length))
        return true;
    text += length + 2;
    int32_t current = -1;
    int32_t filled = 0;
    while(r7net_get_line(text, &length))
    {
        if(length == 0)
        {
            current++;
            filled = 0;
            if(current >= data->entry_count)
                break;
        }
        else if(current >= 0 && !_r7net_add_field(data->entry[current], &filled, text, length))
            return false;
        text += length + 2;
    }
    return true;
}

static R7NET_DATA *_r7net_create_special(const char *text, size_t length)
{
    R7NET_DATA *data = static_cast<R7NET_DATA *>(calloc(1, sizeof(R7NET_DATA)));
    if(!data)
        return nullptr;
    data->header = _r7net_copy(text, length);
    if(!data->header)
    {
        free(data);
        return nullptr;
    }
    return data;
}

static R7NET_DATA *_r7net_create_data(const char *text, size_t entry_count, size_t capacity)
{
    R7NET_DATA *data = static_cast<R7NET_DATA *>(calloc(1, sizeof(R7NET_DATA)));
    if(!data)
        return nullptr;
    data->header = r7net_read_line(&text);
    data->entry = static_cast<R7NET_DATA_ENTRY **>(calloc(entry_count ? entry_count : 1, sizeof(R7NET_DATA_ENTRY *)));
    if(!data->header || !data->entry)
    {
        r7net_destroy_data(data);
        return nullptr;
    }
    for(size_t i = 0; i < entry_count; i++)
    {
        data->entry[i] = _r7net_create_entry(capacity);
        if(!data->entry[i])
        {
            r7net_destroy_data(data);
            return nullptr;
        }
        data->entry_count = static_cast<int32_t>(i + 1);
    }
    return data;
}

R7NET_DATA *r7net_get_data_from_string(const char *text)
{
    if(!text)
        return nullptr;
    size_t length = strnlen(text, R7NET_MAX_REPLY_SIZE + 1);
    if(length > R7NET_MAX_REPLY_SIZE)
        return nullptr;
    if(_r7net_is_special(text, length))
        return _r7net_create_special(text, length);
    size_t blank_lines, capacity, header_length;
    _r7net_count_blocks(text, &blank_lines, &capacity);
    if(blank_lines == 0 || !r7net_get_line(text, &header_length))
        return nullptr;
    size_t entry_count = blank_lines - 1;
    if(capacity && entry_count > R7NET_MAX_FIELD_SLOTS / capacity)
        return nullptr;
    R7NET_DATA *data = _r7net_create_data(text, entry_count, capacity);
    if(data && !_r7net_read_entries(data, text))
    {
        r7net_destroy_data(data);
        return nullptr;
    }
    return data;
}

void r7net_destroy_data_entry(R7NET_DATA_ENTRY *entry)
{
    if(!entry)
        return;
    for(int32_t i = 0; i < entry->field_count; i++)
    {
        free(entry->field[i]);
    }
    free(entry->field);
    free(entry);
}

void r7net_destroy_data(R7NET_DATA *data)
{
    if(!data)
        return;
    for(int32_t i = 0; i < data->entry_count; i++)
        r7net_destroy_data_entry(data->entry[i]);
    free(data->entry);
    free(data->header);
    free(data);
}

const char *r7net_get_data_entry_field(const R7NET_DATA *data, int entry, const char *name)
{
    if(!data || !name || entry < 0 || entry >= data->entry_count)
        return nullptr;
    const R7NET_DATA_ENTRY *e = data->entry[entry];
    for(int32_t i = 0; i < e->field_count; i++)
    {
        if(e->field[i] && !strcmp(e->field[i]->name, name))
            return e->field[i]->value;
    }
    return nullptr;
}

const char *r7net_get_error(const R7NET_DATA *data)
{
    if(!data || !data->header || strlen(data->header) < 8 || strncmp(data->header, "Error", 5))
        return nullptr;
    return data->header + 7;
}

bool r7net_is_error_reply(const R7NET_DATA *data)
{
    return data && data->header && strlen(data->header) >= 5 && !strncmp(data->header, "Error", 5);
}

/* True when the line (without its CR LF) is a field line named user_key whose
   value the parser would take: the same rule as the line pass. */
static bool _r7net_is_key_line(const char *line, size_t length)
{
    const size_t name_length = sizeof(_r7net_key_field) - 1;
    return length > name_length + 1 && !strncmp(line + 1, _r7net_key_field, name_length);
}

char *r7net_mask_user_keys(const char *text)
{
    if(!text)
        return nullptr;
    const size_t field_length = sizeof(_r7net_key_field) - 1;
    std::string out;
    size_t length;
    /* Lines as the parser reads them: up to each CR LF. What follows the point where
       the parser stops is never read as fields, so it cannot hold an accepted key;
       it is masked by line feeds all the same. */
    while(r7net_get_line(text, &length))
    {
        if(_r7net_is_key_line(text, length))
        {
            out.append(text, field_length + 1);
            out.append(_r7net_key_mask);
        }
        else
            out.append(text, length);
        out.append("\r\n");
        text += length + 2;
    }
    while(*text)
    {
        const char *end = strchr(text, '\n');
        size_t line = end ? static_cast<size_t>(end - text) : strlen(text);
        size_t content = (line && text[line - 1] == '\r') ? line - 1 : line;
        if(_r7net_is_key_line(text, content))
        {
            out.append(text, field_length + 1);
            out.append(_r7net_key_mask);
            out.append(text + content, line - content);
        }
        else
            out.append(text, line);
        if(!end)
            break;
        out.push_back('\n');
        text = end + 1;
    }
    return _r7net_copy(out.c_str(), out.size());
}
