#pragma once

#include <QString>

class QByteArray;

// A local file read as text to be shown beside another. Larger files than
// the cap are not read, so a huge file never loads whole; a file holding
// NUL bytes is not text.
struct LocalText
{
    // Larger files are not read: a diff window would take too long to fill.
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    // Blocks: call it off the GUI thread.
    static LocalText read(const QString& path);
    // The same rules for bytes read elsewhere (the committed version of
    // path, say): more than maxBytes is too large, a NUL byte is not text.
    static LocalText fromBytes(const QByteArray& bytes, const QString& path);

    // "<name> is too large to compare here."
    static QString tooLargeProblem(const QString& path);

    QString text;
    // Why the file is not shown; empty when it is.
    QString problem;
    // The file could not be opened at all (problem says why).
    bool unopened = false;
};
