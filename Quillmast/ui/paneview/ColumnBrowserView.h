#pragma once

#include <QColumnView>

#include <qcoro/qcorotask.h>

#include <optional>

class ColumnBrowserModel;
class ColumnBrowserTree;
class FileItem;
class PaneManager;

// The column browser mode of a local pane: one column per folder from "/"
// down to the pane's folder, read from the disk by the browser's own tree.
// It follows the pane's folder and hidden-files setting; a click moves the
// pane into the clicked item's folder and puts cursor and selection on the
// item, which commands then act on; a double click enters a folder or opens
// a file. Folder contents are kept until the next rebuild (entering the
// mode, or the hidden-files setting changing). It scrolls by whole columns,
// at once: the leftmost column shown is never cut.
class ColumnBrowserView : public QColumnView
{
    Q_OBJECT

public:
    explicit ColumnBrowserView(PaneManager& pane, QWidget* parent = nullptr);

    ColumnBrowserModel* browserModel() const { return m_model; }
    // The pane folder the browser was last brought to, or is moving to.
    const std::optional<QString>& syncedPath() const { return m_syncedPath; }

    // Reads the tree anew from "/" and goes to the pane's folder.
    void rebuild();
    // After a pane change: rebuilds for a new hidden-files setting, or
    // follows a new folder; nothing when the browser is there already.
    void reloadIfNeeded();

    // What the browser's click and double click do, by the item's path.
    void itemClicked(const QString& path);
    void itemDoubleClicked(const QString& path);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // A file among the pane's rows, to open as the pane opens items.
    void openRequested(const FileItem& item);
    // A file that is not among the pane's rows.
    void openWithDefaultAppRequested(const FileItem& item);
    // The browser reached the pane's folder.
    void synced();

private:
    void syncToCurrentPath();
    void continueSync();
    QCoro::Task<> moveToParentAndSelect(FileItem item);
    void selectLeafInPane(const QString& path);
    std::optional<FileItem> itemAt(const QString& path) const;

    PaneManager& m_pane;
    ColumnBrowserTree* m_tree;
    ColumnBrowserModel* m_model;
    bool m_showedHidden = false;
    std::optional<QString> m_syncedPath;
    bool m_suppressAction = false;
    // The folder the sync under way goes to, and the folders still to read
    // on the way there, "/" first.
    QString m_syncTarget;
    QStringList m_foldersToSync;
};
