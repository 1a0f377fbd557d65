/*
 * Shows one file through the m_show callback, from its own local path if it has one, otherwise
 * from a private copy made on the I/O pool. The listed size is checked before copying and the real
 * size during it. Oversized files and TessalError failures end in an alert instead of reaching the
 * caller.
 */
#include "Quillmast/model/viewer/FileViewing.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"

FileViewing::FileViewing(OpeningServices services, std::function<void(const QString&)> show, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_show(std::move(show))
{
}

Alert FileViewing::tooLargeAlert()
{
    return Alert::message(AlertStyle::informational, QStringLiteral("File Too Large to View"),
                          QStringLiteral("The viewer downloads files from archives and servers up to ")
                              + formatByteCount(PrivateCopy::sizeCap)
                              + QStringLiteral(". Copy the file to a local folder to view it."));
}

Alert FileViewing::failedAlert(const QString& name, const QString& reason)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Open in Viewer"),
                          QStringLiteral("Failed to read '") + DisplayName::shown(name)
                              + QStringLiteral("': ") + reason);
}

QCoro::Task<> FileViewing::viewSelectedFile(const PaneRowState& rows, const PaneLocation& location)
{
    const std::optional<FileItem> item = rows.cursorItem();
    if (!item || item->isDirectory() || item->isParentDirectoryEntry())
        co_return;
    auto viewing = view(*item, location.provider());
    co_await viewing;
}

// item and provider are taken by value, because the pane may change while the coroutine is
// suspended and references into it could dangle.
QCoro::Task<> FileViewing::view(FileItem item, std::shared_ptr<TessalProvider> provider)
{
    QPointer<FileViewing> self(this);
    if (const std::optional<QString> local = FileOpener::localPath(*provider, item)) {
        m_show(*local);
        co_return;
    }
    // Spares a download that is bound to fail. The listed size can be too small, so the same cap
    // is handed to the copying below.
    if (item.size() > PrivateCopy::sizeCap) {
        auto telling = tell(tooLargeAlert());
        co_await telling;
        co_return;
    }
    // Together these two tell how the copying ended: copy set means show it, failure set means
    // reading failed, and neither set means the file went over the cap.
    std::optional<QString> failure;
    std::optional<PrivateCopy> copy;
    try {
        const QString root = m_services.privateRoot();
        // The worker gets its own copies and never touches this object, which may be destroyed
        // while the copying runs.
        auto copying = onIoPool([provider, item, root] {
            return PrivateCopy::make(*provider, item, CopyPurpose::view, PrivateCopy::sizeCap, root);
        });
        copy = co_await copying;
    } catch (const CopyTooLarge&) {
        // The listing said less than the file holds.
        failure.reset();
    } catch (const TessalError& error) {
        failure = error.errorDescription();
    }
    // The members may be gone after the wait, so none may be used between resuming and this check;
    // the catch blocks above write only to locals.
    if (!self)
        co_return;
    if (!copy) {
        auto telling = tell(failure ? failedAlert(item.name(), *failure) : tooLargeAlert());
        co_await telling;
        co_return;
    }
    m_show(copy->path);
}

QCoro::Task<> FileViewing::tell(Alert alert)
{
    // Ties the alert to the window this object serves.
    alert.parentWindow = m_services.context->window;
    auto asking = m_services.context->prompter->ask(std::move(alert));
    co_await asking;
}
