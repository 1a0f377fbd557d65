/*
 * Builds one shell line that sizes several folders in a single run, and folds its output into one
 * sum per folder. command() prints a probe marker, then a file listing and a numbered end marker
 * for each folder. consume() adds listed files to the current sum and stores it under the number
 * when the end marker arrives. result() maps numbers back to paths by position, so it needs the
 * paths in the order command() got them.
 */
#include "TessalCore/sftp/TreeSizeParser.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/SSHQuoting.h"

#include <QtNumeric>

#include <limits>

// If the probe find fails, the shell exits with 9 before it echoes the probe marker, and result()
// then returns nothing.
std::optional<QString> TreeSizeParser::command(const QStringList& directories)
{
    // The C locale gives find's "-ls" columns a fixed shape.
    QStringList parts{QStringLiteral("export LC_ALL=C"),
                      QStringLiteral("find . -maxdepth 0 -ls >/dev/null 2>&1 || exit 9"),
                      QStringLiteral("echo ") + kProbeMarker};
    try {
        for (qsizetype i = 0; i < directories.size(); ++i) {
            parts << QStringLiteral("find ") + SSHQuoting::findStart(directories[i].trimmed())
                    + QStringLiteral(" -type f -ls 2>/dev/null")
                  << QStringLiteral("echo ") + kEndMarker + QString::number(i);
        }
    } catch (const TessalError&) {
        return std::nullopt;
    }
    // Joined with "; " rather than "&&", so a find that fails still lets its end marker and the
    // later folders run.
    return parts.join(QStringLiteral("; "));
}

void TreeSizeParser::consume(const QString& line, const BatchTreeSizing::ProgressCallback& onProgress)
{
    BatchTreeSizing::TreeSize total;
    {
        const std::lock_guard lock(m_mutex);
        if (line == kProbeMarker) {
            m_probeOK = true;
            return;
        }
        if (line.startsWith(kEndMarker)) {
            bool ok = false;
            const int index = line.mid(kEndMarker.size()).toInt(&ok);
            if (ok)
                m_finished.insert(index, m_current);
            // Cleared even when the number did not parse, so these files cannot leak into the next
            // folder's sum.
            m_current = {};
            return;
        }
        // inode, blocks, mode, links, owner, group, size, month, day, time or
        // year, path: a path with blanks only adds pieces at the end.
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Ten columns and at least one piece of path make eleven.
        if (pieces.size() < 11)
            return;
        bool inodeOK = false;
        pieces[0].toULongLong(&inodeOK);
        bool sizeOK = false;
        const qint64 size = pieces[6].toLongLong(&sizeOK);
        if (!inodeOK || !sizeOK || size < 0 || !pieces[2].startsWith(QLatin1Char('-')))
            return;
        // A server's sizes are not trusted to add up within 64 bits.
        if (qAddOverflow(m_current.bytes, size, &m_current.bytes))
            m_current.bytes = std::numeric_limits<qint64>::max();
        // On overflow qAddOverflow leaves a wrapped value behind, so the sum is pinned to the
        // maximum instead.
        if (qAddOverflow(m_total.bytes, size, &m_total.bytes))
            m_total.bytes = std::numeric_limits<qint64>::max();
        m_current.files += 1;
        m_total.files += 1;
        total = m_total;
    }
    // Works on the copy taken under the lock: calls come at 64, 128, 192 files, counted over all
    // folders together.
    if (onProgress && total.files > 0 && total.files % 64 == 0)
        onProgress(total.files, total.bytes);
}

std::optional<QHash<QString, BatchTreeSizing::TreeSize>>
TreeSizeParser::result(const QStringList& paths) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_probeOK)
        return std::nullopt;
    QHash<QString, BatchTreeSizing::TreeSize> sizes;
    for (int i = 0; i < paths.size(); ++i) {
        const auto found = m_finished.constFind(i);
        if (found == m_finished.constEnd())
            return std::nullopt;
        sizes.insert(paths[i], *found);
    }
    return sizes;
}
