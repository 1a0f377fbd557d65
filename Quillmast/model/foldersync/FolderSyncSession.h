#pragma once

#include "Quillmast/model/foldersync/FolderSyncEngine.h"
#include "Quillmast/model/foldersync/Synclet.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class CancellationBox;
class UserPrompter;

// What the Folder Sync window shows and does, without its widgets: the two
// folders, the last comparison's rows and the filtered ones, the status
// text and which buttons may be pressed. Comparisons walk on the I/O pool;
// a synchronisation runs each row on the transfer pool, one after another,
// and stops after the row in progress when stop() is called. GUI thread only.
class FolderSyncSession : public QObject
{
    Q_OBJECT

public:
    struct Filters
    {
        bool showEqual = false;
        bool showDifferent = true;
        bool showLeftOnly = true;
        bool showRightOnly = true;
    };

    FolderSyncSession(QString leftPath, QString rightPath, UserPrompter& prompter,
                      QPointer<QObject> window = {}, QObject* parent = nullptr);
    ~FolderSyncSession() override;

    QString leftPath() const { return m_leftPath; }
    QString rightPath() const { return m_rightPath; }
    const std::vector<SyncItem>& allItems() const { return m_allItems; }
    const std::vector<SyncItem>& filteredItems() const { return m_filteredItems; }
    Filters filters() const { return m_filters; }
    QString statusText() const { return m_statusText; }
    bool isBusy() const { return m_busy; }
    bool canCompare() const { return !m_busy; }
    // Only the newest comparison of the folders now shown may be applied.
    bool canSynchronize() const;

    void setFilters(Filters filters);
    // Browse: the list stays, but Synchronize waits for a new comparison.
    void setLeftPath(const QString& path);
    void setRightPath(const QString& path);
    // Exchanges the folders; compares again when a comparison had rows.
    void swapPaths();
    // Takes a preset's folders and filters and compares.
    void applySynclet(const Synclet& synclet);
    // The folders' names joined by " ⇄ "; empty when either has none.
    QString defaultPresetName() const;
    Synclet currentAsSynclet(const QString& name) const;

    // A newer comparison drops the result of one still running.
    QCoro::Task<> compare();
    // Confirms, then applies the shown rows whose action is not Skip.
    QCoro::Task<> synchronize();
    // Ends a running synchronisation after the row in progress.
    void stop();

    // The hooks every row is applied with; tests set them.
    void setEngineHooks(FolderSyncEngine::Hooks hooks) { m_hooks = std::move(hooks); }

Q_SIGNALS:
    // Rows, status text, paths, filters or button states changed.
    void changed();
    // A comparison's rows arrived and are shown.
    void compared();
    // A synchronisation ended, done, failed or stopped.
    void synchronizeFinished();

private:
    QCoro::Task<> runRows(std::vector<SyncItem> rows);
    void applyFilter();
    void setStatus(const QString& text);

    QString m_leftPath;
    QString m_rightPath;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
    std::vector<SyncItem> m_allItems;
    std::vector<SyncItem> m_filteredItems;
    Filters m_filters;
    QString m_statusText = QStringLiteral("Click Compare to analyze directories");
    bool m_busy = false;
    bool m_synchronizing = false;
    // Counts comparisons started; a result is kept only from the newest.
    int m_generation = 0;
    // The shown rows came from a comparison of the folders shown now, with differences.
    bool m_resultIsCurrent = false;
    bool m_syncFailed = false;
    std::shared_ptr<CancellationBox> m_box;
    FolderSyncEngine::Hooks m_hooks;
};
