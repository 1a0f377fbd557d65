// Feeds arbitrary bytes to the reader of git's NUL-separated porcelain
// status and builds the pane's snapshot from what it reads. Every path it
// returns must stay below the repository's root: a clean relative name
// joined to it, no NUL, no "." or ".." step, no empty step.

#include "Quillmast/model/git/GitStatusParser.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace git_status_fuzzer {

const QString root = QStringLiteral("/repo");

template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

bool isCleanBelowRoot(const QString& path)
{
    if (!path.startsWith(root + QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QStringList steps = path.mid(root.size() + 1).split(QLatin1Char('/'));
    for (const QString& step : steps) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({bytes(" M src/main.cpp\0?? notes/\0A  added.txt\0 D gone.txt\0"),
                    bytes("R  new name.txt\0old name.txt\0C  copy.txt\0orig.txt\0UU both.txt\0"),
                    bytes("?? caf\xe9 \xff.txt\0 M a\nb.txt\0!! build/\0 T link\0")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray output(reinterpret_cast<const char*>(data), qsizetype(size));
    const GitStatusMap statuses = GitStatusParser::parse(output, root);
    for (auto entry = statuses.cbegin(); entry != statuses.cend(); ++entry) {
        if (!isCleanBelowRoot(entry.key()))
            std::abort();
    }
    const GitStatusSnapshot snapshot(root, std::nullopt, statuses);
    for (auto folder = snapshot.aggregateByDirectory.cbegin(); folder != snapshot.aggregateByDirectory.cend();
         ++folder) {
        if (folder.key() != root && !isCleanBelowRoot(folder.key()))
            std::abort();
    }
    return 0;
}

}  // namespace git_status_fuzzer
