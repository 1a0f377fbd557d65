/*
 * A member is served from the kept ones if it is there, else from the open walk, which is replaced
 * when it has gone too far or the passphrase changed. On the way to a member, walkTo() stores
 * small ones it passes. If reading those fails, reachable() starts again and goes by headers
 * alone.
 */
#include "TessalCore/archive/MemberReader.h"

#include "TessalCore/core/TessalError.h"

MemberReader::MemberReader(QString archivePath)
    : m_archivePath(std::move(archivePath))
{
}

void MemberReader::read(qint64 position, const std::optional<QString>& passphrase, const QString& shownPath,
                        const ByteStream::Sink& sink)
{
    // Held while the sink runs too, so a sink must not call back into this reader.
    std::lock_guard lock(m_mutex);
    if (m_passphrase != passphrase || !m_walk)
        reopen(passphrase);
    // This comes before the position check because kept members lie behind the walk. Handing one
    // out also removes it, so asking for it again takes a new walk.
    if (const auto kept = m_kept.find(position); kept != m_kept.end()) {
        const QByteArray data = std::move(kept->second);
        m_keptBytes -= data.size();
        m_kept.erase(kept);
        for (qsizetype offset = 0; offset < data.size(); offset += ByteStream::chunkBytes)
            sink(data.mid(offset, ByteStream::chunkBytes));
        return;
    }
    // A walk only goes forward: once member 5 is read nextPosition() is 6, and 5 needs a fresh
    // walk.
    if (m_walk->nextPosition() > position)
        reopen(passphrase);
    try {
        if (!reachable(position, passphrase) || !m_walk->next())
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
    m_kept.clear();
    m_keptBytes = 0;
}

void MemberReader::reopen(const std::optional<QString>& passphrase)
{
    m_walk.reset();
    if (m_passphrase != passphrase) {
        m_kept.clear();
        m_keptBytes = 0;
    }
    // If opening throws, m_walk stays null and the next read tries again.
    m_walk = std::make_unique<MemberWalk>(m_archivePath, passphrase);
    m_passphrase = passphrase;
}

bool MemberReader::reachable(qint64 position, const std::optional<QString>& passphrase)
{
    try {
        return walkTo(position, true);
    } catch (const TessalError& error) {
        // A cancel must end the read, not start a second walk.
        if (error.kind() == TessalError::Kind::operationCancelled)
            throw;
        // A damaged member on the way is no fault of this one: walk past
        // it without reading.
        reopen(passphrase);
        return walkTo(position, false);
    }
}

bool MemberReader::walkTo(qint64 position, bool keepPassed)
{
    while (m_walk->nextPosition() < position) {
        const std::optional<MemberWalk::Header> header = m_walk->next();
        if (!header)
            return false;
        // The bound is checked before reading: with 32 members of 1 MiB kept, further ones are
        // passed unread until some are taken out.
        const bool keep = keepPassed && header->type == MemberWalk::Type::file && !header->isEncrypted
            && header->sizeKnown && header->size <= kLargestKeptMember
            && m_keptBytes + header->size <= kMostKeptBytes && !m_kept.count(header->position);
        if (!keep)
            continue;
        QByteArray data;
        m_walk->read([&data](const QByteArray& piece) { data.append(piece); });
        m_keptBytes += data.size();
        m_kept.emplace(header->position, std::move(data));
    }
    return true;
}
