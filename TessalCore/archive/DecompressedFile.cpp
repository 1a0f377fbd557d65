/*
 * Decompressed bytes gather under a temporary sibling name and are published by one rename. The
 * constructor opens the sibling, append() may then run many times, and place() ends the work. The
 * first write error is remembered and surfaces only in place().
 */
#include "TessalCore/archive/DecompressedFile.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalSiblings.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

DecompressedFile::DecompressedFile(const QString& folder, const QString& name)
    : m_folder(folder)
    , m_name(name)
    , m_sibling(LocalSiblings::siblingPath(LocalPath::child(folder, name), QStringLiteral("partial")))
    , m_file(::open(PathCodec::encode(m_sibling).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666))
{
    // After a throw here the destructor does not run, so a file already at the sibling's name,
    // which O_EXCL refused to open, is not unlinked.
    if (!m_file.isValid())
        throw ArchiveError::extractionFailed(QStringLiteral("Failed to create output file"));
}

DecompressedFile::~DecompressedFile()
{
    if (!m_placed)
        ::unlink(PathCodec::encode(m_sibling).constData());
}

void DecompressedFile::append(const QByteArray& piece)
{
    if (m_writeError == 0)
        m_writeError = writeAll(m_file.get(), piece);
}

QString DecompressedFile::place()
{
    const QString wanted = LocalPath::child(m_folder, m_name);
    // No bytes are left to add; the call is made for its flush of what append() wrote.
    if (m_writeError == 0)
        m_writeError = writeAllDurably(m_file.get(), QByteArray());
    if (m_writeError != 0)
        throw LocalErrorMapper::writeError(m_writeError, wanted);
    m_file.reset();
    for (int number = 1;; ++number) {
        const QString candidate
            = number == 1 ? wanted : LocalPath::child(m_folder, numberedName(m_name, number));
        const std::optional<PlatformError> failure = LocalRename::withoutReplacing(m_sibling, candidate);
        if (!failure) {
            m_placed = true;
            return candidate;
        }
        // Only a taken name moves on to the next number; another error could repeat for every
        // candidate and keep the loop running.
        if (failure->code != EEXIST)
            throw LocalErrorMapper::writeError(int(failure->code), wanted);
    }
}

QString DecompressedFile::numberedName(const QString& name, int number)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    // A dot at the start or end begins no extension: ".profile" gives ".profile 2", while
    // "a.tar.gz" splits at its last dot into "a.tar 2.gz".
    if (dot <= 0 || dot == name.size() - 1)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}
