/*
 * Translates between pane paths, object names and percent-encoded addresses, and gives the
 * segments of large objects their names. A path becomes a name first, which is where "." and ".."
 * pieces are refused, and only then is it encoded into an address. Segment names are put together
 * from an object name, two numbers and a counter, and the reading functions test references and
 * listed names against that same pattern.
 */
#include "TessalCore/rackspace/RackspaceObjectNames.h"

#include "TessalCore/core/TessalError.h"

namespace {

bool hasDotPiece(const QString& name)
{
    const QStringList pieces = name.split(QLatin1Char('/'));
    return pieces.contains(QStringLiteral(".")) || pieces.contains(QStringLiteral(".."));
}

// Accepts ASCII digits only, where QChar::isDigit would also take those of other scripts. A
// negative length allows any length but zero.
bool isDigits(QStringView text, qsizetype length = -1)
{
    if (text.isEmpty() || (length >= 0 && text.size() != length))
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

}  // namespace

QString RackspaceObjectNames::objectName(const QString& path)
{
    const QString name = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    if (hasDotPiece(name))
        throw TessalError::invalidPath(path);
    return name;
}

QString RackspaceObjectNames::listingPrefix(const QString& folder)
{
    return folder == QStringLiteral("/") ? QString() : objectName(folder);
}

QUrl RackspaceObjectNames::address(const QUrl& base, const QStringList& names)
{
    QByteArray encoded = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (encoded.endsWith('/'))
        encoded.chop(1);
    for (const QString& name : names)
        encoded += '/' + headerPath(name);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString RackspaceObjectNames::lastComponent(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QByteArray RackspaceObjectNames::headerPath(const QString& text)
{
    // "/" is left out of the escaping and goes on separating segments. "%" is escaped, so "%41"
    // travels as "%2541" and decodes back to itself.
    return QUrl::toPercentEncoding(text, "/");
}

QString RackspaceObjectNames::segmentsContainer(const QString& container)
{
    return container + QStringLiteral("_segments");
}

QString RackspaceObjectNames::segmentPrefix(const QString& name, qint64 seconds, qint64 size)
{
    // This form of arg() fills all three places in one pass, so a "%2" inside the name is left
    // alone. Chained calls would replace it.
    return QStringLiteral("%1/%2/%3/").arg(name, QString::number(seconds), QString::number(size));
}

QString RackspaceObjectNames::segmentName(const QString& prefix, int number)
{
    // Number 7 gives "00000007". With a fixed width the order of the texts is the order of the
    // numbers, and isSegmentOf relies on exactly eight digits.
    return prefix + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

std::optional<QString> RackspaceObjectNames::trustedSegmentPrefix(const QString& reference,
                                                                  const QString& container)
{
    const QString segments = segmentsContainer(container) + QLatin1Char('/');
    if (!reference.startsWith(segments))
        return std::nullopt;
    const QString prefix = reference.mid(segments.size());
    // <name>/<seconds>/<size>/ with a name of its own.
    const QStringList pieces = prefix.split(QLatin1Char('/'));
    if (pieces.size() < 4 || !pieces.last().isEmpty() || !isDigits(pieces.at(pieces.size() - 2))
        || !isDigits(pieces.at(pieces.size() - 3)) || hasDotPiece(prefix.chopped(1)))
        return std::nullopt;
    // "a/b/1700000000/1024/" has 20 characters; less 4, 10 and the three slashes, 3 remain for
    // "a/b". For "/5/7/" nothing remains, and the reference is refused.
    const qsizetype nameLength
        = prefix.size() - pieces.at(pieces.size() - 2).size() - pieces.at(pieces.size() - 3).size() - 3;
    if (nameLength <= 0)
        return std::nullopt;
    return prefix;
}

bool RackspaceObjectNames::isSegmentOf(const QString& name, const QString& prefix)
{
    return name.startsWith(prefix) && isDigits(QStringView(name).mid(prefix.size()), 8);
}
