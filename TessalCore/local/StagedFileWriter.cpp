#include "TessalCore/local/StagedFileWriter.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalSiblings.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

StagedFileWriter::StagedFileWriter(const QString& destination)
    : m_destination(destination)
    , m_sibling(LocalSiblings::siblingPath(destination, LocalSiblings::replaceTag))
    , m_file(::open(PathCodec::encode(m_sibling).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666))
{
    if (!m_file.isValid())
        throw LocalErrorMapper::writeError(errno, destination);
}

StagedFileWriter::~StagedFileWriter()
{
    if (!m_committed)
        ::unlink(PathCodec::encode(m_sibling).constData());
}

void StagedFileWriter::append(const QByteArray& piece)
{
    const char* next = piece.constData();
    qsizetype left = piece.size();
    while (left > 0) {
        const ssize_t written = ::write(m_file.get(), next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw LocalErrorMapper::writeError(errno, m_destination);
        next += written;
        left -= written;
        m_written += written;
    }
}

void StagedFileWriter::commit(bool overwrite)
{
    std::optional<PlatformError> failure = LocalRename::newFileWithoutReplacing(m_sibling, m_destination);
    if (failure && failure->code == EEXIST && overwrite)
        failure = replaceDestination();
    m_file.reset();
    const int error = failure ? int(failure->code) : 0;
    if (error != 0) {
        if (error == EEXIST)
            throw TessalError::alreadyExists(m_destination);
        throw LocalErrorMapper::writeError(error, m_destination);
    }
    m_committed = true;
}

std::optional<PlatformError> StagedFileWriter::replaceDestination()
{
    // Only a file put in place of another is flushed first: after a crash
    // the rename may outlive data still in the cache, and the file replaced
    // would be lost with it. A new name loses nothing the user had, as its
    // source is still there.
    if (const int error = writeAllDurably(m_file.get(), QByteArray()))
        return PlatformError::fromErrno(error, m_destination);
    return LocalRename::replacing(m_sibling, m_destination);
}
