/*
 * Splits a file into numbered parts beside it and joins such parts again. A split reads the source
 * once, feeding each chunk to the digest of its part and to that of the whole file, and writes the
 * manifest after the last part is closed. A combine takes its parts from the manifest if that
 * lists some, otherwise from the names on disk, and collects them in a temporary that is renamed
 * to the output after the checks. Failures and cancels travel as exceptions, whose handlers remove
 * what the run had created.
 */
#include "Quillmast/model/split/SplitCombineIO.h"

#include "Quillmast/model/opening/ContentDigest.h"
#include "Quillmast/model/split/SplitCombineError.h"
#include "Quillmast/model/split/SplitManifest.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformException.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest manifest read: far beyond any real set, small enough that a
// huge file put in its place cannot fill memory.
constexpr qint64 maxManifestSize = 16 * 1024 * 1024;

// Takes errno as it stands on entry, so nothing that may change it can run between the failed call
// and this one.
[[noreturn]] void throwErrno(const QString& path)
{
    throw PlatformException(PlatformError::fromErrno(errno, path));
}

// Closes the descriptor it holds when it goes.
class HeldDescriptor
{
public:
    explicit HeldDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~HeldDescriptor() { reset(); }
    // A copy would close the same descriptor a second time.
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Without an argument it closes and leaves the holder empty, so a repeated call does nothing.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now, reporting a failed close (a late write error) to the caller.
    void closeChecked(const QString& path)
    {
        // Given up before the close, so the destructor does not close the number again after a
        // throw; by then it could belong to another file.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throwErrno(path);
    }

private:
    int m_fd;
};

// Looks at the item itself, not at what a link points to: a dangling link counts as present and a
// link to a folder is not a folder. Every failure of lstat reads as absent.
std::optional<struct stat> linkStatus(const QString& path)
{
    struct stat status
    {
    };
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// A failed unlink is ignored, as this is clean-up that often runs while another exception is being
// handled.
void removeQuietly(const QString& path)
{
    ::unlink(PathCodec::encode(path).constData());
}

QString joined(const QString& dir, const QString& name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// Eight characters of a random UUID keep the temporaries of different runs apart; should two still
// meet, O_EXCL makes the second open fail.
QString randomTag()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

// An empty function means the work cannot be cancelled. A cancel is thrown, so it takes the same
// clean-up path as a failure.
void checkCancel(const SplitCombineIO::IsCancelled& isCancelled)
{
    if (isCancelled && isCancelled())
        throw TessalError::operationCancelled();
}

// May return fewer bytes than asked for, and 0 only at the end of the file. A read interrupted by
// a signal is tried again.
qint64 readSome(int fd, char* buffer, qint64 size, const QString& path)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throwErrno(path);
    }
}

// One write may take only part of the data: of 100 bytes with 60 written, the next round offers
// the remaining 40.
void writeAll(int fd, const char* data, qint64 size, const QString& path)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size_t(size));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(path);
        }
        data += wrote;
        size -= wrote;
    }
}

// A new, empty file at path in place of the file or link there, never
// opened through a link: a link named like a part must not lead the part's
// bytes into the file it points at.
int createReplacing(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    // Refused before the unlink. The status is that of the item itself, so a link to a folder is
    // replaced like any other link.
    if (const auto status = linkStatus(path); status && S_ISDIR(status->st_mode))
        throw SplitCombineError::cannotOpen(path);
    // ENOENT is the usual case of a name that is still free.
    if (::unlink(encoded.constData()) != 0 && errno != ENOENT)
        throw SplitCombineError::cannotOpen(path);
    // With O_EXCL the open fails if something took the name after the unlink.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw SplitCombineError::cannotOpen(path);
    return fd;
}

// Only a regular file is read: anything else could block or never end.
int openRegularForReading(const QString& path)
{
    try {
        // The caller owns the released descriptor and must close it; the callers here put it in a
        // HeldDescriptor at once.
        return RegularFileReader::open(path).release();
    } catch (const TessalError&) {
        return -1;
    }
}

// The manifest goes in by one rename of a complete temporary, so a reader
// finds the old one or the new one, and a link at its name is replaced,
// not written through.
void writeManifest(const QString& path, const QByteArray& text)
{
    const QFileInfo target(path);
    // Made in the target's own folder, because a rename cannot cross file systems.
    const QString temporary
        = joined(target.path(), QLatin1Char('.') + target.fileName() + QStringLiteral(".qm-") + randomTag());
    HeldDescriptor fd(::open(PathCodec::encode(temporary).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.isOpen())
        throwErrno(temporary);
    try {
        writeAll(fd.get(), text.constData(), text.size(), temporary);
        // Closed before the rename, so a late write error surfaces while the old manifest is still
        // in place.
        fd.closeChecked(temporary);
        if (const auto failure = LocalRename::replacing(temporary, path))
            throw PlatformException(*failure);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
}

// None stands for a manifest that is absent, unreadable or too large. The combine then falls back
// to the part names on disk and has no digests to compare.
std::optional<SplitManifest> readManifest(const QString& baseName, const QString& dir)
{
    const QString path = joined(dir, baseName + QStringLiteral(".sha256"));
    HeldDescriptor fd(openRegularForReading(path));
    if (!fd.isOpen())
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(buffer, got);
        // Tested after each append, so the bytes held pass the limit by at most one buffer.
        if (bytes.size() > maxManifestSize)
            return std::nullopt;
    }
    return SplitManifest::parse(bytes, baseName);
}

// Names from a manifest are joined to the folder, so "../a.001" or "x/a.001" must not pass. A zero
// character would cut the path short when it reaches the system call.
bool isOneFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

struct CombinePart
{
    // digest is empty for a part found by name alone, and its check is then skipped.
    QString path;
    std::optional<QString> digest;
};

// The manifest's order is the order of joining, and a listed part that is not there throws instead
// of giving a shorter file. Without a manifest a gap cannot be noticed: the list simply ends
// there.
QList<CombinePart> partsToJoin(const QString& baseName, const QString& dir,
                               const std::optional<SplitManifest>& manifest)
{
    QList<CombinePart> parts;
    if (manifest && !manifest->parts.isEmpty()) {
        for (const SplitManifest::Entry& entry : manifest->parts) {
            if (!isOneFileName(entry.name) || !linkStatus(joined(dir, entry.name)))
                throw SplitCombineError::missingPart(entry.name);
            parts.append({joined(dir, entry.name), entry.digest});
        }
        return parts;
    }
    for (const QString& path : SplitCombineIO::partPaths(baseName, dir))
        parts.append({path, std::nullopt});
    return parts;
}

}  // namespace

QString SplitCombineIO::partName(const QString& baseName, qint64 number)
{
    // Three digits are the minimum, not a limit: 7 gives "a.iso.007" and 1000 gives "a.iso.1000".
    return baseName + QLatin1Char('.') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QStringList SplitCombineIO::partPaths(const QString& baseName, const QString& dir)
{
    QStringList paths;
    // Ends at the first free number: with .001, .002 and .004 present, only the first two are
    // returned.
    for (qint64 number = 1;; ++number) {
        const QString path = joined(dir, partName(baseName, number));
        if (!linkStatus(path))
            return paths;
        paths.append(path);
    }
}

// partSizeBytes must be at least 1, the rule PartSizeChoice::check applies, because only a read
// can notice the end of the file. 25 bytes in parts of 10 give 10, 10 and 5 and return 3. With 20
// bytes a third part is created, found empty and dropped, so 2 is returned while lastNumber is 3.
qint64 SplitCombineIO::performSplitIO(const QString& sourcePath, qint64 partSizeBytes,
                                      const Progress& progress, const IsCancelled& isCancelled)
{
    HeldDescriptor source(openRegularForReading(sourcePath));
    if (!source.isOpen())
        throw SplitCombineError::cannotOpen(sourcePath);
    const QFileInfo info(sourcePath);
    const QString dir = info.path();
    const QString baseName = info.fileName();
    ContentDigest whole;
    SplitManifest manifest;
    QStringList created;
    // The highest part number this run wrote, kept or not.
    qint64 lastNumber = 0;
    // No larger than one part, so small parts do not cost a full chunk of memory.
    QByteArray buffer(int(std::min(chunkSize, std::max<qint64>(partSizeBytes, 1))), Qt::Uninitialized);
    qint64 done = 0;
    try {
        checkCancel(isCancelled);
        for (qint64 number = 1;; ++number) {
            const QString name = partName(baseName, number);
            const QString path = joined(dir, name);
            HeldDescriptor part(createReplacing(path));
            // Noted as soon as the file exists, so that the handler below removes it whatever
            // fails next.
            created.append(path);
            lastNumber = number;
            ContentDigest digest;
            qint64 inPart = 0;
            // Stays false when a part fills up exactly; the end is then found by the first read
            // for the next part.
            bool atEnd = false;
            while (inPart < partSizeBytes) {
                checkCancel(isCancelled);
                const qint64 want = std::min<qint64>(partSizeBytes - inPart, buffer.size());
                const qint64 got = readSome(source.get(), buffer.data(), want, sourcePath);
                if (got == 0) {
                    atEnd = true;
                    break;
                }
                writeAll(part.get(), buffer.constData(), got, path);
                // Shares the buffer without copying, so both digests must take the piece before
                // the next read overwrites it.
                const QByteArray piece = QByteArray::fromRawData(buffer.constData(), got);
                whole.add(piece);
                digest.add(piece);
                inPart += got;
                done += got;
                if (progress)
                    progress(done);
            }
            // Closed before the part is listed, so a late write error fails the split instead of
            // leaving a bad part in the manifest.
            part.closeChecked(path);
            if (inPart > 0)
                manifest.parts.append({name, QString::fromLatin1(digest.finish().toHex())});
            else {
                // The file ended on a part boundary: no empty part stays.
                removeQuietly(path);
                created.removeLast();
            }
            if (atEnd)
                break;
            checkCancel(isCancelled);
        }
        manifest.wholeDigest = QString::fromLatin1(whole.finish().toHex());
        // Still inside the try: if the manifest cannot be written, the finished parts are removed
        // as well.
        writeManifest(joined(dir, baseName + QStringLiteral(".sha256")), manifest.format(baseName));
    } catch (...) {
        for (const QString& path : created)
            removeQuietly(path);
        throw;
    }
    // Leftovers of an earlier, longer split, from above the last name this
    // run wrote (an empty last part was written and dropped again, and the
    // names above it still hold the old parts); a folder under a part's name
    // is not a part and ends the clean-up.
    for (qint64 number = lastNumber + 1;; ++number) {
        // If this run wrote up to .003 and an earlier one up to .006, numbers 4 to 6 are removed
        // and 7 ends the loop.
        const QString path = joined(dir, partName(baseName, number));
        const auto status = linkStatus(path);
        if (!status || S_ISDIR(status->st_mode))
            break;
        removeQuietly(path);
    }
    return created.size();
}

SplitCombineIO::CombineResult SplitCombineIO::performCombineIO(const QString& baseName, const QString& dir,
                                                               const QString& outputPath,
                                                               const Progress& progress,
                                                               const IsCancelled& isCancelled)
{
    const std::optional<SplitManifest> manifest = readManifest(baseName, dir);
    const QList<CombinePart> parts = partsToJoin(baseName, dir, manifest);
    if (parts.isEmpty())
        throw SplitCombineError::noParts(baseName);
    const QString temporary
        = joined(dir, QLatin1Char('.') + baseName + QStringLiteral(".qm-combine-") + randomTag());
    HeldDescriptor output(::open(PathCodec::encode(temporary).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!output.isOpen())
        throw SplitCombineError::cannotOpen(temporary);
    CombineResult result;
    try {
        ContentDigest whole;
        QByteArray buffer(int(chunkSize), Qt::Uninitialized);
        qint64 done = 0;
        for (const CombinePart& part : parts) {
            // Opened one at a time, so the number of parts is not bound by the limit on open
            // descriptors.
            HeldDescriptor input(openRegularForReading(part.path));
            if (!input.isOpen())
                throw SplitCombineError::cannotOpen(part.path);
            ContentDigest digest;
            // Asked before the first read too, so a cancel is noticed even at an empty part.
            checkCancel(isCancelled);
            for (;;) {
                const qint64 got = readSome(input.get(), buffer.data(), buffer.size(), part.path);
                if (got == 0)
                    break;
                writeAll(output.get(), buffer.constData(), got, temporary);
                const QByteArray piece = QByteArray::fromRawData(buffer.constData(), got);
                whole.add(piece);
                digest.add(piece);
                done += got;
                if (progress)
                    progress(done);
                checkCancel(isCancelled);
            }
            // The part's bytes are already in the temporary by now, and the handler below discards
            // them with it. toHex writes lower case, so the manifest's digests must be in lower
            // case to match.
            if (part.digest && QString::fromLatin1(digest.finish().toHex()) != *part.digest)
                throw SplitCombineError::checksumMismatch(QFileInfo(part.path).fileName());
        }
        // Only the digest of the whole file sets verified; matching parts alone do not.
        if (manifest && manifest->wholeDigest) {
            if (QString::fromLatin1(whole.finish().toHex()) != *manifest->wholeDigest)
                throw SplitCombineError::checksumMismatch(baseName);
            result.verified = true;
        }
        // Closed before the rename, so a late write error is reported before anything appears at
        // the output path.
        output.closeChecked(temporary);
        // Never over an item that is there: rename would replace it silently.
        if (const auto failure = LocalRename::withoutReplacing(temporary, outputPath))
            throw PlatformException(*failure);
    } catch (...) {
        // Does nothing if closeChecked has already given the descriptor up.
        output.reset();
        removeQuietly(temporary);
        throw;
    }
    result.parts = parts.size();
    return result;
}
