#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <memory>

class Clock;
class TagWalk;

// Finds the local items that carry a tag: walks the given roots (by default
// the home folder and the user's mount roots) on the I/O pool, as TagWalk
// describes. A tag matches when one of an item's tags equals the name
// without regard to case or diacritics; the name is plain text, never a
// pattern.
//
// While gathering, it reports at most every kBatchInterval: results() then
// holds every item found so far, sorted by name, and gatheringProgressed()
// is emitted. When the walk ends, results() holds them all, isGathering()
// turns false and gatheringFinished() is emitted; a short walk may report
// before start() returns. Lives on the GUI thread.
class TagSearch : public QObject
{
    Q_OBJECT

public:
    // A batch every 0.2 s shows the first items quickly without re-sorting
    // the pane for every item found.
    static constexpr std::chrono::milliseconds kBatchInterval{200};
    // A minute covers a large home folder; beyond it the walk is most
    // likely lost in a mounted disk, and what was found stands as the result.
    static constexpr std::chrono::seconds kTimeLimit{60};

    TagSearch(QString tagName, QStringList roots, Clock& clock, QObject* parent = nullptr);
    // Stops the walk.
    ~TagSearch() override;

    // The home folder and those of /run/media/<user>, /media/<user> and /mnt that exist.
    static QStringList defaultRoots();

    const QString& tagName() const { return m_tagName; }
    const QList<FileItem>& results() const { return m_results; }
    bool isGathering() const { return m_isGathering; }

    // Starts gathering; once only.
    void start();
    // Ends the walk; no signal is emitted after it.
    void stop();

Q_SIGNALS:
    void gatheringProgressed();
    void gatheringFinished();

private:
    QCoro::Task<> gather(std::shared_ptr<TagWalk> walk);

    const QString m_tagName;
    const QStringList m_roots;
    Clock& m_clock;
    // Shared with the walk on the I/O pool, which may outlive this object.
    const std::shared_ptr<std::atomic_bool> m_stopped = std::make_shared<std::atomic_bool>(false);
    QList<FileItem> m_results;
    bool m_isGathering = false;
    bool m_started = false;
};
