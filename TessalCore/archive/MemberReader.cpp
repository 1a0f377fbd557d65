#include "TessalCore/archive/MemberReader.h"

#include "TessalCore/core/TessalError.h"

MemberReader::MemberReader(QString archivePath)
    : m_archivePath(std::move(archivePath))
{
}

void MemberReader::read(qint64 position, const std::optional<QString>& passphrase, const QString& shownPath,
                        const ByteStream::Sink& sink)
{
    std::lock_guard lock(m_mutex);
    if (!m_walk || m_walk->nextPosition() > position || m_passphrase != passphrase) {
        m_walk.reset();
        m_walk = std::make_unique<MemberWalk>(m_archivePath, passphrase);
        m_passphrase = passphrase;
    }
    try {
        if (!m_walk->seek(position) || !m_walk->next())
            throw TessalError::notFound(shownPath);
        m_walk->read(sink);
    } catch (...) {
        // A walk that failed part-way cannot be trusted to go on.
        m_walk.reset();
        throw;
    }
}

void MemberReader::close()
{
    std::lock_guard lock(m_mutex);
    m_walk.reset();
}
