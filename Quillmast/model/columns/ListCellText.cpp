/*
 * Produces the string for one cell of a list row. text() first settles group headers and the
 * parent entry, then picks a source by column: the item, the row context, the account names or the
 * date formatter. A folder's size can come from a callback installed with setFolderSizeText().
 */
#include "Quillmast/model/columns/ListCellText.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/columns/AccountNames.h"
#include "Quillmast/model/pane/KindDescriptions.h"
#include "TessalCore/core/FileItem.h"

namespace {

const QString kNoDate = QStringLiteral("\u2014");

}  // namespace

ListCellText::ListCellText(const Clock& clock)
    : m_dates(clock)
{
}

// Lets the caller choose locale and zone, which the Clock constructor leaves at the formatter's
// defaults.
ListCellText::ListCellText(NaturalDateFormatter dates)
    : m_dates(std::move(dates))
{
}

void ListCellText::setFolderSizeText(FolderSizeText folderSizeText)
{
    m_folderSizeText = std::move(folderSizeText);
}

QString ListCellText::text(const FileItem& item, FileColumn column, const RowContext& context) const
{
    // Both row tests come before the switch, so these rows never reach the size callback or the
    // date formatter.
    if (item.isGroupHeader())
        return {};
    if (item.isParentDirectoryEntry())
        return column == FileColumn::name ? displayName(item) : QString();
    switch (column) {
    case FileColumn::icon: return {};
    case FileColumn::git: return gitText(context.gitStatus);
    case FileColumn::name: return displayName(item);
    case FileColumn::ext: return DisplayName::shownOnOneLine(item.fileExtension().value_or(QString()));
    case FileColumn::size: return sizeText(item);
    case FileColumn::date:
        // The bound is exclusive: 0 ms reads as no date, 1 ms goes on to dateText().
        return item.modificationDate().toMSecsSinceEpoch() > 0 ? dateText(item.modificationDate()) : kNoDate;
    case FileColumn::dateAdded: return dateText(item.dateAdded());
    case FileColumn::dateCreated: return context.isLocalProvider ? dateText(item.creationDate()) : kNoDate;
    case FileColumn::dateLastOpened: return dateText(item.dateLastOpened());
    case FileColumn::tags: return tagsText(item);
    case FileColumn::permissions: return item.permissionsString();
    case FileColumn::owner: return AccountNames::userName(item.ownerUID());
    case FileColumn::group: return AccountNames::groupName(item.ownerGID());
    case FileColumn::kind: return kindDescription(item);
    case FileColumn::relativePath:
        return DisplayName::shownOnOneLine(item.relativePath().value_or(QString()));
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // about a column the switch lacks.
    return {};
}

QString ListCellText::displayName(const FileItem& item)
{
    return DisplayName::shownOnOneLine(item.name());
}

QString ListCellText::gitText(std::optional<GitStatus> status)
{
    return status ? badgeText(*status) : QString();
}

QString ListCellText::tagsText(const FileItem& item)
{
    return item.tags() ? item.tags()->join(QStringLiteral(", ")) : QString();
}

QString ListCellText::sizeText(const FileItem& item) const
{
    // A package is a directory too but takes its own formatted size. Testing the callback first
    // matters because calling an empty std::function throws.
    if (item.isDirectory() && !item.isPackage() && m_folderSizeText)
        return m_folderSizeText(item);
    return item.formattedSize();
}

QString ListCellText::dateText(const std::optional<QDateTime>& date) const
{
    // An absent date and a present but invalid one both stop here, so format() gets only valid
    // dates.
    if (!date || !date->isValid())
        return kNoDate;
    return m_dates.format(*date);
}
