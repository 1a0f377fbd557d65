/*
 * Builds one journal line per request from its caller, arguments, polkit verdict and outcome; it
 * returns text and writes nothing itself. requestLine() serves a request that has a reply,
 * refusedLine() one that was not run because of the verdict, and invalidLine() one turned down
 * before polkit was asked. Paths, text arguments and failure messages go through escaped(), so
 * that a newline or quote in them cannot end the line or the quoted value.
 */
#include "helper/lib/HelperJournal.h"

#include "helper/lib/HelperProtocol.h"
#include "helper/lib/HelperRequestReader.h"

namespace {

// systemd reads the priority from the line's start: notice and warning.
const QString done = QStringLiteral("<5>");
const QString refused = QStringLiteral("<4>");

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are not one.
qsizetype sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const uchar lead = uchar(bytes.at(at));
    // 0x80 to 0xBF continue a sequence, and 0xC0 and 0xC1 could start only overlong forms, so none
    // of them leads one.
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    const QByteArray sequence = bytes.mid(at, length);
    const QString decoded = QString::fromUtf8(sequence);
    // Bad bytes decode to the replacement character. Encoding back must also give the same bytes,
    // which rules out what the decoder drops, such as a byte order mark.
    return !decoded.contains(QChar::ReplacementCharacter) && decoded.toUtf8() == sequence ? length : 0;
}

QString hexEscape(uchar byte)
{
    return QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString quoted(const QByteArray& bytes)
{
    return QLatin1Char('"') + HelperJournal::escaped(bytes) + QLatin1Char('"');
}

// The method's name from its selector: "chownWithPath:uid:..." gives chown.
QString methodName(const QString& selector)
{
    // With neither "With" nor a colon, indexOf gives -1 and left(-1) keeps the whole selector.
    const qsizetype with = selector.indexOf(QStringLiteral("With"));
    return selector.left(with > 0 ? with : selector.indexOf(QLatin1Char(':')));
}

QString argumentText(const QCborValue& value, HelperArgumentKind kind)
{
    switch (kind) {
    case HelperArgumentKind::path:
    case HelperArgumentKind::linkTarget: return quoted(value.toByteArray());
    case HelperArgumentKind::bytes: return QStringLiteral("%1 bytes").arg(value.toByteArray().size());
    case HelperArgumentKind::text: return quoted(value.toString().toUtf8());
    // In octal, as chmod takes it: 493 is shown as 755.
    case HelperArgumentKind::permissions: return QString::number(value.toInteger(), 8);
    case HelperArgumentKind::uid: return QString::number(value.toInteger());
    case HelperArgumentKind::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

QString caller(pid_t pid, uid_t uid)
{
    return QStringLiteral("pid %1 uid %2 ").arg(pid).arg(uid);
}

QString requestText(const HelperRequest& request)
{
    const HelperOperation& operation = HelperProtocol::operation(request.op);
    const QStringList names = HelperProtocol::argumentNames(operation.selector);
    QString text = methodName(operation.selector);
    // Names, kinds and values are matched by position, so the selector and the operation's kinds
    // must keep the same order.
    for (qsizetype i = 0; i < operation.arguments.size(); ++i)
        text += QLatin1Char(' ') + names.value(i) + QLatin1Char('=')
            + argumentText(request.arguments.at(i), operation.arguments.at(i));
    return text;
}

QString verdictText(std::optional<HelperVerdict> verdict)
{
    if (!verdict)
        return QStringLiteral("polkit not asked");
    switch (*verdict) {
    case HelperVerdict::allowed: return QStringLiteral("polkit allowed");
    case HelperVerdict::denied: return QStringLiteral("polkit denied");
    case HelperVerdict::dismissed: return QStringLiteral("polkit dismissed");
    case HelperVerdict::clientGone: return QStringLiteral("polkit ended: the client went");
    }
    return {};
}

bool succeeded(const QCborArray& reply)
{
    // A reply that begins with false or null is a failure; another first value, such as the
    // version string, counts as success.
    return !reply.isEmpty() && !reply.at(0).isFalse() && !reply.at(0).isNull();
}

}  // namespace

QString HelperJournal::escaped(const QByteArray& bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const uchar byte = uchar(bytes.at(at));
        // A byte that starts no valid sequence is escaped alone and reading resumes at the next,
        // so valid text after it survives: the bytes FF 41 give \xFFA.
        if (byte >= 0x80) {
            const qsizetype length = sequenceLength(bytes, at);
            text += length ? QString::fromUtf8(bytes.mid(at, length)) : hexEscape(byte);
            at += length ? length : 1;
            continue;
        }
        // The backslash is escaped too, so a typed \n shows as \\n and differs from a real
        // newline.
        if (byte == '\\' || byte == '"')
            text += QStringLiteral("\\") + QLatin1Char(char(byte));
        else if (byte == '\n')
            text += QStringLiteral("\\n");
        else if (byte == '\t')
            text += QStringLiteral("\\t");
        else if (byte < 0x20 || byte == 0x7F)
            text += hexEscape(byte);
        else
            text += QLatin1Char(char(byte));
        ++at;
    }
    return text;
}

QString HelperJournal::requestLine(pid_t pid, uid_t uid, const HelperRequest& request,
                                   std::optional<HelperVerdict> verdict, const QCborArray& reply)
{
    const bool ok = succeeded(reply);
    // A failed reply carries its text as the second value. A whole line looks like: <5>pid 812 uid
    // 1000 ...; polkit allowed; done
    const QString outcome = ok ? QStringLiteral("done") : escaped(reply.at(1).toString().toUtf8());
    return (ok ? done : refused) + caller(pid, uid) + requestText(request) + QStringLiteral("; ")
        + verdictText(verdict) + QStringLiteral("; ") + outcome;
}

QString HelperJournal::refusedLine(pid_t pid, uid_t uid, const HelperRequest& request, HelperVerdict verdict)
{
    return refused + caller(pid, uid) + requestText(request) + QStringLiteral("; ") + verdictText(verdict)
        + QStringLiteral("; not run");
}

QString HelperJournal::invalidLine(pid_t pid, uid_t uid, const QString& why)
{
    return refused + caller(pid, uid) + QStringLiteral("invalid request; polkit not asked; ")
        + escaped(why.toUtf8());
}
