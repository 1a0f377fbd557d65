/*
 * Shows the permissions dialog and suspends the caller until it finishes, returning the choice if
 * accepted and nullopt for any other result.
 */
#include "Quillmast/ui/files/WidgetPermissionsPrompter.h"

#include "Quillmast/ui/alerts/DialogWait.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/files/PermissionsDialog.h"

QCoro::Task<std::optional<PermissionsChoice>>
WidgetPermissionsPrompter::askPermissions(PermissionsRequest request)
{
    QWidget* window = WidgetPrompter::windowOf(request.parentWindow);
    auto* dialog = new PermissionsDialog(request, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    std::optional<PermissionsChoice> chosen;
    // The choice is read inside the callback, since WA_DeleteOnClose may have destroyed the dialog
    // once the coroutine resumes.
    auto waiting = openAndWait(dialog, [dialog, &chosen](int result) {
        if (result == QDialog::Accepted)
            chosen = dialog->choice();
    });
    co_await waiting;
    co_return chosen;
}
