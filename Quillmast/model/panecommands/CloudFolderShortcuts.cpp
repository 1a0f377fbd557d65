/*
 * Opens the local folder of a cloud service in the active pane. Each registered command calls go,
 * which has findFolder search the disk on the I/O pool and then, back in the coroutine, either
 * navigates the pane or shows an alert on how to get the service. findFolder and the text helpers
 * are static and work from their arguments alone, so the search touches no member on the worker.
 * Within a service the candidates are tried in order, and the first hit wins.
 */
#include "Quillmast/model/panecommands/CloudFolderShortcuts.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneNavigation.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/PlatformError.h"

#include <QDir>
#include <QPointer>

#include <fcntl.h>

namespace {

using Service = CloudFolderShortcuts::Service;

// The first entry of folder, in the order the file system lists them, whose
// name passes match; none when nothing does or the folder cannot be read.
std::optional<QString> firstEntry(const QString& folder, const std::function<bool(const QString&)>& match)
{
    // O_DIRECTORY makes the open fail when the path is not a folder, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const FileDescriptor fd(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        return std::nullopt;
    // A listing that fails is treated like one without a match, so the caller goes on to its next
    // candidate.
    try {
        for (const QByteArray& name : DirectoryReader::names(fd.get(), folder, true)) {
            const QString text = PathCodec::decode(name);
            if (match(text))
                return folder + QLatin1Char('/') + text;
        }
    } catch (const PlatformException&) {
    }
    return std::nullopt;
}

std::function<bool(const QString&)> startsWith(const QString& prefix)
{
    // The prefix is captured by value because the returned function outlives the argument.
    return [prefix](const QString& name) { return name.startsWith(prefix); };
}

// The order of paths is the order of preference.
std::optional<QString> firstExisting(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (LocalFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

}  // namespace

CloudFolderShortcuts::CloudFolderShortcuts(DualPaneController& panes, UserPrompter& prompter, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
{
}

void CloudFolderShortcuts::registerOn(CommandRegistry& registry)
{
    // The outer lambda borrows registry for the length of this call. The inner one is stored, so
    // it copies service and holds this; the object must still exist whenever a command runs. The
    // task from go is dropped, which is fine with QCoro: it starts at once and runs on without its
    // handle.
    const auto add = [&](CommandId command, Service service) {
        registry.add(command, [this, service](const CommandContext&) { go(service); });
    };
    add(CommandId::goGoogleDrive, Service::googleDrive);
    add(CommandId::goDropbox, Service::dropbox);
    add(CommandId::goOneDrive, Service::oneDrive);
}

QCoro::Task<> CloudFolderShortcuts::go(Service service)
{
    // This object may be destroyed while the search runs, so self is checked before any member is
    // used again.
    QPointer<CloudFolderShortcuts> self(this);
    // Home and the runtime folder are read before the switch to the worker, which gets its own
    // copies.
    const QString home = QDir::homePath();
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    auto finding = onIoPool([service, home, runtimeDir] { return findFolder(service, home, runtimeDir); });
    const std::optional<QString> folder = co_await finding;
    if (!self)
        co_return;
    if (!folder) {
        auto asking = m_prompter.ask(notAvailableAlert(service));
        co_await asking;
        co_return;
    }
    // The pane reports its own failure to list the folder.
    auto navigation = m_panes.activeNavigation().navigate(*folder);
    co_await navigation;
}

std::optional<QString> CloudFolderShortcuts::findFolder(Service service, const QString& home,
                                                        const QString& runtimeDir)
{
    const QString cloudStorage = home + QStringLiteral("/Library/CloudStorage");
    switch (service) {
    case Service::googleDrive:
        if (auto found = firstEntry(cloudStorage, startsWith(QStringLiteral("GoogleDrive-"))))
            return found;
        if (auto found
            = firstExisting({home + QStringLiteral("/google-drive"), home + QStringLiteral("/GoogleDrive")}))
            return found;
        // With no runtime folder the path below would become "/gvfs" at the root of the disk.
        if (runtimeDir.isEmpty())
            return std::nullopt;
        // For "/run/user/1000" this searches "/run/user/1000/gvfs" for a mount whose name starts
        // with "google-drive:".
        return firstEntry(runtimeDir + QStringLiteral("/gvfs"), startsWith(QStringLiteral("google-drive:")));
    case Service::dropbox:
        if (auto found
            = firstExisting({cloudStorage + QStringLiteral("/Dropbox"), home + QStringLiteral("/Dropbox")}))
            return found;
        // The client names a second account's folder after it: "Dropbox (Team)".
        return firstEntry(home, [](const QString& name) {
            // Both ends must fit: "Dropbox (Team)" passes, while "Dropbox.zip" and "Dropbox (old"
            // do not.
            return name.startsWith(QStringLiteral("Dropbox (")) && name.endsWith(QLatin1Char(')'));
        });
    case Service::oneDrive:
        if (auto found = firstEntry(cloudStorage, startsWith(QStringLiteral("OneDrive"))))
            return found;
        // The exact name goes before the prefix search, which would otherwise return whichever of
        // "OneDrive" and "OneDrive-old" the file system lists first.
        if (auto found = firstExisting({home + QStringLiteral("/OneDrive")}))
            return found;
        return firstEntry(home, startsWith(QStringLiteral("OneDrive")));
    }
    return std::nullopt;
}

QString CloudFolderShortcuts::serviceName(Service service)
{
    // The switch has no default, so compilers that check enum switches can warn when a new service
    // lacks a case.
    switch (service) {
    case Service::googleDrive: return QStringLiteral("Google Drive");
    case Service::dropbox: return QStringLiteral("Dropbox");
    case Service::oneDrive: return QStringLiteral("OneDrive");
    }
    return {};
}

// Where to get what findFolder looks for: no vendor client exists here for
// OneDrive or Google Drive, so the second sentence names Debian's OneDrive
// client and the GVfs route of GNOME Online Accounts instead.
QString CloudFolderShortcuts::howToGet(Service service)
{
    switch (service) {
    case Service::googleDrive:
        return QStringLiteral("Add your Google account in the desktop's Online Accounts settings.");
    case Service::dropbox:
        return QStringLiteral("Install Dropbox from https://www.dropbox.com/install-linux");
    case Service::oneDrive: return QStringLiteral("Install OneDrive from the Debian package onedrive.");
    }
    return {};
}

Alert CloudFolderShortcuts::notAvailableAlert(Service service)
{
    const QString name = serviceName(service);
    // For Dropbox the title reads "Dropbox Not Available", and howToGet supplies the closing
    // sentence.
    return Alert::message(AlertStyle::informational, name + QStringLiteral(" Not Available"),
                          name + QStringLiteral(" is not installed or not signed in. ") + howToGet(service));
}
