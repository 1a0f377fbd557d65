#pragma once

#include "TessalCore/archive/MemberWalk.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

// Reads members of one archive by position through libarchive, keeping the
// last walk open: members asked for in the archive's order are read in one
// pass. Small plain members the walk passes on its way are kept until they
// are asked for (within a bound), so that many small members asked for in
// any order still take one pass; anything else that lies behind the walk
// opens a new one. One read at a time.
class MemberReader
{
public:
    // A member is kept only up to this size, and all kept ones up to the total.
    static constexpr qint64 kLargestKeptMember = 1024 * 1024;
    static constexpr qint64 kMostKeptBytes = 32 * 1024 * 1024;

    explicit MemberReader(QString archivePath);

    // The data of the member at position. Throws what MemberWalk throws,
    // and notFound with shownPath when the archive holds no such member.
    void read(qint64 position, const std::optional<QString>& passphrase, const QString& shownPath,
              const ByteStream::Sink& sink);
    // Closes the walk and drops the members it kept.
    void close();

private:
    void reopen(const std::optional<QString>& passphrase);
    // Walks on to position; false when the archive ends first.
    bool reachable(qint64 position, const std::optional<QString>& passphrase);
    // The same, keeping the small members it passes where keepPassed.
    bool walkTo(qint64 position, bool keepPassed);

    const QString m_archivePath;
    std::mutex m_mutex;
    std::unique_ptr<MemberWalk> m_walk;
    std::optional<QString> m_passphrase;
    std::map<qint64, QByteArray> m_kept;
    qint64 m_keptBytes = 0;
};
