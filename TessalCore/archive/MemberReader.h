#pragma once

#include "TessalCore/archive/MemberWalk.h"

#include <memory>
#include <mutex>
#include <optional>

// Reads members of one archive by position through libarchive, keeping the
// last walk open: members asked for in the archive's order are read in one
// pass, and any other order opens a new walk. One read at a time.
class MemberReader
{
public:
    explicit MemberReader(QString archivePath);

    // The data of the member at position. Throws what MemberWalk throws,
    // and notFound with shownPath when the archive holds no such member.
    void read(qint64 position, const std::optional<QString>& passphrase, const QString& shownPath,
              const ByteStream::Sink& sink);
    // Closes the walk that is kept.
    void close();

private:
    const QString m_archivePath;
    std::mutex m_mutex;
    std::unique_ptr<MemberWalk> m_walk;
    std::optional<QString> m_passphrase;
};
