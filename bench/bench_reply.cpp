// Reply parsing speed: replies of just under the 1 MiB cap, one entry holding
// every field and many entries of a few fields, and the log's key masking of the
// same text. Each must stay in milliseconds so that a reply that arrives just
// before the request's time limit is handled within it.
#include "online/reply.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{

// A reply whose blocks are made of the given field lines, as long as fits the cap.
std::string reply_near_cap(const std::string &block)
{
    std::string text = "OK\r\n\r\n";
    while(text.size() + block.size() + 2 < R7NET_MAX_REPLY_SIZE)
        text += block;
    return text + "\r\n";
}

std::string one_entry_of_many_fields(void)
{
    std::string text = "OK\r\n\r\n";
    while(text.size() + 9 < R7NET_MAX_REPLY_SIZE)
        text += "\tf: 1\r\n";
    return text + "\r\n";
}

void parse(benchmark::State &state, const std::string &text)
{
    for(auto _ : state)
    {
        R7NET_DATA *data = r7net_get_data_from_string(text.c_str());
        if(!data)
            state.SkipWithError("the reply did not parse");
        benchmark::DoNotOptimize(data);
        r7net_destroy_data(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ParseOneEntryOfManyFields(benchmark::State &state)
{
    parse(state, one_entry_of_many_fields());
}
BENCHMARK(BM_ParseOneEntryOfManyFields)->Unit(benchmark::kMillisecond);

void BM_ParseManyEntries(benchmark::State &state)
{
    parse(state, reply_near_cap("\tname: player\r\n\tscore: 12345\r\n\textra: 7\r\n\r\n"));
}
BENCHMARK(BM_ParseManyEntries)->Unit(benchmark::kMillisecond);

void BM_MaskKeys(benchmark::State &state)
{
    std::string text = reply_near_cap("\tuser_key: K123456789\r\n\r\n");
    for(auto _ : state)
    {
        char *masked = r7net_mask_user_keys(text.c_str());
        benchmark::DoNotOptimize(masked);
        free(masked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MaskKeys)->Unit(benchmark::kMillisecond);

} // namespace
