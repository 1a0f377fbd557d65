#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PaneLoadState;
class PaneLocation;
class PaneRefresher;
class QObject;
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

    struct Parts
    {
        PaneLocation& location;
        // Shows the pane loading while the sequence waits and connects.
        PaneLoadState& load;
        PaneRefresher& refresher;
        RestoredConnections& restored;
    };

    static inline const QString autoReconnectKey = QStringLiteral("autoReconnectServers");

    // pane ends the sequence when it goes.
    PaneReconnector(QObject& pane, Parts parts, UserDefaults& defaults, Pause pause, Eligibility eligibility);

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

    QObject& m_pane;
    Parts m_parts;
    UserDefaults& m_defaults;
    Pause m_pause;
    Eligibility m_eligibility;
};
