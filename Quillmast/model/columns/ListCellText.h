#pragma once

#include "Quillmast/model/columns/FileColumn.h"
#include "Quillmast/model/columns/NaturalDateFormatter.h"
#include "Quillmast/model/git/GitStatus.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class FileItem;

// The texts of a list row's cells, column by column. The parent row shows
// only its name; group headers show no column text (the view draws them
// across the row). GUI thread only: kind texts come from a GUI-thread cache.
class ListCellText
{
public:
    // What a row's texts need from its pane beyond the item.
    struct RowContext
    {
        // Creation dates show only for the local file system.
        bool isLocalProvider = true;
        std::optional<GitStatus> gitStatus;
    };
    // The size column's text of a folder, from the folder-size cache.
    using FolderSizeText = std::function<QString(const FileItem&)>;

    // Dates relative to now from clock, in the system's locale and zone.
    explicit ListCellText(const Clock& clock);
    explicit ListCellText(NaturalDateFormatter dates);

    // Without one a folder's size text is "Folder".
    void setFolderSizeText(FolderSizeText folderSizeText);

    // The text of the column for item. Missing dates, a modification date at
    // or before 1970 and creation dates of other providers than the local
    // file system read "—"; absent extension, tags or location read empty.
    QString text(const FileItem& item, FileColumn column, const RowContext& context) const;

    // The name on one line in its one shown form (DisplayName::shownOnOneLine).
    static QString displayName(const FileItem& item);
    // The Git column's letter, empty without a state.
    static QString gitText(std::optional<GitStatus> status);
    // The tag names joined with ", ".
    static QString tagsText(const FileItem& item);
    // A file's formatted byte count, or the folder-size text of a folder.
    QString sizeText(const FileItem& item) const;
    // The date in the natural format, or "—" when absent or invalid.
    QString dateText(const std::optional<QDateTime>& date) const;

private:
    NaturalDateFormatter m_dates;
    FolderSizeText m_folderSizeText;
};
