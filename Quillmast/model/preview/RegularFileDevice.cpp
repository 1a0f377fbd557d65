/*
 * Opens the path through RegularFileReader and hands the resulting descriptor to the QFile, so Qt
 * never opens the path itself.
 */
#include "Quillmast/model/preview/RegularFileDevice.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <QFile>

#include <cerrno>

void RegularFileDevice::open(QFile& file, const QString& path, struct stat& status)
{
    FileDescriptor descriptor = RegularFileReader::open(path, status);
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw TessalError::unknown(PlatformError::fromErrno(EBADF, path));
    // The QFile now closes the handle; without the release it would be closed twice.
    descriptor.release();
}

void RegularFileDevice::open(QFile& file, const QString& path)
{
    struct stat status;
    open(file, path, status);
}
