#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class FolderSizeCache;
class PaneLocation;
class PaneRowState;
class UserDefaults;
class FileItem;
struct Notification;

// What one pane's size column shows: file sizes, measured folder sizes, an
// ellipsis while a measurement runs, and the size bars that compare each row
// with the pane's largest. Also decides which folders the "Calculate Folder
// Sizes" command measures. Reads the settings on every use; used on the GUI
// thread by the pane's view.
class FolderSizeColumn
{
public:
    static inline const QString showSizeBarsKey = QStringLiteral("showSizeBars");
    // Shown while a folder's size is being measured.
    static inline const QString measuringText = QStringLiteral("\u2026");
    static inline const QString serverMeasurementMessage = QStringLiteral(
        "Calculating folder sizes on the server \u2014 cancel it in View > Toggle Activity (Ctrl+Alt+A)");
    // A bar is never shorter than this share of the cell, so a tiny size stays visible.
    static constexpr double minimumBarFraction = 0.02;

    // What the command started, for the view to react to.
    enum class Measurement {
        local,  // local folders are measuring: reload the list
        remote,  // server folders are measuring: reload and show serverMeasurementMessage
        nothingOnServer,  // a server pane had no folder to measure: beep
    };

    // What a size that just arrived asks the view to redraw.
    struct Redraw
    {
        enum class Scope { nothing, wholeList, oneRow };
        Scope scope = Scope::nothing;
        int row = -1;
        bool operator==(const Redraw&) const = default;
    };

    FolderSizeColumn(const PaneRowState& rows, const PaneLocation& location, FolderSizeCache& cache,
                     const UserDefaults& defaults);

    bool showSizeBars() const;

    // The size cell's text. A local folder without a fresh size starts a
    // measurement when the folder-size mode asks for one for this row.
    QString sizeText(const FileItem& item, bool isCursor);
    // The size a bar is drawn for: a file's own size or a folder's measured
    // size; none for group headers and folders not measured.
    std::optional<qint64> displayedSize(const FileItem& item) const;

    // Recomputes the largest displayed size when the rows or the bar setting
    // changed since the last time, or when forced; true when it changed.
    bool recomputeSizeBarMax(bool force);
    // The largest displayed size of the rows while bars are on, else 0.
    qint64 sizeBarMax() const { return m_sizeBarMax; }
    // The share of the cell that item's bar spans (minimumBarFraction to 1);
    // none when no bar is drawn for it.
    std::optional<double> barFraction(const FileItem& item) const;

    // The "Calculate Folder Sizes" command: the selected folders (or the
    // cursor folder), else every listed folder, measured anew.
    Measurement calculateFolderSizes();

    // Reacts to a folder size that arrived: reload everything when the
    // largest size changed, else the row showing that folder, if any.
    Redraw folderSizeDidUpdate(const Notification& notification);

private:
    struct MaxKey
    {
        qint64 version = 0;
        bool enabled = false;
        bool operator==(const MaxKey&) const = default;
    };

    bool isLocalPane() const;
    QString localFolderText(const FileItem& item, bool isCursor);
    QString remoteFolderText(const FileItem& item) const;
    qint64 largestDisplayedSize() const;

    const PaneRowState& m_rows;
    const PaneLocation& m_location;
    FolderSizeCache& m_cache;
    const UserDefaults& m_defaults;
    qint64 m_sizeBarMax = 0;
    std::optional<MaxKey> m_sizeBarMaxKey;
};
