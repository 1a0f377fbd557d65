// One content search of a Full Search source over a folder, timed from
// inside and printed in nanoseconds for compare-search.sh, with the number
// of files that held the word on the line after:
//   quillmast-search-walk [--fast] <folder> <word>
// The deep source's own walk by default; with --fast the fast source's rg
// search, its hits built as FileItems.

#include "Quillmast/model/search/DeepSearchProvider.h"
#include "Quillmast/model/search/FastSearchProvider.h"

#include <QCoreApplication>
#include <QSet>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool fast = args.removeAll(QStringLiteral("--fast")) > 0;
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s [--fast] <folder> <word>\n", argv[0]);
        return 2;
    }
    ExtendedSearchOptions options;
    options.contentSearch = true;
    options.maxResults = 1'000'000;
    DeepSearchProvider deep;
    FastSearchProvider rg;
    const auto start = std::chrono::steady_clock::now();
    AsyncStream<SearchResult> stream = fast ? rg.searchContent(args.at(2), args.at(1), options)
                                            : deep.search(args.at(2), args.at(1), options);
    QSet<QString> files;
    while (const std::optional<SearchResult> hit = stream.next()) {
        if (hit->matchLine())
            files.insert(hit->item().path());
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n%lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(),
                (long long)files.size());
    return 0;
}
