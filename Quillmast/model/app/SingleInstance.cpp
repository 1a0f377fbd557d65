/*
 * Settles whether a launch becomes the running instance or passes its arguments to one that
 * already listens. A claim first tries to hand over, and starts a server only when no instance is
 * found. Trouble with the lock or with listening is logged and does not stop the launch.
 */
#include "Quillmast/model/app/SingleInstance.h"

#include "Quillmast/model/app/AppLog.h"
#include "Quillmast/model/app/InstanceClient.h"
#include "Quillmast/model/app/InstanceServer.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <QLockFile>

#include <stdexcept>
#include <unistd.h>

std::optional<QString> SingleInstance::socketPath()
{
    try {
        return QStringLiteral("%1/instance-%2.socket").arg(AppPaths::tempRoot()).arg(::geteuid());
    } catch (const PlatformException& error) {
        qCWarning(lcApp, "Other launches cannot reach this one: %s", error.what());
        return std::nullopt;
    }
}

SingleInstance::Claim SingleInstance::claim(const QString& socketPath, const QStringList& arguments,
                                            std::chrono::milliseconds timeout)
{
    Claim claim;
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    // The lock is released when this function returns, so it covers both the hand-over attempt and
    // the start of listening. A launch that cannot get it within the timeout goes on without it.
    if (!lock.tryLock(int(timeout.count())))
        qCWarning(lcApp, "Starting without the launch lock %s", qUtf8Printable(lock.fileName()));
    try {
        switch (InstanceClient::handOver(socketPath, arguments, timeout)) {
        case InstanceClient::Outcome::delivered: claim.role = Role::handedOver; return claim;
        case InstanceClient::Outcome::refused:
            claim.role = Role::failed;
            claim.problem = QStringLiteral("The running Quillmast refused what this launch asked to open.");
            return claim;
        case InstanceClient::Outcome::noAnswer:
            claim.role = Role::failed;
            claim.problem
                = QStringLiteral("Quillmast is already running but does not answer at %1.").arg(socketPath);
            return claim;
        // The role keeps its default, first, and the code below tries to listen.
        case InstanceClient::Outcome::noInstance: break;
        }
    } catch (const std::invalid_argument& error) {
        claim.role = Role::failed;
        claim.problem = QString::fromStdString(error.what());
        return claim;
    }
    auto server = std::make_unique<InstanceServer>(socketPath);
    try {
        server->listen();
        // Moved only after listen() returned: when it throws, the claim still says first but
        // carries no server.
        claim.server = std::move(server);
    } catch (const PlatformException& error) {
        qCWarning(lcApp, "Other launches cannot reach this one: %s", error.what());
    }
    return claim;
}
