/*
 * Tests a condition text against the selected items. holds() splits it at "||" and asks
 * termHolds() about the pieces until one holds. termHolds() compares the term's own words with
 * case, then falls through to true when nothing fits. The extension and name terms need
 * singleFile() to find exactly one item that is no directory, and compare its name in lower case.
 */
#include "Quillmast/model/plugins/WhenCondition.h"

#include "TessalCore/core/FileItem.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Spaces, tabs and the other space separators; line breaks stay.
QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// "MD, txt" gives "md" and "txt"; callers must lower-case what they look up in the list.
QStringList listedValues(const QString& list)
{
    QStringList values;
    for (const QString& piece : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.append(trimmed(piece).toLower());
    return values;
}

// After the last dot of the name; a leading dot starts no extension.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "archive.tar.gz" gives "gz"; a name without a dot, or with only a leading one, gives an
    // empty text.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

std::optional<FileItem> singleFile(const QList<FileItem>& items)
{
    if (items.size() != 1 || items.first().isDirectory())
        return std::nullopt;
    return items.first();
}

bool termHolds(const QString& term, const QList<FileItem>& items)
{
    static const QString extensionPrefix = QStringLiteral("extension:");
    static const QString namePrefix = QStringLiteral("name:");
    static const QString selectedCount = QStringLiteral("selectedCount");
    const qsizetype count = items.size();
    // The count is tested because none_of() is true for an empty list, and an empty selection has
    // no files.
    if (term == QLatin1String("filesOnly"))
        return count > 0 && std::none_of(items.cbegin(), items.cend(), [](const FileItem& item) {
                   return item.isDirectory();
               });
    if (term.startsWith(extensionPrefix)) {
        const auto file = singleFile(items);
        return file
            && listedValues(term.mid(extensionPrefix.size())).contains(extensionOf(file->name()).toLower());
    }
    if (term.startsWith(namePrefix)) {
        const auto file = singleFile(items);
        return file && listedValues(term.mid(namePrefix.size())).contains(file->name().toLower());
    }
    // The comparison is searched for with its single space, so "selectedCount>0" matches none of
    // these and ends at the final true.
    if (term.contains(selectedCount)) {
        if (term.contains(QLatin1String("> 0")))
            return count > 0;
        if (term.contains(QLatin1String("== 1")))
            return count == 1;
        if (term.contains(QLatin1String(">= 1")))
            return count > 0;
    }
    if (term == QLatin1String("isDirectory"))
        return count == 1 && items.first().isDirectory();
    if (term == QLatin1String("isFile"))
        return count == 1 && !items.first().isDirectory();
    return true;
}

}  // namespace

namespace WhenCondition {

bool holds(const QString& condition, const QList<FileItem>& items)
{
    static const QString alternative = QStringLiteral("||");
    if (!condition.contains(alternative))
        return termHolds(condition, items);
    const QStringList pieces = condition.split(alternative);
    // "isFile || isDirectory" splits into "isFile " and " isDirectory", which match their terms
    // only once trimmed. An empty piece fits no term, so it makes the whole condition hold.
    return std::any_of(pieces.cbegin(), pieces.cend(),
                       [&items](const QString& piece) { return termHolds(trimmed(piece), items); });
}

}  // namespace WhenCondition
