#pragma once

#include "Quillmast/model/pane/ArchiveFrame.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PaneGroup;
class PaneLocation;
class PaneRefresher;
class PaneRowState;
class PaneViewSettings;
class PaneVirtualListing;
struct StoredCredential;
class TessalProvider;

// The one way another file system enters a pane: it records the provider
// for the active tab, closes the replaced one when asked and no other tab or
// pane holds it, restarts the history and lists the new folder. Keeps the
// stack of archives entered from inside other archives. GUI thread only.
class ProviderSwitcher : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneViewSettings& viewSettings;
        PaneRefresher& refresher;
        PaneVirtualListing& virtualListing;
        PaneGroup& group;
    };
    // Writes the tabs after the active one changed provider.
    using PersistTabs = std::function<void()>;

    // pane is the pane in its group and ends every switch still running when it goes.
    ProviderSwitcher(QObject& pane, Parts parts, PersistTabs persistTabs);

    QCoro::Task<> switchProvider(std::shared_ptr<TessalProvider> provider, QString initialPath,
                                 std::optional<StoredCredential> credential, bool disconnectOld);
    QCoro::Task<> enterNestedArchive(std::shared_ptr<TessalProvider> archive, QString innerName,
                                     QString tempDir);

    const QList<ArchiveFrame>& archiveStack() const { return m_archiveStack; }
    std::optional<ArchiveFrame> popArchiveFrame();
    // Shows provider at path in the active tab as a fresh start: new
    // history, no filter, selection or rows. Lists nothing.
    void showProvider(std::shared_ptr<TessalProvider> provider, const QString& path,
                      std::optional<StoredCredential> credential);

    // Makes provider the active tab's at path, unless the pane shows it
    // already, as showProvider does; the replaced provider closes unless
    // something else holds it. For a virtual listing of provider's items.
    void adoptProvider(std::shared_ptr<TessalProvider> provider, const QString& path,
                       std::optional<StoredCredential> credential);

    // Whether a tab of the pane, other than except, holds provider.
    bool holdsForAnyTab(const TessalProvider* provider, const std::optional<QUuid>& except) const;
    // Disconnects provider unless a tab (other than except) or another pane holds it.
    QCoro::Task<> disconnectIfUnheld(std::shared_ptr<TessalProvider> provider, std::optional<QUuid> except);

    // Whether the provider is exactly one of the archive providers.
    static bool isArchive(const TessalProvider* provider);

Q_SIGNALS:
    // On every change of the stack: frames hold providers, which do not compare.
    void archiveStackChanged();

private:
    void dropArchiveFrames();

    QObject& m_pane;
    Parts m_parts;
    PersistTabs m_persistTabs;
    QList<ArchiveFrame> m_archiveStack;
};
