// Runs the bench tool named by the link this program was started through,
// so that each tool keeps its own name in bin/ and the compare scripts call
// it as before.
#include "BenchTool.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace benchtoolmain {

std::string_view calledName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int refuse(std::string_view called)
{
    std::fprintf(stderr,
                 "%.*s: not a bench tool; start one through its link:", static_cast<int>(called.size()),
                 called.data());
    for (const BenchTool& tool : benchTools())
        std::fprintf(stderr, " %s", tool.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace benchtoolmain

int main(int argc, char** argv)
{
    const std::string_view called = benchtoolmain::calledName(argc > 0 ? argv[0] : "");
    for (const BenchTool& tool : benchTools())
        if (called == tool.name)
            return tool.main(argc, argv);
    return benchtoolmain::refuse(called);
}
