/*
 * Runs Empty Trash as one coroutine: confirm, erase on the I/O pool, then report a failure. Each
 * step waits for the one before, and an answer other than the first button ends it with nothing
 * erased. The prompter is used again after the erasing, so the command must outlive its run.
 */
#include "Quillmast/model/tools/EmptyTrashCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/tools/TrashEmptier.h"
#include "TessalCore/trash/MountTable.h"

// An empty function is replaced here, so run() can call the roots without a check.
EmptyTrashCommand::EmptyTrashCommand(UserPrompter& prompter, TrashRoots roots)
    : m_prompter(prompter)
    , m_roots(roots ? std::move(roots) : [] { return TrashEmptier::trashRootsOfUser(MountTable::current()); })
{
}

QCoro::Task<> EmptyTrashCommand::run()
{
    Alert confirmation;
    confirmation.style = AlertStyle::warning;
    confirmation.title = confirmTitle;
    confirmation.informativeText = confirmText;
    // Must stay the first button: the answer is compared with firstButtonResponse below.
    confirmation.addButton(emptyButton);
    confirmation.addButton(QStringLiteral("Cancel"));
    confirmation.defaultButton = 0;
    auto asking = m_prompter.ask(confirmation);
    const AlertAnswer answer = co_await asking;
    if (answer.response != Alert::firstButtonResponse)
        co_return;
    // The roots function is copied into the job, so the worker thread does not reach into this
    // object.
    auto emptying = onIoPool([roots = m_roots] { return TrashEmptier::empty(roots()); });
    const std::optional<QString> failure = co_await emptying;
    if (!failure)
        co_return;
    // No value means success; an empty text is still a failure, one without a reason, and gets the
    // fallback.
    auto telling = m_prompter.ask(
        Alert::message(AlertStyle::warning, failureTitle, failure->isEmpty() ? failureFallback : *failure));
    co_await telling;
}
