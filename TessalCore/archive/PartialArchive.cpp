/*
 * Lets a tool build an archive beside its destination and then puts it in place in one step. The
 * constructor works out the real target and the sibling's name, and refuses a target that exists
 * but is not a regular file. The tool writes to path(), and one of the two commits makes the bytes
 * durable and renames them. Destroying the object without a successful commit unlinks the sibling.
 */
#include "TessalCore/archive/PartialArchive.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/ReplacedFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PartialArchive::PartialArchive(const QString& finalPath)
    : m_finalPath(finalPath)
    , m_target(ReplacedFile::target(PathCodec::encode(finalPath)))
    // The tools read the archive's format from its suffix, which the sibling keeps.
    , m_partial(ReplacedFile::temporarySibling(m_target, "archive"))
{
    struct stat existing;
    // A failed stat counts as a free name; an obstacle such as a missing parent folder shows up
    // when the file is written or renamed.
    if (::stat(m_target.constData(), &existing) != 0 || S_ISREG(existing.st_mode))
        return;
    if (S_ISDIR(existing.st_mode))
        throw ArchiveError::creationFailed(QStringLiteral("A folder is in the way: ") + finalPath);
    throw ArchiveError::creationFailed(QStringLiteral("An item that is not a file is in the way: ")
                                       + finalPath);
}

PartialArchive::~PartialArchive()
{
    if (!m_committed)
        ::unlink(m_partial.constData());
}

QString PartialArchive::path() const
{
    return PathCodec::decode(m_partial);
}

void PartialArchive::commit()
{
    const FileDescriptor file(::open(m_partial.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isValid())
        throw LocalErrorMapper::writeError(errno, m_finalPath);
    struct stat existing;
    if (::stat(m_target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ReplacedFile::carryOver(existing, m_target, file.get());
    // The empty array adds no bytes; the call is here for durability. The data must reach the disk
    // before the rename, or a crash could leave the final name on an incomplete file.
    if (const int error = writeAllDurably(file.get(), QByteArray()))
        throw LocalErrorMapper::writeError(error, m_finalPath);
    if (::rename(m_partial.constData(), m_target.constData()) != 0)
        throw LocalErrorMapper::writeError(errno, m_finalPath);
    // Set only after the rename, so a throw from an earlier step still lets the destructor remove
    // the sibling.
    m_committed = true;
}

void PartialArchive::commitAsNew()
{
    const FileDescriptor file(::open(m_partial.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isValid())
        throw LocalErrorMapper::writeError(errno, m_finalPath);
    if (const int error = writeAllDurably(file.get(), QByteArray()))
        throw LocalErrorMapper::writeError(error, m_finalPath);
    if (const std::optional<PlatformError> error = LocalRename::withoutReplacing(path(), m_finalPath))
        throw LocalErrorMapper::writeError(int(error->code), m_finalPath);
    m_committed = true;
}
