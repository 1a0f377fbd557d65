/*
 * Gets a file to a local path and hands that path to an application. The three public entry points
 * differ only in the launch function they pass to open, which takes the item's own local path when
 * there is one and otherwise streams a capped private copy. Both ways end in openLocally, which
 * runs the launch on the I/O pool and turns an OpeningError into an alert. The caller gets the
 * path back only when the launch ended without that error. The object may be destroyed while a
 * coroutine is suspended, so members are used after such a wait only behind a QPointer check.
 */
#include "Quillmast/model/opening/FileOpener.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/externaltools/ExternalTool.h"
#include "Quillmast/model/externaltools/ExternalToolLauncher.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/PlatformError.h"

#include <sys/stat.h>

FileOpener::FileOpener(OpeningServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

std::optional<QString> FileOpener::localPath(const TessalProvider& provider, const FileItem& item)
{
    return providerLocalPath(provider, item.path());
}

Alert FileOpener::tooLargeAlert()
{
    return Alert::message(AlertStyle::informational, QStringLiteral("File Too Large to Open"),
                          QStringLiteral("Files from archives and servers open as a temporary copy, up to ")
                              + formatByteCount(PrivateCopy::sizeCap)
                              + QStringLiteral(". Copy the file to a local folder to open it."));
}

Alert FileOpener::failedAlert(const QString& name, const QString& reason)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Open File"),
                          QStringLiteral("Failed to read '") + DisplayName::shown(name)
                              + QStringLiteral("': ") + reason);
}

QCoro::Task<std::optional<QString>>
FileOpener::openFileWithDefaultApp(FileItem item, std::shared_ptr<TessalProvider> provider)
{
    return open(std::move(item), std::move(provider),
                [](DesktopOpener& desktop, const QString& path) { desktop.openWithDefaultApp(path); });
}

QCoro::Task<std::optional<QString>>
FileOpener::openFileWithApp(FileItem item, std::shared_ptr<TessalProvider> provider, QString desktopId)
{
    // This function is no coroutine and may have returned before the launch runs on the pool, so
    // the lambda holds its own copy of desktopId.
    return open(
        std::move(item), std::move(provider),
        [desktopId](DesktopOpener& desktop, const QString& path) { desktop.openWithApp(desktopId, path); });
}

QCoro::Task<std::optional<QString>>
FileOpener::openFileWithTool(FileItem item, std::shared_ptr<TessalProvider> provider, ExternalTool tool)
{
    return open(std::move(item), std::move(provider), [tool](DesktopOpener& desktop, const QString& path) {
        ExternalToolLauncher::launch(tool, {path}, desktop);
    });
}

QCoro::Task<std::optional<QString>> FileOpener::open(FileItem item, std::shared_ptr<TessalProvider> provider,
                                                     Launch launch)
{
    QPointer<FileOpener> self(this);
    if (const std::optional<QString> local = localPath(*provider, item)) {
        auto opening = openLocally(*local, launch);
        if (co_await opening)
            co_return local;
        co_return std::nullopt;
    }
    // The listed size is checked before a byte is fetched. Exactly 209'715'200 bytes still pass;
    // one more is refused.
    if (item.size() > PrivateCopy::sizeCap) {
        auto telling = tell(tooLargeAlert());
        co_await telling;
        co_return std::nullopt;
    }
    // C++ forbids co_await inside a catch handler, so the handlers only note what happened and the
    // alerts are shown after the try block.
    std::optional<QString> failure;
    std::optional<PrivateCopy> copy;
    bool tooLarge = false;
    try {
        const QString root = m_services.privateRoot();
        // Captured by value: the shared pointer keeps the provider alive on the pool thread even
        // if the pane drops it meanwhile.
        auto copying = onIoPool([provider, item, root] {
            return PrivateCopy::make(*provider, item, CopyPurpose::open, PrivateCopy::sizeCap, root);
        });
        copy = co_await copying;
    } catch (const CopyTooLarge&) {
        // The listing said less than the file holds.
        tooLarge = true;
    } catch (const TessalError& error) {
        failure = error.errorDescription();
    }
    if (!self)
        co_return std::nullopt;
    if (tooLarge) {
        auto telling = tell(tooLargeAlert());
        co_await telling;
        co_return std::nullopt;
    }
    if (failure) {
        auto telling = tell(failedAlert(item.name(), *failure));
        co_await telling;
        co_return std::nullopt;
    }
    // Read-only, so an edit made by mistake is not taken for one that goes back.
    chmod(PathCodec::encode(copy->path).constData(), 0444);
    // The copy stays on the disk even when the launch fails; nothing here removes it.
    auto opening = openLocally(copy->path, launch);
    if (co_await opening)
        co_return copy->path;
    co_return std::nullopt;
}

QCoro::Task<bool> FileOpener::openLocally(QString path, Launch launch)
{
    QPointer<FileOpener> self(this);
    // Chosen before the switch to the pool, so the worker never touches this object or its
    // context.
    DesktopOpener* desktop
        = m_services.context->desktop ? m_services.context->desktop : &DesktopOpener::system();
    std::optional<QString> failure;
    try {
        auto opening = onIoPool([desktop, path, launch] { launch(*desktop, path); });
        co_await opening;
    } catch (const OpeningError& error) {
        failure = error.message();
    }
    if (!failure)
        co_return true;
    if (self) {
        // Only the style and title of failedAlert are wanted: its text speaks of reading a file,
        // so the launcher's own message replaces it.
        Alert alert = failedAlert(QString(), QString());
        alert.informativeText = *failure;
        auto telling = tell(std::move(alert));
        co_await telling;
    }
    co_return false;
}

QCoro::Task<> FileOpener::tell(Alert alert)
{
    alert.parentWindow = m_services.context->window;
    auto asking = m_services.context->prompter->ask(std::move(alert));
    co_await asking;
}
