// Replays saved inputs through a fuzz target's entry point without fuzzing,
// so every input that once broke a reader is tried again in each test run.
//   quillmast-fuzz-replay TARGET INPUT...   (an input may be a folder of them)
#include "FuzzReplayTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& where)
{
    if (!std::filesystem::is_directory(where))
        return {where};
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(where))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

const FuzzReplayTarget* targetNamed(std::string_view name)
{
    for (const FuzzReplayTarget& target : fuzzReplayTargets())
        if (name == target.name)
            return &target;
    return nullptr;
}

bool replay(const FuzzReplayTarget& target, const std::filesystem::path& input)
{
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    target.testOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const FuzzReplayTarget* target = argc > 1 ? targetNamed(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: %s TARGET INPUT...; no target %s\n", argv[0],
                     argc > 1 ? argv[1] : "given");
        return 2;
    }
    // The target sees its inputs as libFuzzer would pass them, after the program's name.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (target->initialize)
        target->initialize(&argc, &argv);
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
        for (const auto& input : inputsIn(argv[i])) {
            if (!replay(*target, input))
                return 1;
            ++replayed;
        }
    // A target without a corpus would pass here while testing nothing.
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    std::printf("%zu inputs replayed\n", replayed);
    return 0;
}
