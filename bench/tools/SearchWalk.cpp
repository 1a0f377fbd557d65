// One content search of the deep search source over a folder, timed from
// inside and printed in nanoseconds for compare-search.sh, with the number
// of files that held the word on the line after:
//   quillmast-search-walk <folder> <word>

#include "Quillmast/model/search/DeepSearchProvider.h"

#include <QCoreApplication>
#include <QSet>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s <folder> <word>\n", argv[0]);
        return 2;
    }
    ExtendedSearchOptions options;
    options.contentSearch = true;
    options.maxResults = 1'000'000;
    DeepSearchProvider provider;
    const auto start = std::chrono::steady_clock::now();
    AsyncStream<SearchResult> stream = provider.search(args.at(2), args.at(1), options);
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
