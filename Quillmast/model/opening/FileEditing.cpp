/*
 * Opens the marked files, or else the file under the cursor, for editing. editSelectedFile starts
 * one editFile per file, which takes the local path or waits for a copy of the remote file.
 * openInEditor then tries the external tool set for the extension and falls back to the F4 editor.
 * A failed download or editor start ends in an alert. The coroutines may outlive this object, so
 * they check a QPointer after a wait before touching members again.
 */
#include "Quillmast/model/opening/FileEditing.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/opening/KeptRemoteEdits.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/PlatformError.h"

// beep may be empty and tools null; without tools, every file goes straight to the F4 editor.
FileEditing::FileEditing(OpeningServices services, RemoteEditManager& remoteEdits, UserDefaults& defaults,
                         std::function<void()> beep, QObject* parent, ExternalToolsSettings* tools)
    : QObject(parent)
    , m_services(std::move(services))
    , m_remoteEdits(remoteEdits)
    , m_defaults(defaults)
    , m_beep(std::move(beep))
    , m_tools(tools)
{
}

Alert FileEditing::manyFilesAlert(int count)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Open %1 files for editing?").arg(count);
    alert.informativeText = QStringLiteral("Each marked file opens in your editor.");
    // Must stay the first button: editSelectedFile goes on only when the answer is
    // firstButtonResponse.
    alert.addButton(QStringLiteral("Open All"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    return alert;
}

Alert FileEditing::downloadFailedAlert(const QString& name, const QString& reason)
{
    // The text is joined rather than filled in with arg(), so a file name containing %1 stays as
    // it is.
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Open for Editing"),
                          QStringLiteral("Failed to download '") + DisplayName::shown(name)
                              + QStringLiteral("' for editing: ") + reason);
}

Alert FileEditing::editorFailedAlert(const QString& reason)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Open for Editing"), reason);
}

QCoro::Task<> FileEditing::editSelectedFile(const PaneRowState& rows, const PaneLocation& location)
{
    QPointer<FileEditing> self(this);
    QList<FileItem> files;
    const QList<FileItem> selected = rows.selectedItems();
    if (!selected.isEmpty()) {
        // Marked folders are skipped: three files and a folder open three editors. The beep is for
        // a selection of folders alone.
        for (const FileItem& item : selected) {
            if (!item.isDirectory())
                files.append(item);
        }
        if (files.isEmpty()) {
            if (m_beep)
                m_beep();
            co_return;
        }
    } else {
        const std::optional<FileItem> cursor = rows.cursorItem();
        if (!cursor || cursor->isDirectory())
            co_return;
        files.append(*cursor);
    }
    // rows and location are references, so everything needed from them is read before the first
    // wait; afterwards they may be gone or show another place.
    const std::shared_ptr<TessalProvider> provider = location.provider();
    const std::optional<StoredCredential> credential = location.activeCredential();
    // Exactly confirmationThreshold files still open without a question.
    if (files.size() > confirmationThreshold) {
        auto asking = m_services.context->prompter->ask([&] {
            Alert alert = manyFilesAlert(int(files.size()));
            alert.parentWindow = m_services.context->window;
            return alert;
        }());
        const AlertAnswer answer = co_await asking;
        if (!self || answer.response != Alert::firstButtonResponse)
            co_return;
    }
    // One task per file: a slow download holds back no other editor.
    for (const FileItem& item : files)
        editFile(item, provider, credential);
}

// The parameters are taken by value because the coroutine outlives the loop that started it.
QCoro::Task<> FileEditing::editFile(FileItem item, std::shared_ptr<TessalProvider> provider,
                                    std::optional<StoredCredential> credential)
{
    QPointer<FileEditing> self(this);
    // A file with a local path is edited in place, with no copy and no remote edit to keep track
    // of.
    if (const std::optional<QString> local = FileOpener::localPath(*provider, item)) {
        auto opening = openInEditor(*local);
        co_await opening;
        co_return;
    }
    // A catch handler cannot contain co_await, so the reason is carried out of it and shown below.
    std::optional<QString> failure;
    QString copy;
    try {
        std::optional<RemoteEditRecord::Connection> connection;
        if (credential)
            connection = KeptRemoteEdits::connectionOf(*credential);
        auto copying = m_remoteEdits.editRemote(item, provider, connection);
        copy = co_await copying;
    } catch (const TessalError& error) {
        failure = error.errorDescription();
    }
    if (!self)
        co_return;
    if (failure) {
        auto telling = tell(downloadFailedAlert(item.name(), *failure));
        co_await telling;
        co_return;
    }
    auto opening = openInEditor(copy);
    co_await opening;
}

// Answers true only when a tool was launched. No member is used after the wait, so there is no
// check that the object still exists.
QCoro::Task<bool> FileEditing::launchExternalTool(QString path)
{
    const std::optional<ExternalTool> tool
        = m_tools ? m_tools->defaultTool(ExternalToolsSettings::extensionOf(path)) : std::nullopt;
    if (!tool)
        co_return false;
    try {
        auto launching = m_tools->launch(*tool, {path});
        co_await launching;
    } catch (const OpeningError&) {
        // The editor takes over, silently.
        co_return false;
    }
    co_return true;
}

QCoro::Task<> FileEditing::openInEditor(QString path)
{
    QPointer<FileEditing> self(this);
    auto launchingTool = launchExternalTool(path);
    // The wait comes first in the condition, so the object is checked after it and before
    // m_defaults is read.
    if (co_await launchingTool || !self)
        co_return;
    const EditorLaunch launch = F4Editor::launchFor(path, m_defaults);
    DesktopOpener* desktop
        = m_services.context->desktop ? m_services.context->desktop : &DesktopOpener::system();
    std::optional<QString> failure;
    try {
        // Starting an editor blocks, so it runs on the I/O pool. The lambda captures copies and
        // the opener's pointer, not this, since the object may be destroyed meanwhile; the opener
        // itself must last until the start is done.
        auto starting = onIoPool([launch, path, desktop] { F4Editor::run(launch, path, *desktop); });
        co_await starting;
    } catch (const OpeningError& error) {
        failure = error.message();
    }
    // If the object is gone, the failure is dropped, as the alert needs its window and prompter.
    if (self && failure) {
        auto telling = tell(editorFailedAlert(*failure));
        co_await telling;
    }
}

// Returns once the alert is answered; the answer itself is not used.
QCoro::Task<> FileEditing::tell(Alert alert)
{
    alert.parentWindow = m_services.context->window;
    auto asking = m_services.context->prompter->ask(std::move(alert));
    co_await asking;
}
