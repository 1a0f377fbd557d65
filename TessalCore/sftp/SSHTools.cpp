/*
 * Looks up the bundled askpass program once per process and hands out the stored path, empty or
 * not, from then on.
 */
#include "TessalCore/sftp/SSHTools.h"

#include "TessalCore/process/BundledProgram.h"

QString SSHTools::bundledAskpass()
{
    static const QString path = BundledProgram::path(QStringLiteral("qm-askpass"));
    return path;
}
