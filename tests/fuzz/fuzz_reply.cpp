// Feeds arbitrary bytes to the reply parser and reads every field it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "online/reply.h"

// Parses the input as text, walks the reply's entries and fields, asks for a named field and the
// error, and finally masks the keys of the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The parser gets a C string and so stops at the first zero byte, while text.size() counts the
    // whole input.
    std::string text(reinterpret_cast<const char *>(data), size);
    R7NET_DATA *reply = r7net_get_data_from_string(text.c_str());
    if(reply)
    {
        size_t total = strlen(reply->header);
        for(int32_t i = 0; i < reply->entry_count; i++)
        {
            const R7NET_DATA_ENTRY *entry = reply->entry[i];
            for(int32_t j = 0; j < entry->field_count; j++)
            {
                if(entry->field[j])
                    total += strlen(entry->field[j]->name) + strlen(entry->field[j]->value);
            }
            r7net_get_data_entry_field(reply, i, "name");
        }
        // This index is one past the last entry.
        r7net_get_data_entry_field(reply, reply->entry_count, "name");
        r7net_get_error(reply);
        // Header, names and values together may not be longer than the text they came from.
        if(total > text.size())
            abort();
    }
    r7net_destroy_data(reply);
    free(r7net_mask_user_keys(text.c_str()));
    return 0;
}
