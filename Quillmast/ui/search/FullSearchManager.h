#pragma once

#include "Quillmast/ui/search/FullSearchWindow.h"

#include <QPointer>

// The one Full Search window of the application: each request closes the
// window before and opens a new one, shown at once so it follows its engine.
class FullSearchManager
{
public:
    static FullSearchWindow* showSearch(const QString& path, std::shared_ptr<TessalProvider> provider,
                                        QWidget* parentWindow, FullSearchWindow::ResultSelected onNavigate,
                                        FullSearchWindow::SendResults onSendResultsToPane, UserDefaults& defaults);
    // Searches the local disk below path with the saved query and options.
    static FullSearchWindow* runSavedSearch(const SavedSearch& search, const QString& path, QWidget* parentWindow,
                                            FullSearchWindow::ResultSelected onNavigate,
                                            FullSearchWindow::SendResults onSendResultsToPane,
                                            UserDefaults& defaults);
    // The open window, or null.
    static FullSearchWindow* searchPanel();

private:
    static QPointer<FullSearchWindow>& current();
};
