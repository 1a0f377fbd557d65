/*
 * Runs each view request through a single window and raises that window once its file has been
 * dealt with.
 */
#include "Quillmast/ui/viewer/FileViewerManager.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/ui/viewer/FileViewerWindow.h"

FileViewerManager::~FileViewerManager()
{
    delete m_window;
}

FileViewerManager& FileViewerManager::shared()
{
    static auto* manager = new FileViewerManager;
    return *manager;
}

QCoro::Task<> FileViewerManager::viewFile(QString path, UserPrompter& prompter)
{
    QPointer<FileViewerManager> self(this);
    const quint64 request = ++m_request;
    if (!m_window)
        m_window = new FileViewerWindow(prompter);
    m_window->setPrompter(prompter);
    QPointer<FileViewerWindow> window = m_window;
    auto opening = window->openFile(path);
    co_await opening;
    // Either object may be gone after the wait, and a newer request has raised m_request.
    if (self && window && request == m_request)
        window->present();
}
