#pragma once

#include "TessalCore/runtime/Clock.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class TessalProvider;

// The free space of the volume under the active pane's folder, as the
// status bar shows it. One folder is remembered for 10 seconds; a newer
// answer is measured on the I/O pool, never on the GUI thread, one at a time.
// Only folders that exist on this machine have free space: the local disk
// and mounted shares. A server's or an archive's path answers 0, even when
// a local folder of the same name exists.
class FreeSpaceCache : public QObject
{
    Q_OBJECT

public:
    // The bytes available to the user on the volume holding a local path.
    using Query = std::function<qint64(const QString& localPath)>;

    // An empty query asks the file system (queryFreeSpace).
    explicit FreeSpaceCache(Clock& clock = Clock::system(), Query query = {}, QObject* parent = nullptr);

    // Where the provider's path lies on this machine; none for a server or an archive.
    static std::optional<QString> localPathOf(const TessalProvider& provider, const QString& path);
    // 0 when the volume cannot be read.
    static qint64 queryFreeSpace(const QString& localPath);

    // The last measured value (of this or an earlier folder; 0 before the
    // first); starts a measurement unless the folder's own value is fresh.
    qint64 cachedFreeSpace(const TessalProvider& provider, const QString& path);

Q_SIGNALS:
    // A measurement came back; ask cachedFreeSpace again.
    void measured();

private:
    struct Entry
    {
        QString path;
        qint64 bytes = 0;
        Clock::TimePoint at;
    };

    QCoro::Task<> measure(QString localPath);

    Clock& m_clock;
    Query m_query;
    std::optional<Entry> m_cache;
    bool m_measuring = false;
};
