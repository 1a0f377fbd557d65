#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PaneManager;
class RefreshTask;
class RestoredConnections;
class TessalProvider;
class UserDefaults;

// Reconnects a pane whose server connection dropped: after a listing that
// lost an SFTP or FTP connection it connects again, up to three times with
// pauses of 1, 2 and 4 s, and lists anew. It never retries a refused login,
// neither at the start nor during the sequence (repeating a wrong password
// locks accounts). GUI thread only.
class PaneReconnector
{
public:
    using Pause = ::Pause;
    // Whether a provider reconnects by itself.
    using Eligibility = std::function<bool(const TessalProvider&)>;

    // One listing of the pane's folder under the refresh.
    using Relist = std::function<QCoro::Task<>(std::shared_ptr<RefreshTask>)>;

    static inline const QString autoReconnectKey = QStringLiteral("autoReconnectServers");

    // setLoading shows the pane loading while the sequence waits and connects.
    PaneReconnector(PaneManager& pane, Relist relist, RestoredConnections& restored,
                    std::function<void(bool)> setLoading, UserDefaults& defaults, Pause pause,
                    Eligibility eligibility);

    // Connects the pane's connection again and lists anew: a restored tab
    // still waiting runs its restore with password, any other provider
    // connects as it is. Failures reach the caller unchanged.
    QCoro::Task<> reconnect(std::optional<QString> password);
    // After a refresh: the back-off sequence when the listing lost its
    // connection. Never throws; stops when refresh is cancelled or the
    // pane shows another provider.
    QCoro::Task<> autoReconnectIfDropped(std::shared_ptr<RefreshTask> refresh);

    // Exactly an SFTPProvider or an FTPProvider.
    static bool isServerConnection(const TessalProvider& provider);

private:
    bool shouldStart() const;

    PaneManager& m_pane;
    Relist m_relist;
    RestoredConnections& m_restored;
    std::function<void(bool)> m_setLoading;
    UserDefaults& m_defaults;
    Pause m_pause;
    Eligibility m_eligibility;
};
