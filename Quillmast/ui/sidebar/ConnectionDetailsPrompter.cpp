/*
 * Shows the details dialog and waits for it as a coroutine, giving the edited extras on Save and
 * an empty optional otherwise.
 */
#include "Quillmast/ui/sidebar/ConnectionDetailsPrompter.h"

#include "Quillmast/ui/alerts/DialogWait.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/sidebar/ConnectionDetailsDialog.h"

ConnectionDetailsPrompter& ConnectionDetailsPrompter::shared()
{
    static ConnectionDetailsPrompter prompter;
    return prompter;
}

// The arguments are taken by value so that they last while the coroutine is suspended.
QCoro::Task<std::optional<ConnectionExtras>> ConnectionDetailsPrompter::edit(StoredCredential connection,
                                                                             QStringList groupNames,
                                                                             QPointer<QObject> parentWindow)
{
    QWidget* window = WidgetPrompter::windowOf(parentWindow);
    auto* dialog = new ConnectionDetailsDialog(connection, groupNames, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window to block, the dialog blocks the whole application.
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    std::optional<ConnectionExtras> extras;
    // The dialog deletes itself on close, so the extras are read in this callback, not after the
    // wait.
    auto waiting = openAndWait(dialog, [dialog, &extras](int result) {
        if (result == QDialog::Accepted)
            extras = dialog->extras();
    });
    co_await waiting;
    co_return extras;
}
