// One content search of a Full Search source over a folder, timed from
// inside and printed in nanoseconds for compare-search.sh, with the number
// of files that held the word on the line after:
//   quillmast-search-walk [--fast | --hybrid] <folder> <word>
// The deep source's own walk by default; with --fast the fast source's rg
// search, its hits built as FileItems; with --hybrid a whole Hybrid search
// of the engine (the index stage, then the walk's contents), counting every
// file it lists.

#include "Quillmast/model/search/DeepSearchProvider.h"
#include "Quillmast/model/search/FastSearchProvider.h"
#include "Quillmast/model/search/SearchEngine.h"

#include <QCoreApplication>
#include <QSet>

#include <chrono>
#include <cstdio>

namespace {

void print(std::chrono::steady_clock::duration took, qsizetype files)
{
    std::printf("%lld\n%lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(),
                (long long)files);
}

int searchHybrid(const QString& folder, const QString& word, const ExtendedSearchOptions& options)
{
    SearchEngine engine;
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(&engine, &SearchEngine::isSearchingChanged, &engine, [&] {
        if (engine.isSearching())
            return;
        const auto took = std::chrono::steady_clock::now() - start;
        QSet<QString> files;
        for (const SearchResult& result : engine.results())
            files.insert(result.item().path());
        print(took, files.size());
        QCoreApplication::exit(engine.error() ? 1 : 0);
    });
    engine.search(word, folder, SearchMode::hybrid, options);
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool fast = args.removeAll(QStringLiteral("--fast")) > 0;
    const bool hybrid = args.removeAll(QStringLiteral("--hybrid")) > 0;
    if (args.size() != 3 || (fast && hybrid)) {
        std::fprintf(stderr, "usage: %s [--fast | --hybrid] <folder> <word>\n", argv[0]);
        return 2;
    }
    ExtendedSearchOptions options;
    options.contentSearch = true;
    options.maxResults = 1'000'000;
    if (hybrid)
        return searchHybrid(args.at(1), args.at(2), options);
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
    print(std::chrono::steady_clock::now() - start, files.size());
    return 0;
}
