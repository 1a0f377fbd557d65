/*
 * Opens, places and replaces the search window, tracking it through one weak pointer that all the
 * functions share. showSearch does the work; runSavedSearch goes through it and then has the new
 * window fill in and start the saved query. It creates widgets, so it belongs on the GUI thread.
 */
#include "Quillmast/ui/search/FullSearchManager.h"

#include <QGuiApplication>
#include <QScreen>

QPointer<FullSearchWindow>& FullSearchManager::current()
{
    // Holds no ownership: it turns null by itself once the window is deleted, so searchPanel hands
    // out no dangling pointer.
    static QPointer<FullSearchWindow> window;
    return window;
}

FullSearchWindow* FullSearchManager::showSearch(const QString& path, std::shared_ptr<TessalProvider> provider,
                                                QWidget* parentWindow, FullSearchWindow::ResultSelected onNavigate,
                                                FullSearchWindow::SendResults onSendResultsToPane,
                                                UserDefaults& defaults)
{
    if (current())
        current()->close();
    auto* window = new FullSearchWindow(path, std::move(provider), std::move(onNavigate),
                                        std::move(onSendResultsToPane), defaults, parentWindow);
    current() = window;
    if (parentWindow) {
        // With 1920 by 1080 available at the origin, a 700 by 550 window goes to (959, 539) -
        // (349, 274) = (610, 265).
        if (QScreen* screen = parentWindow->screen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

FullSearchWindow* FullSearchManager::runSavedSearch(const SavedSearch& search, const QString& path,
                                                    QWidget* parentWindow, FullSearchWindow::ResultSelected onNavigate,
                                                    FullSearchWindow::SendResults onSendResultsToPane,
                                                    UserDefaults& defaults)
{
    FullSearchWindow* window
        = showSearch(path, nullptr, parentWindow, std::move(onNavigate), std::move(onSendResultsToPane), defaults);
    window->applySavedSearch(search);
    return window;
}

FullSearchWindow* FullSearchManager::searchPanel()
{
    return current();
}
