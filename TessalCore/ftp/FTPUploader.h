#pragma once

#include "TessalCore/ftp/CurlResult.h"
#include "TessalCore/ftp/FTPCurlRunner.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <functional>
#include <memory>

class FTPLister;

// Puts bytes at a server path so that the file there stays whole until the
// new bytes have all arrived: they go to a hidden sibling, which takes the
// name by RNFR/RNTO once complete, after SITE CHMOD has given it the old
// file's mode. A file whose mode the listing does not give, or that the
// server will not let us chmod, is replaced the same way with the mode the
// server gives new files (logged): a file cut short is worse. The bytes are
// written in place only where a rename would change what the name is or
// may be refused: a link (which would become a file) and a folder that
// cannot be listed (upload folders often refuse renames). Blocking and
// thread-safe, like the runner.
class FTPUploader
{
public:
    FTPUploader(std::shared_ptr<const FTPCurlRunner> runner, std::shared_ptr<FTPLister> lister,
                DiagnosticLog& log = DiagnosticLog::shared());

    // Sends the bytes to the server path given, followed by the commands.
    using Send = std::function<CurlResult(const QString& serverPath, const FTPCurlRunner::TransferExtras&)>;

    // Stores through send at path (absolute, checked by the caller) and
    // returns curl's result: status 0 when the new file is in place. Without
    // overwrite, a file there before or after the bytes went throws
    // TessalError::alreadyExists(path) and nothing is replaced. When
    // cancelled() says so after the bytes went, or the upload failed, the
    // temporary file is removed again.
    CurlResult upload(const QString& path, bool overwrite, const Send& send,
                      const std::function<bool()>& cancelled = {}) const;

    // The hidden sibling the bytes go to first: short whatever the name's
    // length, so a name of 255 bytes can be replaced too.
    static QString temporarySibling(const QString& path);

private:
    struct Route;
    Route routeFor(const QString& path, bool overwrite) const;
    CurlResult renameUnlessTaken(const QString& temporary, const QString& path) const;
    void removeQuietly(const QString& path) const;
    void logModeNotKept(const QString& path, const QString& why) const;

    const std::shared_ptr<const FTPCurlRunner> m_runner;
    const std::shared_ptr<FTPLister> m_lister;
    DiagnosticLog& m_log;
};
