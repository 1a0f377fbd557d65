/*
 * Runs the overlay's main button as a coroutine that either reconnects the pane or lists its
 * folder again, depending on the pane's error and on whether a restored connection is pending. The
 * overlay is busy from the first step to the last. The pane and the overlay can disappear at every
 * suspension, so they are held in QPointers and tested again before use.
 */
#include "Quillmast/ui/pane/StatusOverlayAction.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/ConnectionSecretPrompt.h"
#include "Quillmast/ui/pane/PaneStatusOverlay.h"
#include "Quillmast/ui/pane/StatusOverlayState.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>

QCoro::Task<> StatusOverlayAction::run(PaneManager& paneManager, PaneStatusOverlay& statusOverlay,
                                       QWidget* window, UserPrompter& prompter)
{
    if (!paneManager.error())
        co_return;
    // The pane or its view may go while a question is open or the server answers.
    QPointer<PaneManager> pane(&paneManager);
    QPointer<PaneStatusOverlay> overlay(&statusOverlay);
    QPointer<QWidget> parent(window);
    const TessalError error = *pane->error();
    // A copy, because it is needed after a suspension, when the pane may have changed its own
    // state.
    const OptionalCredential pending = pane->pendingRestoredConnection();
    overlay->setBusy(true);
    if (pending || StatusOverlayState::isConnectionLoss(error)) {
        std::optional<QString> secret;
        if (pending) {
            auto asking = pane->pendingConnectionCanAskForPassword();
            const bool canAsk = co_await asking;
            if (canAsk && pane && overlay) {
                auto prompt = promptForConnectionPassword(*pending, parent);
                secret = co_await prompt;
                // No secret from the prompt ends the run without a connection attempt. If the pane
                // cannot ask, the attempt goes ahead without one.
                if (!secret) {
                    if (overlay)
                        overlay->setBusy(false);
                    co_return;
                }
            }
        }
        if (!pane || !overlay)
            co_return;
        // The text is carried out of the handlers because co_await is not allowed inside a catch
        // block.
        std::optional<QString> failure;
        try {
            auto reconnecting = pane->reconnect(secret);
            co_await reconnecting;
        } catch (const TessalError& thrown) {
            failure = thrown.errorDescription();
        } catch (const std::exception& thrown) {
            failure = QString::fromUtf8(thrown.what());
        }
        if (failure && overlay) {
            auto telling
                = prompter.ask(ConnectionAlerts::couldNotConnect(secret.has_value(), *failure, parent));
            co_await telling;
        }
    } else {
        auto listing = pane->refresh();
        co_await listing;
    }
    // Reached only after a failure message has been answered, so the buttons stay disabled while
    // it is open.
    if (overlay)
        overlay->setBusy(false);
}

QCoro::Task<std::optional<QString>>
StatusOverlayAction::promptForConnectionPassword(StoredCredential credential, QWidget* window)
{
    QPointer<ConnectionSecretPrompt> prompt = new ConnectionSecretPrompt(credential, window);
    prompt->setWindowModality(Qt::WindowModal);
    // The wait is set up before the dialog opens, so its finished signal cannot be missed.
    auto closed = qCoro(prompt.data(), &QDialog::finished);
    prompt->open();
    co_await closed;
    // The prompt is a child of the window and may be destroyed with it; run() treats this like a
    // cancelled prompt.
    if (!prompt)
        co_return std::nullopt;
    // The secret goes to this one attempt only.
    const std::optional<QString> secret = prompt->secret();
    prompt->deleteLater();
    co_return secret;
}
