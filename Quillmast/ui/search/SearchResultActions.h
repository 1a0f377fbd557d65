#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/core/FileItem.h"

#include <qcoro/qcorotask.h>

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class FileOpener;
class FullSearchWindow;
class QAction;
class QMenu;

// The "Results" menu of Search Files and what its items do to one hit: the
// row right-clicked, else the selected one. File actions work on hits that
// are files of this computer. A file of a server search or inside an
// archive opens (Open, Open With...) as a private local copy read through
// the server's or the archive's provider, never as the local file of the
// same path; of the rest it offers only what cannot touch a local file
// (Go to Folder, Copy Path). The desktop and the dialogs are replaceable
// so that tests script them. GUI thread only.
class SearchResultActions : public QObject
{
    Q_OBJECT

public:
    struct Desktop
    {
        std::function<void(const QString& path)> open;
        // The application chosen for path and its opening; false when cancelled.
        std::function<QCoro::Task<bool>(QWidget* parent, QString path)> openWith;
        // The desktop entry of the application chosen for a file named name; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString name)> chooseApplication;
        std::function<void(const QString& path)> reveal;
        std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseFolder;
        std::function<void(QWidget* parent, const QString& message, const QString& details)> warn;
        std::function<void(QWidget* parent, const FileItem& item)> showInfo;
    };
    // Moves the local item into folder through the transfer batch; the
    // paths reached, empty when it did not move.
    using MoveItem = std::function<QCoro::Task<QStringList>(FileItem item, QString folder)>;

    explicit SearchResultActions(FullSearchWindow& window);

    static Desktop systemDesktop();
    void setDesktop(Desktop desktop) { m_desktop = std::move(desktop); }
    void setMoveItem(MoveItem move) { m_move = std::move(move); }
    // Opens the copies of hits that are no files of this computer; without
    // it, Open and Open With... stay off for them.
    void setCopyOpener(FileOpener* opener);
    void setArchiveTools(ArchiveTools tools) { m_archiveTools = std::move(tools); }

    QMenu* menu() const { return m_menu; }
    // Makes row the one the menu works on and enables its items for it.
    void prepare(int row);
    QAction* action(const QString& text) const;

    void openSelected();
    QCoro::Task<> openWithSelected();
    void goToFolder();
    void revealSelected();
    void copySelected();
    QCoro::Task<> moveSelected();
    QCoro::Task<> trashSelected();
    void copyPath();
    void getInfo();

private:
    struct Hit
    {
        FileItem item;
        // The hit is a file of this computer.
        bool local;
        // For an entry of an archive: the archive file and the entry's path in it.
        QString archivePath;
        QString entryPath;
    };
    std::optional<Hit> selectedHit() const;
    bool opensAsCopy(const Hit& hit) const;
    // Opens hit's private copy with the application of desktopId, the default one when none.
    QCoro::Task<> openCopy(Hit hit, std::optional<QString> desktopId);
    void removeHit(const QString& path);
    QAction* add(const QString& text, std::function<void()> work, bool localOnly,
                 const QKeySequence& keys = {});
    void addKey(const QKeySequence& keys, std::function<void()> work);

    FullSearchWindow& m_window;
    QMenu* m_menu;
    QList<QAction*> m_localOnly;
    Desktop m_desktop;
    MoveItem m_move;
    QPointer<FileOpener> m_copyOpener;
    ArchiveTools m_archiveTools = ArchiveTools::system();
    QAction* m_moveAction = nullptr;
    int m_clickedRow = -1;
};
