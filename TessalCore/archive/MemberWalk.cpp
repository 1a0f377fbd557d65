/*
 * An archive is read front to back through libarchive, one header at a time. next() moves to a
 * member and describes it, read() then streams that member's data, and seek() skips ahead by
 * calling next(). Every call shares the one archive handle and its position, so nothing can be
 * read twice. libarchive errors are turned into TessalError by failure(), and the calls that deal
 * with names run under a locale chosen for the walk.
 */
#include "TessalCore/archive/MemberWalk.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <archive.h>
#include <archive_entry.h>

#include <QTimeZone>

#include <clocale>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libarchive converts names through the thread's locale on every call that
// reads or gives one, so each call runs inside this scope.
class LocaleScope
{
public:
    // uselocale() changes the calling thread only and returns the locale it replaces, which the
    // destructor puts back. Scopes may therefore nest, as when seek() is called under another one.
    explicit LocaleScope(MemberWalk::Names names)
        : m_previous(::uselocale(locale(names)))
    {
    }
    ~LocaleScope() { ::uselocale(m_previous); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    static locale_t locale(MemberWalk::Names names)
    {
        // Both locales are made once and kept for the life of the process. Where the system has no
        // C.UTF-8, newlocale() gives null and the plain C locale is used instead.
        static const locale_t stored = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        static const locale_t unicode = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        return names == MemberWalk::Names::unicode && unicode ? unicode : stored;
    }

    locale_t m_previous;
};

MemberWalk::Type typeOf(archive_entry* entry)
{
    // Asked first because a hard link can carry the file type of a regular file and would
    // otherwise pass for one with data of its own.
    if (archive_entry_hardlink(entry))
        return MemberWalk::Type::hardlink;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return MemberWalk::Type::file;
    case AE_IFDIR: return MemberWalk::Type::folder;
    case AE_IFLNK: return MemberWalk::Type::symlink;
    default: return MemberWalk::Type::other;
    }
}

// Copies the text, since the pointer belongs to the archive handle.
QString reasonOf(::archive* archive)
{
    const char* text = archive_error_string(archive);
    return text ? QString::fromUtf8(text) : QString();
}

// The shortened search word matches "Passphrase" and "passphrase" alike. With no reason given, the
// message for "/a/b.zip" is "/a/b.zip: Couldn't read the archive".
TessalError failure(const QString& archivePath, const QString& reason)
{
    // libarchive says "passphrase" both when none was given and when it was wrong.
    if (reason.contains(QStringLiteral("assphrase")))
        return TessalError::connectionFailed(QStringLiteral("Incorrect password"));
    return TessalError::connectionFailed(
        archivePath + QStringLiteral(": ")
        + (reason.isEmpty() ? QStringLiteral("Couldn't read the archive") : reason));
}

QByteArray bytesOf(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

}  // namespace

MemberWalk::MemberWalk(const QString& archivePath, std::optional<QString> passphrase, Names names)
    : m_archivePath(archivePath)
    , m_names(names)
    , m_passphrase(passphrase ? passphrase->toUtf8() : QByteArray())
{
    struct stat status;
    // The descriptor belongs to this local until the archive has opened, so a throw on the way
    // closes it.
    FileDescriptor file = RegularFileReader::open(archivePath, status);
    const LocaleScope locale(m_names);
    m_archive = archive_read_new();
    archive_read_support_filter_all(m_archive);
    archive_read_support_format_all(m_archive);
    if (passphrase)
        archive_read_add_passphrase(m_archive, m_passphrase.constData());
    if (archive_read_open_fd(m_archive, file.get(), 64 * 1024) != ARCHIVE_OK) {
        // The destructor will not run for a walk that never began.
        const QString reason = reasonOf(m_archive);
        // Freeing discards libarchive's error text, so the reason is taken first.
        archive_read_free(m_archive);
        throw failure(archivePath, reason);
    }
    // From here on the destructor closes the descriptor; libarchive does not close one it was
    // given by number.
    m_fd = file.release();
}

MemberWalk::~MemberWalk()
{
    const LocaleScope locale(m_names);
    // The archive goes first, as it may still use the descriptor while it is being freed.
    archive_read_free(m_archive);
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<MemberWalk::Header> MemberWalk::next()
{
    const LocaleScope locale(m_names);
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(m_archive, &entry);
    if (status == ARCHIVE_EOF)
        return std::nullopt;
    // Warnings (-20) and retries (-10) still give a usable header; only failed (-25) and fatal
    // (-30) end the walk.
    if (status < ARCHIVE_WARN)
        fail();
    // The entry belongs to libarchive and is reused by the next call, so everything needed is
    // copied out.
    Header header;
    header.position = m_nextPosition++;
    if (const char* name = archive_entry_pathname(entry))
        header.name = QByteArray(name);
    header.type = typeOf(entry);
    // A ZIP written as a stream may record a member's size only after its data. Size is then 0 but
    // means unknown, so sizeKnown must be checked before relying on it.
    header.sizeKnown = archive_entry_size_is_set(entry);
    header.size = header.sizeKnown ? archive_entry_size(entry) : 0;
    header.modificationDate
        = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry), QTimeZone::systemTimeZone());
    // Set-user-ID, set-group-ID and sticky bits are dropped: 04755 becomes 0755.
    header.permissions = quint16(archive_entry_perm(entry) & 0777);
    header.isEncrypted = archive_entry_is_data_encrypted(entry) == 1;
    header.linkTarget = header.type == Type::hardlink ? bytesOf(archive_entry_hardlink(entry))
                                                      : bytesOf(archive_entry_symlink(entry));
    return header;
}

// On true, the following next() gives the member at position. A walk already past it also returns
// true without moving, so compare nextPosition() first when going back is possible.
bool MemberWalk::seek(qint64 position)
{
    while (m_nextPosition < position) {
        if (!next())
            return false;
    }
    return true;
}

// Call it after next(), once per member. An empty member ends at the first block without calling
// the sink.
void MemberWalk::read(const ByteStream::Sink& sink)
{
    const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current();
    const LocaleScope locale(m_names);
    QByteArray piece(ByteStream::chunkBytes, Qt::Uninitialized);
    for (;;) {
        // Checked before every block, so a cancel takes effect within one chunk even in a large
        // member.
        if (token)
            token->checkpoint();
        const la_ssize_t count = archive_read_data(m_archive, piece.data(), size_t(piece.size()));
        if (count == 0)
            return;
        // Any negative count ends the read, warnings included, which is stricter than next().
        if (count < 0)
            fail();
        sink(piece.first(count));
    }
}

// Must run before another call on the archive, which could replace the error text.
void MemberWalk::fail() const
{
    throw failure(m_archivePath, reasonOf(m_archive));
}
