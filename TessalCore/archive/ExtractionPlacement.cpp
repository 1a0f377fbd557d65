/*
 * Unpacked items move from staging to the destination one rename at a time. The names are read in
 * full before the first move, and the list of items already placed tells a failed run what to send
 * back.
 */
#include "TessalCore/archive/ExtractionPlacement.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>

namespace ExtractionPlacement {

QStringList topLevelNames(const QString& stagingFolder)
{
    // O_DIRECTORY with O_NOFOLLOW refuses a plain file or a link standing in the folder's place.
    const FileDescriptor folder(::open(PathCodec::encode(stagingFolder).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        throw PlatformException(PlatformError::fromErrno(errno, stagingFolder));
    QStringList names;
    for (const QByteArray& name : DirectoryReader::names(folder.get(), stagingFolder, true))
        names.append(PathCodec::decode(name));
    return names;
}

void withoutReplacing(const QString& stagingFolder, const QString& destination)
{
    QStringList placed;
    for (const QString& name : topLevelNames(stagingFolder)) {
        const QString target = LocalPath::child(destination, name);
        const std::optional<PlatformError> failure
            = LocalRename::withoutReplacing(LocalPath::child(stagingFolder, name), target);
        if (!failure) {
            placed.append(name);
            continue;
        }
        // With "a" and "b" moved and "c" taken, "a" and "b" go back and "c" has not left staging.
        // The first failure is held in its own variable, so these renames do not change which
        // error is thrown.
        for (const QString& back : placed)
            LocalRename::withoutReplacing(LocalPath::child(destination, back),
                                          LocalPath::child(stagingFolder, back));
        if (failure->code == EEXIST)
            throw ArchiveError::extractionFailed(QStringLiteral("File already exists: ") + target);
        throw PlatformException(*failure);
    }
}

}  // namespace ExtractionPlacement
