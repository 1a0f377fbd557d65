/*
 * Finds helper programs relative to the running executable, whose location is looked up once and
 * kept for the life of the process.
 */
#include "TessalCore/process/BundledProgram.h"

#include "TessalCore/core/PathCodec.h"

#include <climits>
#include <unistd.h>

namespace {

QByteArray installationRoot()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A result that fills the buffer may have been cut off, so it is refused.
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return {};
    QByteArray executable(buffer, length);
    // Two cuts: /opt/app/bin/tool becomes /opt/app/bin, then /opt/app.
    executable.truncate(executable.lastIndexOf('/'));
    return executable.left(executable.lastIndexOf('/'));
}

}  // namespace

QString BundledProgram::path(const QString& name)
{
    static const QByteArray root = installationRoot();
    if (root.isEmpty())
        return {};
    const QByteArray candidate = root + "/libexec/quillmast/" + PathCodec::encode(name);
    return ::access(candidate.constData(), X_OK) == 0 ? PathCodec::decode(candidate) : QString();
}
