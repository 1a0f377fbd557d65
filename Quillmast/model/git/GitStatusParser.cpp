#include "Quillmast/model/git/GitStatusParser.h"

#include "TessalCore/core/PathCodec.h"

namespace {

QString repoPath(const QString& root, const QString& relative)
{
    QString path = root;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + relative;
}

// Git writes a path relative to the root, one step per folder; anything else
// would name a file outside the repository or none at all.
bool isCleanRelative(const QString& relative)
{
    for (const QStringView step : QStringView(relative).split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..") || step.contains(QChar(0)))
            return false;
    }
    return true;
}

}  // namespace

GitStatusMap GitStatusParser::parse(const QByteArray& output, const QString& repoRoot)
{
    // Each record decodes on its own: a name's bytes that are not UTF-8 come
    // back as the same path the listing shows.
    const QList<QByteArray> records = output.split('\0');
    GitStatusMap statuses;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString record = PathCodec::decode(records.at(i));
        if (record.size() < 3 || record.at(2) != QLatin1Char(' '))
            continue;
        const QChar x = record.at(0);
        const QChar y = record.at(1);
        // The record after a rename or copy names its source, which is no entry.
        if (x == QLatin1Char('R') || x == QLatin1Char('C') || y == QLatin1Char('R') || y == QLatin1Char('C'))
            ++i;
        QString relative = record.mid(3);
        if (relative.endsWith(QLatin1Char('/')))
            relative.chop(1);
        const std::optional<GitStatus> status = gitStatusFromLetters(x, y);
        if (status && isCleanRelative(relative))
            statuses.insert(repoPath(repoRoot, relative), *status);
    }
    return statuses;
}
