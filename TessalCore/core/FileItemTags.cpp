// The Finder tags of a FileItem: one extended attribute holding a property
// list whose root is an array of "name" or "name\ncolour" texts.
#include "TessalCore/core/FileItem.h"

#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/plist/PropertyList.h"
#include "TessalCore/tags/FinderTagColors.h"

namespace {

// Accepts one optional sign and then ASCII digits only. Stricter than toInt(), which also takes
// surrounding white space.
bool isDecimal(QStringView text)
{
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A missing, empty, malformed or out-of-range colour part means no colour.
int colorIndexOf(QStringView part)
{
    if (!isDecimal(part))
        return 0;
    bool ok = false;
    const int index = part.toInt(&ok);
    // After the digit check only a number too large for int fails, such as 99999999999, and it
    // counts as no colour.
    return ok ? index : 0;
}

std::optional<FileItem::TagEntry> parseEntry(const QString& text)
{
    // Splits at the first line feed: "Work\n6" gives name "Work" and colour 6, plain "Work" gives
    // colour 0, and "\n6" has no name and is dropped. A second line feed stays in the colour part,
    // which then fails isDecimal() and gives 0.
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    const QStringView name = QStringView(text).left(lineFeed < 0 ? text.size() : lineFeed);
    if (name.isEmpty())
        return std::nullopt;
    const int colorIndex = lineFeed < 0 ? 0 : colorIndexOf(QStringView(text).mid(lineFeed + 1));
    return FileItem::TagEntry{name.toString(), colorIndex};
}

}  // namespace

QList<FileItem::TagEntry> FileItem::readTagEntries(const QString& path)
{
    std::optional<QByteArray> value;
    try {
        value = ExtendedAttributes(path, ExtendedAttributes::Links::noFollow).value(userTagsXattr);
    } catch (const PlatformException&) {
        // A failed read looks the same to the caller as an item without tags.
        return {};
    }
    if (!value || value->isEmpty())
        return {};
    const std::optional<QStringList> texts = PropertyList::readStringArray(*value);
    if (!texts)
        return {};
    QList<TagEntry> entries;
    for (const QString& text : *texts) {
        // An entry without a name is skipped alone; the others keep their order.
        if (std::optional<TagEntry> entry = parseEntry(text))
            entries.append(std::move(*entry));
    }
    return entries;
}

QStringList FileItem::readTags(const QString& path)
{
    QStringList names;
    for (const TagEntry& entry : readTagEntries(path)) {
        FinderTagColors::record(entry.name, entry.colorIndex);
        names.append(entry.name);
    }
    return names;
}

void FileItem::writeTagEntries(const QList<TagEntry>& entries, const QString& path)
{
    const ExtendedAttributes attributes(path, ExtendedAttributes::Links::noFollow);
    if (entries.isEmpty()) {
        attributes.remove(userTagsXattr);
        return;
    }
    QStringList texts;
    texts.reserve(entries.size());
    // The colour is written even when it is 0, so an entry read as plain "Work" goes back as
    // "Work\n0".
    for (const TagEntry& entry : entries)
        texts.append(entry.name + QLatin1Char('\n') + QString::number(entry.colorIndex));
    attributes.setValue(userTagsXattr, PropertyList::binaryFromStrings(texts));
}
