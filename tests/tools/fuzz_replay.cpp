// Replays every file of a corpus directory through a fuzz target, so that the plain
// and sanitizer builds check the inputs that once found faults.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    int count = 0;
    for(int i = 1; i < argc; i++)
    {
        std::error_code error;
        for(const auto &entry : std::filesystem::directory_iterator(argv[i], error))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            count++;
        }
    }
    printf("replayed %d inputs\n", count);
    return 0;
}
