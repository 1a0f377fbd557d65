#pragma once

#include "Quillmast/model/alerts/UserPrompter.h"

class QWidget;

// The application's UserPrompter: each alert becomes an AlertDialog,
// window-modal over the window that asked (application-modal when none
// did), and the asking coroutine resumes when the dialog finishes; no
// nested event loop runs meanwhile.
class WidgetPrompter : public UserPrompter
{
public:
    QCoro::Task<AlertAnswer> ask(Alert alert) override;
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest request) override;

    // The one the parts of a window use when they are given none; it keeps no state.
    static WidgetPrompter& shared();
    // The window of the object that asked, if it is a widget.
    static QWidget* windowOf(const QPointer<QObject>& parent);
};
