#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/appremover/AssociatedFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

struct WindowContext;

// What a remover window asks through and runs.
struct AppDeleterServices
{
    // Where it asks, and the privileged helper: "Use Admin" is offered only
    // while the context's is available.
    const WindowContext* context = nullptr;
    // What uninstalls a Flatpak app: a path, or a name looked up in PATH.
    QString flatpakProgram = QStringLiteral("flatpak");
    // The window the alerts are sheets of.
    QPointer<QObject> window;
};

// The model of one "Delete Application" window: the applications it was
// opened for, the rows found for them with their check marks and total,
// and the run that moves the checked rows to the Trash. Finding and
// measuring run on the I/O pool; the rest on the GUI thread.
class AppDeleterSession : public QObject
{
    Q_OBJECT

public:
    enum class DeleteOutcome {
        // The window stays open: the user did not confirm, or the rows are
        // still being measured.
        keptOpen,
        // Nothing was checked: the window closes without a run.
        closedWithoutRun,
        // The checked rows were handled: the window closes and the panes refresh.
        ran,
    };

    AppDeleterSession(QStringList appPaths, AppDeleterServices services, QObject* parent = nullptr);

    const QStringList& appPaths() const { return m_appPaths; }
    const QList<AssociatedFile>& associatedFiles() const { return m_associatedFiles; }
    bool isLoaded() const { return m_loaded; }
    // The first application's icon: a theme icon name or a file's path;
    // empty for none. Known once loaded.
    const QString& iconName() const { return m_iconName; }

    // "Delete Foo.desktop", or "Delete 2 Applications".
    QString heading() const;
    // "Total: " and the checked rows' size.
    QString totalText() const;
    qint64 totalSize() const;

    // Finds and measures the rows once; filesChanged follows.
    QCoro::Task<> findAssociatedFiles();

    // A row outside the list is ignored.
    void setSelected(int row, bool selected);
    void selectAllFiles();
    void deselectAllFiles();

    // Asks to confirm, then handles the checked rows.
    QCoro::Task<DeleteOutcome> deleteClicked();
    // Each row to the Trash, a Flatpak app through flatpak; rows refused for
    // lack of rights may be removed with the helper when the user agrees;
    // the failures are shown together at the end.
    QCoro::Task<> performDeletion(QList<AssociatedFile> rows);

    // The texts the run shows.
    // flatpakIds: the Flatpak ID of each row that is a Flatpak app, by path.
    static Alert confirmationAlert(const QList<AssociatedFile>& rows,
                                   const QHash<QString, QString>& flatpakIds, QObject* window);
    static Alert adminRetryAlert(const AssociatedFile& row, QObject* window);
    static Alert failuresAlert(const QStringList& lines, QObject* window);

Q_SIGNALS:
    void filesChanged();
    void totalChanged();

private:
    // The failure line of a row, or nothing when it went (or the user let it be).
    QCoro::Task<std::optional<QString>> remove(AssociatedFile row);
    QCoro::Task<std::optional<QString>> removeWithAdmin(AssociatedFile row);
    QCoro::Task<std::optional<QString>> uninstallFlatpak(AssociatedFile row, QString id);
    QCoro::Task<std::optional<QString>> moveToTrash(AssociatedFile row);
    bool canUseAdmin() const;

    const QStringList m_appPaths;
    AppDeleterServices m_services;
    QList<AssociatedFile> m_associatedFiles;
    QHash<QString, QString> m_flatpakIds;
    QString m_iconName;
    bool m_loaded = false;
};
