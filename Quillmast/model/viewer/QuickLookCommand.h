#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/opening/OpeningServices.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DualPaneController;
class FileItem;
class PaneManager;
class QuickLookPreviewManager;
class TessalProvider;
class TransferCancellationToken;

// Quick Look (Ctrl+Y): shows the active pane's selection, or its cursor
// item, in the Quick Look window, and closes it again. Files with a local
// path are shown in place; any other file is copied, one after another,
// into one fresh private "Quillmast-QuickLook" folder (at most
// PrivateCopy::sizeCap bytes each) that goes when the copies are no longer
// shown. While the window is up it follows the active pane's cursor: at once
// for local files, for server files with one download after the cursor has
// rested for followDelay. GUI thread only.
class QuickLookCommand : public QObject
{
    Q_OBJECT

public:
    static constexpr int followDelayMs = 200;

    struct Services
    {
        OpeningServices opening;
        QuickLookPreviewManager* manager = nullptr;
        std::function<void()> beep;
        // Runs work once after the follow delay; a later call replaces a
        // pending one. A single-shot QTimer when empty.
        std::function<void(std::function<void()>)> schedule;
        // The view of a pane that keys typed into the window go to.
        std::function<QObject*(PaneManager&)> sourceViewOf;
    };

    QuickLookCommand(DualPaneController& panes, Services services, QObject* parent = nullptr);
    ~QuickLookCommand() override;

    void showQuickLook();
    QCoro::Task<> showRemoteQuickLook(QList<FileItem> items, std::shared_ptr<TessalProvider> provider,
                                      QPointer<QObject> source);
    // After the active pane's cursor moved while the window may be shown.
    void followCursor();
    void scheduleRemoteQuickLookFollow();
    QCoro::Task<> updateRemoteQuickLookForCursor();

    static Alert tooLargeAlert();

private:
    // The local paths of items when every one has one.
    static std::optional<QStringList> localPaths(const TessalProvider& provider,
                                                 const QList<FileItem>& items);
    QObject* sourceView(PaneManager& pane) const;
    QCoro::Task<> tell(Alert alert);

    DualPaneController& m_panes;
    Services m_services;
    // Bumped by every follow request and cursor download, so a stale one ends.
    quint64 m_followGeneration = 0;
    std::shared_ptr<TransferCancellationToken> m_download;
};
