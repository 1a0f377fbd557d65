#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class PaneLocation;
class PaneManager;
class PaneRowState;
class PaneVirtualListing;
class ProviderRegistry;
class ProviderSwitcher;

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
        PaneVirtualListing& virtualListing;
        ProviderSwitcher& switcher;
        // Where typed "scheme://" addresses find their providers.
        ProviderRegistry& registry;
    };

    PaneNavigator(PaneManager& pane, Parts parts);

    QCoro::Task<> navigate(QString path);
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
    QCoro::Task<> leaveArchive();
    QCoro::Task<> switchToLocal(QString folder);

    PaneManager& m_pane;
    Parts m_parts;
    // Bumped by every navigate(), so an older one still resolving its path gives way.
    quint64 m_navigationTicket = 0;
};
