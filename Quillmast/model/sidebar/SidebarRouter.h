#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/sidebar/SidebarViewDelegate.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DualPaneController;
class PaneManager;
class TessalProvider;

// Connects a pane to a saved connection from the sidebar's settings map;
// password, nickname and record are those of the saved connection when one
// was found by the map's "id".
using SidebarConnect = std::function<void(const QString& kind, const QMap<QString, QString>& config,
                                          std::optional<QString> password, std::optional<QString> nickname,
                                          std::optional<StoredCredential> credential)>;

struct SidebarRouterServices
{
    // The saved connection with its password; none when it is gone. Run on the I/O pool.
    std::function<std::optional<StoredCredential>(const QUuid& id)> loadCredential;
    SidebarConnect connectWithConfig;
    // Opens Full Search for the active pane's folder and runs the search.
    std::function<void(const SavedSearch& search)> runSavedSearch;
    // A new local-disk provider rooted at "/".
    std::function<std::shared_ptr<TessalProvider>()> makeLocalProvider;
};

// The main window's side of the sidebar: which pane each choice acts on and
// what it does there. A folder goes to the active pane on the local disk (a
// pane on a server, share or archive switches to a new local provider), a
// tag lists its items, a saved connection connects, a saved search runs,
// and an ejected volume sends the panes on it home. Folder and eject work
// runs after the call returned, on the pane active by then; a connection
// after its record was read. GUI thread.
class SidebarRouter : public QObject, public SidebarViewDelegate
{
    Q_OBJECT

public:
    SidebarRouter(DualPaneController& panes, SidebarRouterServices services, QObject* parent = nullptr);

    void didSelectPath(const QString& path) override;
    void didSelectTag(const QString& name) override;
    void didSelectConnection(const QString& kind, const QString& name,
                             const QMap<QString, QString>& config) override;
    void didEjectVolume(const QString& path) override;
    void didSelectSavedSearch(const SavedSearch& search) override;

Q_SIGNALS:
    // After the folder of a choice was shown (or failed to list).
    void pathShown(const QString& path);

private:
    QCoro::Task<> showFolder(QString path);
    QCoro::Task<> sendHome(bool activePane);
    QCoro::Task<> connectSaved(QString kind, QMap<QString, QString> config);

    DualPaneController& m_panes;
    SidebarRouterServices m_services;
};
