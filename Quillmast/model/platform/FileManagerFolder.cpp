/*
 * Asks the file manager over D-Bus to show a folder, and falls back to the folder's default
 * application when the bus is not connected or the call fails. Both routes are asynchronous, so a
 * failure of the fallback goes to the diagnostic log instead of the caller.
 */
#include "Quillmast/model/platform/FileManagerFolder.h"

#include "Quillmast/model/platform/DesktopOpener.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/IoPool.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QThreadPool>

namespace {

// The bytes of the path, percent-encoded, so every name reaches the file manager exactly.
QString fileUri(const QString& path)
{
    return QStringLiteral("file://") + QString::fromLatin1(PathCodec::encode(path).toPercentEncoding("/"));
}

void openWithFolderApplication(const QString& path)
{
    // DesktopOpener's calls block, so they run on a worker, with the path copied into the job.
    ioPool()->start([path] {
        try {
            DesktopOpener::system().openWithDefaultApp(path);
        } catch (const OpeningError& error) {
            DiagnosticLog::shared().log(QStringLiteral("sidebar"), error.message());
        }
    });
}

}  // namespace

void showFolderInFileManager(const QString& path)
{
    showFolderInFileManager(path, QDBusConnection::sessionBus());
}

void showFolderInFileManager(const QString& path, const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        openWithFolderApplication(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{fileUri(path)} << QString();
    // The watcher has no parent and deletes itself once the reply or error has been handled.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* done) {
        if (done->isError())
            openWithFolderApplication(path);
        done->deleteLater();
    });
}
