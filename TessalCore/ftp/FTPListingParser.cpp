#include "TessalCore/ftp/FTPListingParser.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/sftp/LsLineParser.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

QString joined(const QString& parent, const QString& name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

std::optional<QDateTime> mlsdTime(const QString& modify)
{
    if (modify.size() < 14)
        return std::nullopt;
    QDateTime date = QDateTime::fromString(modify.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!date.isValid())
        return std::nullopt;
    // Read as UTC wall-clock digits, not as local time.
    date = QDateTime(date.date(), date.time(), QTimeZone::utc());
    return date;
}

// The facts before the first space, keys lower-cased; a later fact replaces
// an earlier one.
QHash<QString, QString> factsOf(const QString& text, qsizetype space)
{
    QHash<QString, QString> facts;
    for (const QString& fact : text.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = fact.indexOf(QLatin1Char('='));
        if (equals >= 0)
            facts.insert(fact.left(equals).toLower(), fact.mid(equals + 1));
    }
    return facts;
}

// Octal, as "0644" or as Python servers write it, "0o644".
std::optional<quint16> modeOf(const QHash<QString, QString>& facts)
{
    QString text = facts.value(QStringLiteral("unix.mode"));
    if (text.startsWith(QLatin1String("0o")))
        text = text.mid(2);
    bool ok = false;
    const uint mode = text.toUInt(&ok, 8);
    if (!ok || mode > 0xFFFF)
        return std::nullopt;
    return quint16(mode);
}

// Lines end only at CR LF: a lone CR or LF is inside a name, and its row is
// left out whole rather than read as the rows it would forge.
QStringList crlfLines(const QByteArray& output, FTPFilenameEncoding encoding)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < output.size()) {
        qsizetype end = output.indexOf("\r\n", start);
        if (end < 0)
            end = output.size();
        const QByteArray line = output.sliced(start, end - start);
        if (!line.isEmpty() && !line.contains('\r') && !line.contains('\n'))
            lines.append(FTPFilenameEncodings::decode(line, encoding));
        start = end + 2;
    }
    return lines;
}

// A listing without CR LF ends its lines at LF; in MLSD, a line without
// facts is the rest of a name that held an LF, and the line before it that
// name's start: neither is a name.
QStringList lfLines(const QByteArray& output, bool isMLSD, FTPFilenameEncoding encoding)
{
    QList<QByteArray> pieces = output.split('\n');
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    QStringList lines;
    bool previousKept = false;
    for (const QByteArray& piece : pieces) {
        const QString line = FTPFilenameEncodings::decode(piece, encoding);
        if (isMLSD && !FTPListingParser::isMLSDEntryLine(line)) {
            if (previousKept)
                lines.removeLast();
            previousKept = false;
            continue;
        }
        previousKept = !piece.isEmpty();
        if (previousKept)
            lines.append(line);
    }
    return lines;
}

}  // namespace

std::optional<FileItem> FTPListingParser::parseMLSDLine(const QString& line, const QString& parentPath,
                                                        const QDateTime& now)
{
    QString text = line;
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return std::nullopt;
    const QString name = text.mid(space + 1);
    const QHash<QString, QString> facts = factsOf(text, space);
    const QString type = facts.value(QStringLiteral("type")).toLower();
    if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
        return std::nullopt;
    if (!RemoteNames::isSafeComponent(name))
        return std::nullopt;

    const bool isDirectory = type == QLatin1String("dir");
    bool sizeOk = false;
    const qint64 size = facts.value(QStringLiteral("size")).toLongLong(&sizeOk);
    const QDateTime date = mlsdTime(facts.value(QStringLiteral("modify"))).value_or(now);

    FileItem item;
    item.setName(name);
    item.setPath(joined(parentPath, name));
    item.setDirectory(isDirectory);
    item.setSymlink(type.startsWith(QLatin1String("os.unix=slink"))
                    || type.startsWith(QLatin1String("os.unix=symlink")));
    item.setSize(sizeOk && size >= 0 ? size : 0);
    item.setModificationDate(date);
    item.setCreationDate(date);
    item.setPosixPermissions(modeOf(facts).value_or(isDirectory ? 0755 : 0644));
    item.setHidden(name.startsWith(QLatin1Char('.')));
    return item;
}

std::optional<FileItem> FTPListingParser::parseListLine(const QString& line, const QString& parentPath,
                                                        const QDateTime& now)
{
    return LsLineParser::parse(line, parentPath, std::nullopt, false, now);
}

QStringList FTPListingParser::entryLines(const QByteArray& output, bool isMLSD, FTPFilenameEncoding encoding)
{
    return output.contains("\r\n") ? crlfLines(output, encoding) : lfLines(output, isMLSD, encoding);
}

bool FTPListingParser::isMLSDEntryLine(const QString& line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space <= 0 || line.at(space - 1) != QLatin1Char(';'))
        return false;
    const QStringList facts = line.left(space - 1).split(QLatin1Char(';'));
    return std::all_of(facts.begin(), facts.end(),
                       [](const QString& fact) { return fact.indexOf(QLatin1Char('=')) > 0; });
}

bool FTPListingParser::listsMode(const QString& line, bool isMLSD)
{
    if (!isMLSD) {
        // The permission column has no room for set-id and sticky bits next
        // to execute: a mode set from it would drop them.
        const QString permissions = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        return permissions.size() >= 10
            && std::none_of(permissions.begin() + 1, permissions.begin() + 10,
                            [](QChar c) { return QStringView(u"sStT").contains(c); });
    }
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return space >= 0 && modeOf(factsOf(line, space)).has_value();
}

bool FTPListingParser::carriesTimeOfDay(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.size() >= 9 && fields[7].contains(QLatin1Char(':'));
}

double FTPListingParser::clockOffset(double differenceSeconds)
{
    constexpr double step = 900;
    const double rounded = std::round(differenceSeconds / step) * step;
    return std::abs(rounded) > 50400 ? 0 : rounded;
}
