#pragma once

#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/pane/PreparedFolderWatch.h"
#include "TessalCore/runtime/Clock.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct GitStatusSnapshot;
class GitStatusService;
class PaneListingOptions;
class PaneLoadState;
class PaneLocation;
class PaneRowState;
class UserDefaults;

// Keeps a pane's local folder fresh: watches the shown folder and lists it
// again, debounced, when its entries change, and loads the Git state of the
// repository around it. Belongs to its pane and lives as long as it; GUI
// thread only.
class PaneLiveRefresh : public QObject
{
    Q_OBJECT

public:
    // Off only when stored as the Boolean false.
    static inline const QString liveRefreshEnabledKey = QStringLiteral("liveRefreshEnabled");

    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneLoadState& load;
        PaneListingOptions& options;
    };
    // Lists the pane's folder again.
    using Relist = std::function<void()>;

    // pane is the context of every reply and ends with it.
    PaneLiveRefresh(QObject& pane, Parts parts, Relist relist, Clock& clock, UserDefaults& defaults,
                    GitStatusService& git, Pause pause);
    ~PaneLiveRefresh();
    PaneLiveRefresh(const PaneLiveRefresh&) = delete;
    PaneLiveRefresh& operator=(const PaneLiveRefresh&) = delete;

    // As a listing of the shown folder reads its last entry: begins on the
    // I/O pool the watch that updateDirectoryWatch() would start, if any.
    PreparedFolderWatch prepareDirectoryWatch();
    // At the end of every current, uncancelled listing: starts, keeps or
    // stops the watch of the shown folder, with the prepared one where it
    // is for that folder. A folder already watched stays watched until the
    // pane lists another one.
    void updateDirectoryWatch(PreparedFolderWatch prepared = {});
    void stopDirectoryWatch();
    // A change was seen in path: lists it again 0.25 s after the last
    // report, at most 1 s after the first, and never sooner than 1 s after
    // the previous relisting began. A relisting due while the pane lists is
    // dropped.
    void scheduleWatchRefresh(const QString& path);
    // Loads the Git state of the shown folder; a late answer for a folder
    // the pane has left is dropped, and so is every answer but the newest.
    void scheduleGitRefresh();

    // The folder watched, as the pane spelled it.
    const std::optional<QString>& dirWatchPath() const { return m_dirWatchPath; }

Q_SIGNALS:
    void dirWatchSourceChanged();
    void dirWatchPathChanged();
    void watchDebounceTaskChanged();

private:
    void setWatchDebounceArmed(bool armed);
    void relistIfGone(const QString& path);
    bool isEnabled() const;
    bool mayWatch() const;
    bool isWatched(const QString& path) const;
    FolderChangeWatcher::OnChange changeReporter(const QString& path);
    void cancelWatchDebounce();
    QCoro::Task<> relistWhenDue(quint64 token);
    QCoro::Task<> loadGitSnapshot(QString path, quint64 token);

    QObject& m_pane;
    Parts m_parts;
    Relist m_relist;
    Clock& m_clock;
    UserDefaults& m_defaults;
    GitStatusService& m_git;
    Pause m_pause;

    std::unique_ptr<FolderChangeWatcher> m_dirWatchSource;
    std::optional<QString> m_dirWatchPath;

    // The debounced relisting: when it is due and of which folder, while one
    // is armed; bumping the token disarms it.
    bool m_isWatchDebounceArmed = false;
    quint64 m_watchDebounceToken = 0;
    Clock::TimePoint m_watchRefreshDue;
    QString m_watchRefreshPath;
    // The first report not yet served by a relisting.
    std::optional<Clock::TimePoint> m_firstPendingWatchEvent;
    // When the last watch-triggered relisting began.
    std::optional<Clock::TimePoint> m_lastWatchRefresh;

    // Bumped by every request, so only the newest answer is kept.
    quint64 m_gitToken = 0;
};
