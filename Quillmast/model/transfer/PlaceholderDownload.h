#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class Clock;
class PlaceholderDetector;

// Before a batch from the local disk starts its items, has the placeholders
// among its sources downloaded and waits until they are real files, the
// user cancels, or nothing has arrived for more than a minute. Never fails:
// whatever is still missing the transfers meet themselves.
class PlaceholderDownload
{
public:
    struct Source
    {
        QString path;
        bool isDirectory;
    };
    // The status line and the share done, 0 to 1.
    using OnStatus = std::function<void(const QString& text, double fraction)>;
    using IsCancelled = std::function<bool()>;

    static constexpr std::chrono::milliseconds pollInterval{500};
    static constexpr std::chrono::seconds stallLimit{60};

    PlaceholderDownload(PlaceholderDetector& detector, Clock& clock, Pause pause = {});

    // The placeholders among the sources and below the folders, in the order
    // found. Blocking: run it on a worker.
    QStringList scan(const QList<Source>& sources) const;

    // Requests every download once, then polls the ones still missing.
    QCoro::Task<> materialize(QStringList placeholders, IsCancelled isCancelled, OnStatus onStatus);

    static QString statusText(int remaining, int total);

private:
    QStringList stillPlaceholders(const QStringList& paths) const;

    PlaceholderDetector& m_detector;
    Clock& m_clock;
    Pause m_pause;
};
