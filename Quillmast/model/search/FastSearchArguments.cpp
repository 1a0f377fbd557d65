/*
 * Turns one search's options into the command line of fd or rg. Both lists begin with the folder's
 * .qmignore, if there is one, and end with the query and the folder. The two fd lists share one
 * builder, while rg's is built apart because its switches differ. Nothing is kept between calls;
 * the one look at the disk is the test for the .qmignore.
 */
#include "Quillmast/model/search/FastSearchArguments.h"

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <optional>

#include <sys/stat.h>

namespace {

// "--ignore-file" and the folder's own .qmignore, when there is one.
QStringList ignoreFile(const QString& folder)
{
    const QString path = LocalPath::child(folder, QStringLiteral(".qmignore"));
    struct stat status
    {
    };
    // stat follows links, so a link to nowhere counts as no file; on any failure the option is
    // left out altogether.
    if (::stat(PathCodec::encode(path).constData(), &status) != 0)
        return {};
    return {QStringLiteral("--ignore-file"), path};
}

bool hasFileTypes(const ExtendedSearchOptions& options)
{
    return options.fileTypes && !options.fileTypes->isEmpty();
}

QStringList fdArguments(const QString& query, const QString& folder, const ExtendedSearchOptions& options,
                        std::optional<qint64> maxResults)
{
    QStringList arguments = ignoreFile(folder);
    if (!options.useRegex)
        arguments << QStringLiteral("--fixed-strings");
    if (!options.caseSensitive)
        arguments << QStringLiteral("--ignore-case");
    if (options.includeHidden)
        arguments << QStringLiteral("--hidden");
    if (!options.recursive)
        arguments << QStringLiteral("--max-depth") << QStringLiteral("1");
    if (hasFileTypes(options)) {
        for (const QString& type : *options.fileTypes)
            arguments << QStringLiteral("--extension") << type;
    }
    for (const QString& pattern : options.excludePatterns)
        arguments << QStringLiteral("--exclude") << pattern;
    if (maxResults)
        arguments << QStringLiteral("--max-results") << QString::number(*maxResults);
    // The order matters: fd takes its first operand as the pattern and the next as the place to
    // search.
    arguments << QStringLiteral("--print0") << QStringLiteral("--") << query << folder;
    return arguments;
}

}  // namespace

namespace FastSearchArguments {

QStringList forFd(const QString& query, const QString& folder, const ExtendedSearchOptions& options)
{
    return fdArguments(query, folder, options, options.maxResults);
}

QStringList forFdUndecodable(const QString& folder, const ExtendedSearchOptions& options)
{
    ExtendedSearchOptions bytes = options;
    // Keeps --fixed-strings away from the byte pattern. The listing gets no limit because the run
    // drops names from it afterwards: a valid "é" holds the bytes C3 A9, so it is listed too and
    // would use up a limit without being a hit.
    bytes.useRegex = true;
    bytes.caseSensitive = true;
    return fdArguments(QStringLiteral("(?-u:[\\x80-\\xFF])"), folder, bytes, std::nullopt);
}

QStringList forRipgrep(const QString& query, const QString& folder, const ExtendedSearchOptions& options)
{
    QStringList arguments = ignoreFile(folder);
    // --no-messages: what rg then writes is its refusal of the pattern,
    // never a file it could not read.
    arguments << QStringLiteral("--line-number") << QStringLiteral("--with-filename")
              << QStringLiteral("--no-heading") << QStringLiteral("--null")
              << QStringLiteral("--no-messages");
    if (!options.caseSensitive)
        arguments << QStringLiteral("--ignore-case");
    if (options.includeHidden)
        arguments << QStringLiteral("--hidden");
    if (!options.recursive)
        arguments << QStringLiteral("--max-depth") << QStringLiteral("1");
    if (!options.useRegex)
        arguments << QStringLiteral("--fixed-strings");
    if (options.wholeWord)
        arguments << QStringLiteral("--word-regexp");
    if (hasFileTypes(options)) {
        for (const QString& type : *options.fileTypes)
            arguments << QStringLiteral("--glob") << QStringLiteral("*.") + type;
    }
    // Must follow the type globs, as rg lets the later glob win: with type txt, "*.txt" takes
    // a.txt in and "!a.txt" takes it out again.
    for (const QString& pattern : options.excludePatterns)
        arguments << QStringLiteral("--glob") << QLatin1Char('!') + pattern;
    // --max-count holds for one file, not for the search; FastSearchRun counts the total and keeps
    // one hit per file.
    arguments << QStringLiteral("--context") << QStringLiteral("0") << QStringLiteral("--max-count")
              << QStringLiteral("5") << QStringLiteral("--regexp") << query << folder;
    return arguments;
}

}  // namespace FastSearchArguments
