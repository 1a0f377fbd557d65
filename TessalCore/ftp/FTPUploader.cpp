#include "TessalCore/ftp/FTPUploader.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPLister.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QUuid>

namespace {

using Command = FTPCurlRunner::Command;

// curl's exit status when a command sent around the transfer was refused.
constexpr int kQuoteRefused = 21;

Command chmod(quint16 mode, const QString& path)
{
    return {QStringLiteral("SITE CHMOD ") + QString::number(mode & 07777, 8), path};
}

}  // namespace

// Where the bytes go and what follows them.
struct FTPUploader::Route
{
    bool inPlace = true;
    std::optional<FTPLister::Entry> existing;
    // Whether the new file gets the old one's mode before it takes the name.
    bool keepsMode = false;
};

FTPUploader::FTPUploader(std::shared_ptr<const FTPCurlRunner> runner, std::shared_ptr<FTPLister> lister,
                         DiagnosticLog& log)
    : m_runner(std::move(runner))
    , m_lister(std::move(lister))
    , m_log(log)
{
}

QString FTPUploader::temporarySibling(const QString& path)
{
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    return folder + QStringLiteral(".qm-upload-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

FTPUploader::Route FTPUploader::routeFor(const QString& path, bool overwrite) const
{
    Route route;
    try {
        route.existing = m_lister->find(path);
    } catch (const TessalError&) {
        // The folder cannot be listed: whether anything is there is unknown,
        // and such upload folders often refuse renames.
        return route;
    }
    if (route.existing && !overwrite)
        throw TessalError::alreadyExists(path);
    if (!route.existing) {
        route.inPlace = false;
        return route;
    }
    const FileItem& item = route.existing->item;
    if (item.isSymlink() || item.isDirectory())
        return route;
    // A file cut short under its name is worse than a new mode: the file is
    // replaced by a rename whatever its mode allows.
    route.inPlace = false;
    if (!route.existing->modeListed) {
        logModeNotKept(path, QStringLiteral("the listing gives no mode"));
        return route;
    }
    // Setting the mode it has already changes nothing, and tells whether
    // the server (and the file's owner) lets us set it on the new file.
    route.keepsMode = m_runner->commands({chmod(item.posixPermissions(), path)}).succeeded();
    if (!route.keepsMode)
        logModeNotKept(path, QStringLiteral("the server refused SITE CHMOD"));
    return route;
}

void FTPUploader::logModeNotKept(const QString& path, const QString& why) const
{
    m_log.log(QStringLiteral("ftp"),
              QStringLiteral("upload: %1 is replaced without keeping its mode: %2").arg(path, why));
}

CurlResult FTPUploader::upload(const QString& path, bool overwrite, const Send& send,
                               const std::function<bool()>& cancelled) const
{
    const Route route = routeFor(path, overwrite);
    if (route.inPlace)
        return send(path, {});

    const QString temporary = temporarySibling(path);
    FTPCurlRunner::TransferExtras extras{};
    if (route.keepsMode)
        extras.afterTransfer << chmod(route.existing->item.posixPermissions(), temporary);
    if (overwrite)
        extras.afterTransfer << Command{QStringLiteral("RNFR"), temporary}
                             << Command{QStringLiteral("RNTO"), path};
    CurlResult result = send(temporary, extras);
    if (cancelled && cancelled()) {
        removeQuietly(temporary);
        return result;
    }
    if (result.succeeded() && !overwrite)
        return renameUnlessTaken(temporary, path);
    if (result.status == kQuoteRefused && route.existing) {
        // The bytes arrived whole, but the server would not rename onto an
        // existing name: only now may the old file go.
        QList<Command> commands;
        if (route.keepsMode)
            commands << chmod(route.existing->item.posixPermissions(), temporary);
        commands << Command{QStringLiteral("DELE"), path} << Command{QStringLiteral("RNFR"), temporary}
                 << Command{QStringLiteral("RNTO"), path};
        result = m_runner->commands(commands);
    }
    if (!result.succeeded())
        removeQuietly(temporary);
    return result;
}

// FTP has no rename that refuses to replace: the name is looked at once
// more right before it is taken, so a file that appeared while the bytes
// went is kept.
CurlResult FTPUploader::renameUnlessTaken(const QString& temporary, const QString& path) const
{
    bool taken = false;
    try {
        taken = m_lister->find(path).has_value();
    } catch (const TessalError&) {
        // Whether the name is free is unknown: nothing is replaced, and the
        // listing's own failure is what the user reads.
        removeQuietly(temporary);
        throw;
    }
    if (taken) {
        removeQuietly(temporary);
        throw TessalError::alreadyExists(path);
    }
    CurlResult result
        = m_runner->commands({{QStringLiteral("RNFR"), temporary}, {QStringLiteral("RNTO"), path}});
    if (!result.succeeded())
        removeQuietly(temporary);
    return result;
}

void FTPUploader::removeQuietly(const QString& path) const
{
    m_runner->commands({{QStringLiteral("DELE"), path}});
}
