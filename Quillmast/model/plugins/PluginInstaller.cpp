/*
 * Turns a ZIP file into an installed plug-in in stages, with a question to the user in the middle.
 * prepare lists the archive, checks its member names, unpacks it into a staging folder and finds
 * the plug-in there. After the user agrees, place swaps that folder into the plug-ins folder, and
 * the manager reloads the plug-in. The disk work runs on the I/O pool; the coroutine waits for
 * each stage and reads its results afterwards. A Prepared carries the state between stages and
 * owns the staging folder's object.
 */
#include "Quillmast/model/plugins/PluginInstaller.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/connections/UserMessage.h"
#include "Quillmast/model/plugins/PluginFileError.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/PluginsPageTexts.h"
#include "TessalCore/archive/ExtractionStaging.h"
#include "TessalCore/archive/InfoZip.h"
#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/IoPool.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString kExtractFailed = QStringLiteral("Failed to extract ZIP file");
const QString kNoPlugin
    = QStringLiteral("No plugin found in ZIP. Expected a folder with manifest.json or manifest.json at root.");

// The result of prepare. folder lies inside the staging folder, so staging has to be kept until
// place has moved it out.
struct Prepared
{
    std::shared_ptr<ExtractionStaging> staging;
    QString folder;
    PluginManifest manifest;
};

bool exists(const QString& path)
{
    // lstat does not follow links, so a dangling link counts as existing. Any failure of the call
    // reads as "not there".
    struct stat status {};
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

bool isFolder(const QString& path)
{
    struct stat status {};
    // A link to a folder is not a folder here, so prepare does not take one as the plug-in.
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// In the order the file system gives them, hidden ones included.
QStringList topLevel(const QString& folder)
{
    QStringList names;
    DIR* directory = ::opendir(PathCodec::encode(folder).constData());
    if (!directory)
        throw PlatformException(PlatformError::fromErrno(errno, folder));
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(PathCodec::decode(name));
    }
    ::closedir(directory);
    return names;
}

void moveInto(const QString& from, const QString& to)
{
    // rename cannot cross file systems. It fails there, and this throws instead of falling back to
    // a copy.
    if (::rename(PathCodec::encode(from).constData(), PathCodec::encode(to).constData()) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, from));
}

// A member named absolutely or through ".." would be written elsewhere: unzip
// strips such parts, which would still put a file where its name does not say.
bool namesAPlaceOutside(const QString& member)
{
    if (member.startsWith(QLatin1Char('/')) || member.startsWith(QLatin1Char('\\')))
        return true;
    // Whole parts are compared: "a/../b" and "a\..\b" are refused although they would end up
    // inside, while "v1..2/x" passes.
    const QStringList parts = member.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return parts.contains(QStringLiteral(".."));
}

// Throws when any step fails. The order matters: names are checked from the listing before unzip
// writes anything.
Prepared prepare(const QString& zipPath, const QString& stagingParent, const ArchiveTools& tools)
{
    Prepared prepared;
    prepared.staging = std::make_shared<ExtractionStaging>(stagingParent);
    const QString temporary = prepared.staging->path();
    QHash<QString, ZIPEntry> members;
    try {
        members = ZIPListing(tools).parseArchive(zipPath);
    } catch (const std::exception&) {
        throw PluginFileError(kExtractFailed);
    }
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (namesAPlaceOutside(it.key()))
            throw PluginFileError(kExtractFailed);
    }
    ProcessRequest unzip;
    unzip.program = tools.unzip;
    // unzip reads its archive argument as a wildcard pattern, so a file name such as
    // "notes[1].zip" has to go through InfoZip::literal.
    unzip.arguments = {QStringLiteral("-q"), InfoZip::literal(zipPath), QStringLiteral("-d"), temporary};
    if (!ProcessRunner::run(unzip).succeeded())
        throw PluginFileError(kExtractFailed);
    // Read before the folder below is made; otherwise that folder would be in the list and be
    // moved into itself.
    const QStringList entries = topLevel(temporary);
    if (exists(temporary + QStringLiteral("/manifest.json"))) {
        prepared.manifest = PluginManifest::load(temporary);
        // The copy is needed because replace changes the string in place. The identifier
        // "com.example.notes" gives the folder "com-example-notes".
        const QString folder
            = temporary + QLatin1Char('/') + QString(prepared.manifest.bundleIdentifier).replace(QLatin1Char('.'), QLatin1Char('-'));
        // An archive entry that already has this name makes mkdir fail, which ends the install
        // instead of mixing the two.
        if (::mkdir(PathCodec::encode(folder).constData(), 0755) != 0)
            throw PlatformException(PlatformError::fromErrno(errno, folder));
        for (const QString& name : entries)
            moveInto(temporary + QLatin1Char('/') + name, folder + QLatin1Char('/') + name);
        prepared.folder = folder;
        return prepared;
    }
    for (const QString& name : entries) {
        const QString candidate = temporary + QLatin1Char('/') + name;
        // The first match decides. If its manifest does not load, the exception ends the search
        // and later folders are not tried.
        if (isFolder(candidate) && exists(candidate + QStringLiteral("/manifest.json"))) {
            prepared.manifest = PluginManifest::load(candidate);
            prepared.folder = candidate;
            return prepared;
        }
    }
    throw PluginFileError(kNoPlugin);
}

// What stands at the destination goes for good; a link goes as a link, never what it points to.
void place(const QString& folder, const QString& pluginsFolder)
{
    if (::mkdir(PathCodec::encode(pluginsFolder).constData(), 0755) != 0 && errno != EEXIST)
        throw PlatformException(PlatformError::fromErrno(errno, pluginsFolder));
    // Keeps the last part of the path: "/data/tmp/com-example-notes" gives "com-example-notes".
    const QString destination = pluginsFolder + QLatin1Char('/') + folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    // Has to go first, because rename cannot replace a folder that is not empty.
    if (exists(destination))
        TreeRemover::remove(destination);
    moveInto(folder, destination);
}

}  // namespace

PluginInstaller::PluginInstaller(Services services)
    : m_services(std::move(services))
{
    if (m_services.stagingParent.isEmpty()) {
        const QString plugins = m_services.manager->pluginsDirectory();
        // "/data/Plugins" gives "/data". The manager has to be set by now.
        m_services.stagingParent = plugins.left(plugins.lastIndexOf(QLatin1Char('/')));
    }
}

QCoro::Task<> PluginInstaller::install(QString zipPath, std::function<void()> refreshed, QPointer<QObject> parentWindow)
{
    // A copy in the coroutine's frame, so nothing after the first wait reads this.
    const Services services = m_services;
    const QString pluginsFolder = services.manager->pluginsDirectory();
    auto fail = [&](const QString& message) {
        return services.prompter->ask(Alert::message(AlertStyle::critical, QStringLiteral("Installation Failed"), message,
                                                     parentWindow));
    };
    std::shared_ptr<Prepared> prepared;
    QString failure;
    // Capturing by reference works because the frame stays suspended until the worker is done.
    co_await QtConcurrent::run(ioPool(), [&] {
        try {
            prepared = std::make_shared<Prepared>(prepare(zipPath, services.stagingParent, services.tools));
        } catch (...) {
            // prepared stays null, which is how the code below sees the failure.
            failure = userMessage(std::current_exception());
        }
    });
    if (!prepared) {
        co_await fail(failure);
        co_return;
    }
    Alert confirmation = PluginsPageTexts::installConfirmation(prepared->manifest);
    confirmation.parentWindow = parentWindow;
    const AlertAnswer answer = co_await services.prompter->ask(confirmation);
    if (answer.response != Alert::firstButtonResponse) {
        // Dropped on the pool, so that whatever the staging object does at its end happens off
        // this thread.
        co_await QtConcurrent::run(ioPool(), [&] { prepared.reset(); });
        co_return;
    }
    co_await QtConcurrent::run(ioPool(), [&] {
        try {
            place(prepared->folder, pluginsFolder);
        } catch (...) {
            failure = userMessage(std::current_exception());
        }
        // Comes after place, whether that worked or threw, since the folder being moved lies
        // inside it.
        prepared->staging.reset();
    });
    if (!failure.isEmpty()) {
        co_await fail(failure);
        co_return;
    }
    const QString id = prepared->manifest.bundleIdentifier;
    const QString name = prepared->manifest.name;
    QPointer<PluginManager> manager(services.manager);
    // Not awaited, so the notice below does not wait for the reload. The values are parameters,
    // not captures: parameters live in the coroutine's frame, but the lambda object is gone once
    // this statement ends.
    [](QPointer<PluginManager> manager, QString id, std::function<void()> refreshed) -> QCoro::Task<> {
        if (!manager)
            co_return;
        co_await manager->reloadPlugin(id);
        // The manager may have been destroyed while the reload ran.
        if (manager && refreshed)
            refreshed();
    }(manager, id, refreshed);
    co_await services.prompter->ask(Alert::message(AlertStyle::informational, QStringLiteral("Plugin Installed"),
                                                   name + QStringLiteral(" has been installed. Enable it in the list above."),
                                                   parentWindow));
}
