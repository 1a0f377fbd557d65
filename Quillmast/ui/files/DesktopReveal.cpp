/*
 * Shows a local file in the desktop's file manager. It asks over D-Bus for the item to be
 * selected, and falls back to opening the parent folder when the bus is not connected or the call
 * fails.
 */
#include "Quillmast/ui/files/DesktopReveal.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

namespace {

// The bytes of the path, percent-encoded, so every name reaches the file manager exactly.
QString fileUri(const QString& path)
{
    return QStringLiteral("file://") + QString::fromLatin1(PathCodec::encode(path).toPercentEncoding("/"));
}

void openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl(fileUri(LocalPath::parent(path)), QUrl::StrictMode));
}

}  // namespace

void revealInDesktop(const QString& localPath)
{
    revealInDesktop(localPath, QDBusConnection::sessionBus());
}

void revealInDesktop(const QString& localPath, const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        openFolder(localPath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUri(localPath)} << QString();
    // The application holds the watcher: one still waiting at quit goes with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The path is captured by copy, since the caller's string may be gone when the reply arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [localPath](QDBusPendingCallWatcher* done) {
        if (done->isError())
            openFolder(localPath);
        done->deleteLater();
    });
}
