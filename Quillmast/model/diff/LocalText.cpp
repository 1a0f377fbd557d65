/*
 * Turns a file's bytes into text or a sentence saying why not. read() leaves the judging of the
 * content to fromBytes(), so both entrances refuse the same bytes.
 */
#include "Quillmast/model/diff/LocalText.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/diff/LocalBytes.h"

#include <QByteArray>

namespace {

LocalText tooLarge(const QString& path)
{
    return {{}, LocalText::tooLargeProblem(path)};
}

}  // namespace

QString LocalText::tooLargeProblem(const QString& path)
{
    return DisplayName::shown(path) + QStringLiteral(" is too large to compare here.");
}

LocalText LocalText::read(const QString& path)
{
    const LocalBytes read = LocalBytes::read(path, maxBytes);
    // Tested first because an oversized read leaves problem empty and would otherwise pass as an
    // empty file.
    if (read.tooLarge)
        return tooLarge(path);
    if (!read.problem.isEmpty())
        return {{}, read.problem, read.unopened};
    return fromBytes(read.bytes, path);
}

LocalText LocalText::fromBytes(const QByteArray& bytes, const QString& path)
{
    if (bytes.size() > maxBytes)
        return tooLarge(path);
    if (bytes.contains('\0'))
        return {{}, DisplayName::shown(path) + QStringLiteral(" is not a text file.")};
    // Invalid UTF-8 becomes replacement characters instead of an error, so the text may not encode
    // back to the same bytes.
    return {QString::fromUtf8(bytes), {}};
}
