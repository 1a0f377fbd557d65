#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class PaneLoadState;
class PaneLocation;
class PaneRefresher;
class PaneRowState;
class PaneViewSettings;
class PaneVirtualListing;
class ProviderRegistry;
class ProviderSwitcher;
class QObject;

// Moves a pane from folder to folder on its provider and keeps its history:
// the pane's navigation operations, which it forwards here. Each completes
// after the refresh or provider switch it started. GUI thread only.
class PaneNavigator
{
public:
    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneLoadState& load;
        PaneRefresher& refresher;
        // Moves the folder shown, bringing its remembered settings.
        PaneViewSettings& viewSettings;
        PaneVirtualListing& virtualListing;
        ProviderSwitcher& switcher;
        // Where typed "scheme://" addresses find their providers.
        ProviderRegistry& registry;
    };

    // Writes the tabs after a navigation changed the active one.
    using PersistTabs = std::function<void()>;

    // pane ends every navigation still running when it goes.
    PaneNavigator(QObject& pane, Parts parts, PersistTabs persistTabs);

    QCoro::Task<> navigate(QString path);
    // A folder the pane showed before, such as a tab's: its links were
    // resolved when it was entered, so it is shown at once.
    QCoro::Task<> returnTo(QString folder);
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();
    QCoro::Task<> goUp();
    // The local disk at folder: within it, or by switching to it.
    QCoro::Task<> goToLocal(QString folder);
    QCoro::Task<> goTo(QString typed);
    QCoro::Task<> enter(int index);

    // The path's non-empty components: "/" gives none.
    static QStringList breadcrumbs(const QString& path);

private:
    // navigate() once its path is resolved.
    QCoro::Task<> goResolved(QString resolved);
    QCoro::Task<> step(int index, bool selectLeftFolder);
    // Lists the folder now shown and completes when that listing ends.
    QCoro::Task<> awaitRefresh();
    void showFolder(const QString& path);
    bool isInArchive() const;
    QCoro::Task<> leaveArchive();
    QCoro::Task<> switchToLocal(QString folder);

    QObject& m_pane;
    Parts m_parts;
    PersistTabs m_persistTabs;
    // Bumped by every navigate(), so an older one still resolving its path gives way.
    quint64 m_navigationTicket = 0;
};
