#include "TessalCore/ftp/FTPListingParser.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/sftp/LsLineParser.h"

#include <QHash>
#include <QTimeZone>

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
    QHash<QString, QString> facts;
    for (const QString& fact : text.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = fact.indexOf(QLatin1Char('='));
        if (equals >= 0)
            facts.insert(fact.left(equals).toLower(), fact.mid(equals + 1));
    }
    const QString type = facts.value(QStringLiteral("type")).toLower();
    if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
        return std::nullopt;
    if (!RemoteNames::isSafeComponent(name))
        return std::nullopt;

    const bool isDirectory = type == QLatin1String("dir");
    bool sizeOk = false;
    const qint64 size = facts.value(QStringLiteral("size")).toLongLong(&sizeOk);
    bool modeOk = false;
    const uint mode = facts.value(QStringLiteral("unix.mode")).toUInt(&modeOk, 8);
    const QDateTime date = mlsdTime(facts.value(QStringLiteral("modify"))).value_or(now);

    FileItem item;
    item.setName(name);
    item.setPath(joined(parentPath, name));
    item.setDirectory(isDirectory);
    item.setSymlink(type.startsWith(QLatin1String("os.unix=slink"))
                    || type.startsWith(QLatin1String("os.unix=symlink")));
    item.setSize(sizeOk ? size : 0);
    item.setModificationDate(date);
    item.setCreationDate(date);
    item.setPosixPermissions(modeOk && mode <= 0xFFFF ? quint16(mode) : (isDirectory ? 0755 : 0644));
    item.setHidden(name.startsWith(QLatin1Char('.')));
    return item;
}

std::optional<FileItem> FTPListingParser::parseListLine(const QString& line, const QString& parentPath,
                                                        const QDateTime& now)
{
    return LsLineParser::parse(line, parentPath, std::nullopt, false, now);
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
