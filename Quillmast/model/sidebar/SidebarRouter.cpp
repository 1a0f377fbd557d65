/*
 * Turns the sidebar's callbacks into work on the window's two panes. Folder choices and ejects are
 * queued on the event loop, and their coroutines look the pane up through m_panes when they start,
 * not when the row was clicked. Tag searches go straight to the active pane, while connections and
 * saved searches leave through m_services, whose functions may be empty and are tested before use.
 * The coroutines take their strings and maps by value, since a reference could dangle once they
 * suspend.
 */
#include "Quillmast/model/sidebar/SidebarRouter.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"

#include <QPointer>

SidebarRouter::SidebarRouter(DualPaneController& panes, SidebarRouterServices services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void SidebarRouter::didSelectPath(const QString& path)
{
    // After the sidebar's call has returned.
    QMetaObject::invokeMethod(
        this, [this, path] { showFolder(path); }, Qt::QueuedConnection);
}

QCoro::Task<> SidebarRouter::showFolder(QString path)
{
    // The router may be destroyed while the pane loads, so after the co_await no member is touched
    // until self has been tested.
    QPointer<SidebarRouter> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    // Without a provider factory, a pane that is not local is still asked to navigate to the path.
    if (pane.isLocalProvider() || !m_services.makeLocalProvider) {
        co_await pane.navigate(path);
    } else {
        co_await pane.switchProvider(m_services.makeLocalProvider(), path, std::nullopt, true);
    }
    if (self)
        Q_EMIT pathShown(path);
}

void SidebarRouter::didSelectTag(const QString& name)
{
    m_panes.activePaneManager().searchByTag(name);
}

void SidebarRouter::didSelectConnection(const QString& kind, const QString&,
                                        const QMap<QString, QString>& config)
{
    connectSaved(kind, config);
}

// The keychain is read on the I/O pool; the pane connects once it answered.
QCoro::Task<> SidebarRouter::connectSaved(QString kind, QMap<QString, QString> config)
{
    if (!m_services.connectWithConfig)
        co_return;
    QPointer<SidebarRouter> self(this);
    std::optional<StoredCredential> credential;
    // A missing or malformed id gives a null QUuid, which skips the lookup and connects with the
    // map alone.
    const QUuid id = QUuid::fromString(config.value(QStringLiteral("id")));
    if (!id.isNull() && m_services.loadCredential) {
        // The lambda holds copies of the loader and the id, so the pool thread reads nothing from
        // the router.
        auto loading = onIoPool([load = m_services.loadCredential, id] { return load(id); });
        try {
            credential = co_await loading;
        } catch (const std::exception&) {
            // Not found in a store that cannot be read: connect without it.
        }
        if (!self)
            co_return;
    }
    if (credential) {
        m_services.connectWithConfig(kind, config, credential->password, credential->nickname, credential);
        co_return;
    }
    m_services.connectWithConfig(kind, config, std::nullopt, std::nullopt, std::nullopt);
}

void SidebarRouter::didEjectVolume(const QString& path)
{
    // A plain prefix test, as the volume's folder names every path on it.
    if (m_panes.activePaneManager().currentPath().startsWith(path))
        QMetaObject::invokeMethod(
            this, [this] { sendHome(true); }, Qt::QueuedConnection);
    // Tested apart from the active pane, so one eject can send both panes home.
    if (m_panes.inactivePaneManager().currentPath().startsWith(path))
        QMetaObject::invokeMethod(
            this, [this] { sendHome(false); }, Qt::QueuedConnection);
}

QCoro::Task<> SidebarRouter::sendHome(bool activePane)
{
    PaneManager& pane = activePane ? m_panes.activePaneManager() : m_panes.inactivePaneManager();
    co_await pane.goHome();
}

void SidebarRouter::didSelectSavedSearch(const SavedSearch& search)
{
    if (m_services.runSavedSearch)
        m_services.runSavedSearch(search);
}
