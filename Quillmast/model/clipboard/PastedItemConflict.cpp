/*
 * Settles what happens to one pasted item whose destination may be taken. The code stats the
 * destination again, looks for an answer that needs no question, asks the user if there is none,
 * and turns the outcome into a Resolution for the caller to carry out. A Replace on the local disk
 * first trashes the old item, and a second question comes up if that fails. The batch's conflict
 * state and its list of trashed paths are updated through references, while stat and Trash calls
 * run on the I/O pool so that the GUI thread does not block.
 */
#include "Quillmast/model/clipboard/PastedItemConflict.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/clipboard/ClipboardLog.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/UndoableOperation.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/trash/Trash.h"
#include "TessalCore/trash/TrashPutBack.h"

namespace {

using Action = TransferConflictState::Action;
using Outcome = TransferConflictState::Outcome;

// The existing item, or a stand-in of the arriving item's kind when its
// details cannot be read.
struct Existing
{
    FileItem item;
    // False when the item was made by placeholder(); resolve() then passes on no date for it, so
    // its made-up times are not compared.
    bool known = true;
};

// Taking the kind from the arriving item means two folders still count as a folder conflict, and
// no clash of kinds is seen where the real kind is unknown. The dates and permissions only fill
// the item shown in the question.
Existing placeholder(const FileItem& arriving, const QString& destPath)
{
    FileItem item;
    item.setNameInFolder(LocalPath::parent(destPath), arriving.name());
    item.setDirectory(arriving.isDirectory());
    item.setModificationDate(QDateTime::currentDateTime());
    item.setCreationDate(QDateTime::currentDateTime());
    item.setPosixPermissions(0644);
    return {item, false};
}

}  // namespace

// An empty moveToTrash falls back to the system Trash here, because calling an empty std::function
// would throw on the first Replace.
PastedItemConflict::PastedItemConflict(UserPrompter& prompter, UserDefaults& defaults,
                                       TrashFunction moveToTrash, QPointer<QObject> window)
    : m_prompter(prompter)
    , m_defaults(defaults)
    , m_moveToTrash(moveToTrash ? std::move(moveToTrash) : TrashFunction(&moveToSystemTrash))
    , m_window(std::move(window))
{
}

// The original path is recorded after the move because the record needs the trashed item's new
// path.
QString PastedItemConflict::moveToSystemTrash(const QString& path)
{
    const TrashedItem trashed = Trash::moveToTrash(path);
    TrashPutBack::recordOriginalPath(path, trashed.trashPath);
    return trashed.trashPath;
}

// Folder against folder has its own setting; every other pairing, including a file against a
// folder, uses the file setting. Nothing returned means the user has to be asked.
std::optional<Action> PastedItemConflict::policyAnswer(bool bothFolders) const
{
    const TransferSettings settings(m_defaults);
    return bothFolders ? TransferConflictState::policyAnswer(settings.folderConflictPolicy())
                       : TransferConflictState::policyAnswer(settings.fileConflictPolicy());
}

// The request is taken by value so that it lives in the coroutine while it is suspended, which
// also lets replace() borrow it by reference. The caller must keep state and trashed alive until
// the task ends.
QCoro::Task<PastedItemConflict::Resolution>
PastedItemConflict::resolve(Request request, TransferConflictState& state, QList<TrashedPath>& trashed)
{
    // The job holds its own copies of the provider pointer and the path. Any exception, whether
    // the item is gone or merely unreadable, becomes an empty result, so the paste goes on instead
    // of failing here.
    auto looking
        = onIoPool([provider = request.destProvider, path = request.destPath]() -> std::optional<FileItem> {
              try {
                  return provider->stat(path);
              } catch (...) {
                  qCDebug(lcClipboard)
                      << "taken as absent:" << path << UserFacingError::ofCurrent().description;
                  return std::nullopt;
              }
          });
    const std::optional<FileItem> status = co_await looking;
    const Existing existing = status ? Existing{*status, true} : placeholder(request.item, request.destPath);
    const bool bothFolders = request.item.isDirectory() && existing.item.isDirectory();

    std::optional<Action> answer = state.standingAnswer(bothFolders);
    if (!answer)
        answer = policyAnswer(bothFolders);
    // A ready answer that would put an item over one of another kind is dropped, which leads to
    // the question below even when the batch or the policy had an answer.
    if (answer && TransferConflictState::replacesAnotherKind(*answer, request.item, existing.item))
        answer.reset();

    FileItem arriving = request.item;
    // The source is read again only where its details count: to show them in the question, or to
    // compare dates for replaceIfNewer. Folders and other ready answers save the round trip. If
    // the read fails or now finds a folder, the listed item is used.
    if (!arriving.isDirectory() && (!answer || *answer == Action::replaceIfNewer)) {
        auto reading = onIoPool(
            [provider = request.sourceProvider, path = arriving.path()]() -> std::optional<FileItem> {
                try {
                    return provider->stat(path);
                } catch (...) {
                    qCDebug(lcClipboard)
                        << "taken as absent:" << path << UserFacingError::ofCurrent().description;
                    return std::nullopt;
                }
            });
        const std::optional<FileItem> fresh = co_await reading;
        if (fresh && !fresh->isDirectory())
            arriving = *fresh;
    }
    const std::optional<QDateTime> arrivingDate = arriving.modificationDate();
    // An unknown date stays empty. With the placeholder's current time instead, a file modified an
    // hour ago would look older than an item nobody could read.
    const std::optional<QDateTime> existingDate
        = existing.known ? std::optional(existing.item.modificationDate()) : std::nullopt;

    Outcome outcome;
    if (answer) {
        outcome = state.evaluate(*answer, bothFolders, arrivingDate, existingDate);
    } else {
        auto asking = ConflictResolutionDialog::showConflict(
            m_prompter, arriving, existing.item, request.operation, m_window, request.destProvider);
        const ConflictResolution resolution = co_await asking;
        outcome = state.answer(resolution, bothFolders, arrivingDate, existingDate);
    }

    switch (outcome) {
    case Outcome::replace: {
        auto replacing = replace(request, trashed);
        co_return co_await replacing;
    }
    case Outcome::keepBoth: {
        // From the name as listed, not the one the server would store.
        auto naming = ConflictResolutionDialog::generateUniqueName(request.item.name(), request.folder,
                                                                   request.destProvider);
        const QString name = co_await naming;
        co_return Resolution{Outcome::keepBoth, false, LocalPath::child(request.folder, name)};
    }
    // These outcomes need no preparation, so they go back with the destination path unchanged and
    // overwrite off.
    case Outcome::merge:
    case Outcome::skip:
    case Outcome::cancel: break;
    }
    co_return Resolution{outcome, false, request.destPath};
}

QCoro::Task<PastedItemConflict::Resolution> PastedItemConflict::replace(const Request& request,
                                                                        QList<TrashedPath>& trashed)
{
    const QString destPath = request.destPath;
    // There is no Trash step for a server, so the transfer itself must overwrite.
    if (!request.destinationIsLocal)
        co_return Resolution{Outcome::replace, true, destPath};
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // question is asked after the handler has ended.
    std::exception_ptr failure;
    try {
        auto trashing = onIoPool([trash = m_moveToTrash, destPath] { return trash(destPath); });
        const QString trashPath = co_await trashing;
        // Recorded only once the move has succeeded. The path is then free, which is why the
        // Resolution below has overwrite off.
        trashed.append({destPath, trashPath});
        co_return Resolution{Outcome::replace, false, destPath};
    } catch (...) {
        failure = std::current_exception();
    }
    auto confirming = confirmOverwrite(request, failure);
    if (co_await confirming)
        co_return Resolution{Outcome::replace, true, destPath};
    co_return Resolution{Outcome::skip, false, destPath};
}

// Without the Trash the old item would be gone for good, which no undo
// brings back: that is the user's call.
QCoro::Task<bool> PastedItemConflict::confirmOverwrite(const Request& request, std::exception_ptr failure)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Cannot Move to Trash");
    alert.informativeText = DisplayName::quoted(LocalPath::lastComponent(request.destPath))
        + QStringLiteral(" could not be moved to the Trash: ") + FileOperationErrorDialog::errorText(failure)
        + QStringLiteral("\n\nReplace it anyway? It will be deleted immediately and cannot be restored.");
    // Replace has to be added first, since the result is compared with firstButtonResponse. Any
    // other response counts as Skip.
    alert.addButton(QStringLiteral("Replace"));
    alert.addButton(QStringLiteral("Skip"));
    alert.defaultButton = 1;
    alert.parentWindow = m_window;
    auto asking = m_prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return answer.response == Alert::firstButtonResponse;
}
