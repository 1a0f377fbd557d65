#pragma once

#include <QString>

#include <optional>

class PaneRowState;

// What the status bar says about the active pane.
struct StatusBarValues
{
    // Rows shown, without the ".." row and group headers.
    int itemCount = 0;
    int selectedCount = 0;
    qint64 selectedSize = 0;
    // The listing's total, or the sum over the rows shown while a filter is set.
    qint64 totalSize = 0;
    QString filterText;

    static StatusBarValues of(const PaneRowState& pane);
};

// The status bar's texts; sizes in the shared file-size format.
class StatusBarTexts
{
public:
    // "1 item", "42 items (Filtered: log)".
    static QString itemCount(int count, const QString& filterText);
    // The total size with nothing selected, else "3 selected (1.2 MB)".
    static QString selection(int selectedCount, qint64 selectedSize, qint64 totalSize);
    // "12.5 GB free"; none below one byte, which hides the free space.
    static std::optional<QString> freeSpace(qint64 bytes);
    // The entries of the folder under the cursor: "1 item", "0 items".
    static QString folderEntries(int count);
};
