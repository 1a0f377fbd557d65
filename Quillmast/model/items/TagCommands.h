#pragma once

#include "Quillmast/model/tags/FinderTags.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

struct Alert;
class CommandRegistry;
class DualPaneController;
class FileItem;
class NotificationCenter;
class UserPrompter;

// Toggle Tag and Tags… on the active local pane's selection, or its cursor
// item when nothing is selected; the parent entry never takes part. The
// writes run on the I/O pool; afterwards every pane hears of the change
// through the notification, and a failure shows one alert naming the file.
// GUI thread only.
class TagCommands : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        UserPrompter* prompter = nullptr;
        NotificationCenter* notifications = nullptr;
        // Opens the tags editor for these paths; Tags… is unavailable without it.
        std::function<void(const QStringList& paths)> showEditor;
        QPointer<QObject> window;
    };

    TagCommands(DualPaneController& panes, Services services, QObject* parent = nullptr);

    // toggleTag (the argument is the tag's name) and editTags.
    void registerOn(CommandRegistry& registry);

    // Removes the tag when every item carries it now, else adds it to those
    // that lack it.
    QCoro::Task<> toggleTag(QString tag);
    // What the tags editor applies; the alert shows the first failure.
    QCoro::Task<> applyTags(QStringList paths, FinderTags::Transform transform);

    // "Couldn’t Change Tags" with the failure's own words and its path.
    static Alert failureAlert(const PlatformError& failure, QObject* window = nullptr);

    // The items the commands act on; none on a pane that is not local.
    static QList<FileItem> targetItems(const DualPaneController& panes);

private:
    QStringList targetPaths() const;
    QCoro::Task<> report(QStringList paths, FinderTags::Applied applied);

    DualPaneController& m_panes;
    Services m_services;
};
