#pragma once

#include "TessalCore/core/FileItem.h"

#include <qcoro/qcorotask.h>

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class FullSearchWindow;
class QAction;
class QMenu;

// The "Results" menu of Search Files and what its items do to one hit: the
// row right-clicked, else the selected one. File actions work on hits that
// are files of this computer; a hit of a server search or inside an archive
// offers only what cannot touch a local file of the same name (Go to
// Folder, Copy Path). The desktop and the dialogs are replaceable so that
// tests script them. GUI thread only.
class SearchResultActions : public QObject
{
    Q_OBJECT

public:
    struct Desktop
    {
        std::function<void(const QString& path)> open;
        // The application chosen for path and its opening; false when cancelled.
        std::function<QCoro::Task<bool>(QWidget* parent, QString path)> openWith;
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
    };
    std::optional<Hit> selectedHit() const;
    void removeHit(const QString& path);
    QAction* add(const QString& text, std::function<void()> work, bool localOnly,
                 const QKeySequence& keys = {});
    void addKey(const QKeySequence& keys, std::function<void()> work);

    FullSearchWindow& m_window;
    QMenu* m_menu;
    QList<QAction*> m_localOnly;
    Desktop m_desktop;
    MoveItem m_move;
    QAction* m_moveAction = nullptr;
    int m_clickedRow = -1;
};
