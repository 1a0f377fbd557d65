/*
 * Turns a request to delete applications into an open remover window. The paths are checked on the
 * I/O pool, then the coroutine returns to show either an alert or a panel, and the panel's
 * completion callback carries the report back to the requester.
 */
#include "Quillmast/ui/tools/AppDeleterManager.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/appremover/AppBundles.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/ui/tools/AppDeleterPanel.h"

#include <QWidget>

AppDeleterManager::AppDeleterManager(AppDeleterServices services, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_prompter(*m_services.context->prompter)
    , m_window(window)
{
}

void AppDeleterManager::addOpenersTo(ToolEntryPoints& entries)
{
    entries.setOpener(CommandId::deleteSelectedApp, [this](const ToolRequest& request, ToolReporter report) {
        open(request, std::move(report));
    });
}

QCoro::Task<> AppDeleterManager::open(ToolRequest request, ToolReporter report)
{
    // The manager can be destroyed while the pool works, so members are used after the wait only
    // if this is still set.
    QPointer<AppDeleterManager> self(this);
    QStringList paths;
    for (const FileItem& item : request.items)
        paths.append(item.path());
    // Named items were each found to be applications; from the selection
    // only the first application goes.
    auto choosing = onIoPool([paths, all = request.itemsNamed] {
        // Works on copies of the paths and the flag, so the pool thread touches neither the
        // request nor the manager.
        QStringList apps;
        for (const QString& path : paths) {
            if (!AppBundles::isAppBundle(path))
                continue;
            apps.append(path);
            if (!all)
                break;
        }
        return apps;
    });
    const QStringList apps = co_await choosing;
    if (!self)
        co_return;
    if (apps.isEmpty()) {
        auto telling = m_prompter.ask(noApplicationAlert());
        co_await telling;
        co_return;
    }
    // The report is sent with an empty value, and only when the panel calls its completion
    // callback.
    showDeleter(apps, [report = std::move(report)] { report({}); });
}

void AppDeleterManager::showDeleter(const QStringList& appPaths, std::function<void()> onComplete)
{
    if (appPaths.isEmpty())
        return;
    auto* panel = new AppDeleterPanel(appPaths, m_services, m_window);
    panel->setOnComplete(std::move(onComplete));
    // A weak pointer, because the panel deletes itself on closing; panelController() then returns
    // null. A second panel replaces the pointer but leaves the first window open.
    m_panel = panel;
    panel->show(m_window);
}

AppDeleterPanel* AppDeleterManager::panelController() const
{
    return m_panel;
}

Alert AppDeleterManager::noApplicationAlert()
{
    return Alert::message(
        AlertStyle::informational, QStringLiteral("No Application Selected"),
        QStringLiteral("Select an application (a .desktop launcher, an AppImage or a Flatpak "
                       "app) in the file list to delete it along with its associated files."));
}
