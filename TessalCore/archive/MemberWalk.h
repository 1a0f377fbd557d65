#pragma once

#include "TessalCore/core/ByteStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

struct archive;

// One pass with libarchive over the members of a local archive (ZIP, tar
// in every compression, 7z), in the order the file stores them, each member
// known by its position in that order. libarchive converts names through the
// thread's LC_CTYPE, which each call sets for itself (uselocale): under C
// it gives tar names as the bytes stored; under C.UTF-8 it gives every
// format's names, but folds decomposed ones to composed. Not shared between
// threads.
class MemberWalk
{
public:
    enum class Type { file, folder, symlink, hardlink, other };
    enum class Names { stored, unicode };

    struct Header
    {
        qint64 position = -1;
        // Absent where libarchive cannot give the name in a C locale (UTF-8
        // names of ZIP and 7z).
        std::optional<QByteArray> name;
        Type type = Type::other;
        // 0 where the archive does not say (sizeKnown false).
        qint64 size = 0;
        bool sizeKnown = false;
        QDateTime modificationDate;
        quint16 permissions = 0;
        // The target of a link, as stored.
        QByteArray linkTarget;
        // Its data needs the passphrase.
        bool isEncrypted = false;
    };

    // Opens archivePath (a regular file, fstat first). Throws what
    // RegularFileReader::open throws, or connectionFailed with libarchive's
    // reason.
    explicit MemberWalk(const QString& archivePath, std::optional<QString> passphrase = std::nullopt,
                        Names names = Names::stored);
    ~MemberWalk();
    MemberWalk(const MemberWalk&) = delete;
    MemberWalk& operator=(const MemberWalk&) = delete;

    // The next member's header; nothing at the end. Throws connectionFailed
    // with the archive's path and libarchive's reason for a damaged archive.
    std::optional<Header> next();
    // Moves on to the member at position, which lies at or after the next
    // one; false when the archive ends first.
    bool seek(qint64 position);
    // The data of the member last returned, in pieces of at most
    // ByteStream::chunkBytes. Throws connectionFailed "Incorrect password"
    // when its passphrase is missing or wrong, operationCancelled when the
    // bound transfer token is cancelled.
    void read(const ByteStream::Sink& sink);
    // The position the next header will have.
    qint64 nextPosition() const { return m_nextPosition; }
    const QString& archivePath() const { return m_archivePath; }

private:
    [[noreturn]] void fail() const;

    QString m_archivePath;
    Names m_names;
    QByteArray m_passphrase;
    int m_fd = -1;
    ::archive* m_archive = nullptr;
    qint64 m_nextPosition = 0;
};
