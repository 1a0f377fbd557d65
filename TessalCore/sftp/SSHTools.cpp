#include "TessalCore/sftp/SSHTools.h"

#include "TessalCore/core/PathCodec.h"

#include <climits>
#include <unistd.h>

QString SSHTools::bundledAskpass()
{
    static const QString path = [] {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        if (length <= 0 || length >= ssize_t(sizeof buffer))
            return QString();
        QByteArray executable(buffer, length);
        executable.truncate(executable.lastIndexOf('/'));
        const QByteArray candidate
            = executable.left(executable.lastIndexOf('/')) + "/libexec/quillmast/qm-askpass";
        return ::access(candidate.constData(), X_OK) == 0 ? PathCodec::decode(candidate) : QString();
    }();
    return path;
}
