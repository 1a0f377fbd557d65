/*
 * Keeps a log file whose lines are chained by their MACs. record() builds the members on the
 * calling thread, then posts a job that signs them, remembers the MAC and appends the line;
 * verify() posts its check to the same worker, so it runs behind the lines already queued. Signing
 * and checking both go through canonicalJSON() and hmac(), so a change to the escaping or the key
 * order can make existing lines fail. m_lastMAC links one line to the next and is used in the
 * worker's jobs alone.
 */
#include "Quillmast/model/admin/AdminAuditLog.h"

#include "Quillmast/model/admin/AdminLog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QStringDecoder>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

const QString separator = QStringLiteral(" | ");

// Loops because write() may take part of the bytes: with 100 to write and 60 taken, the next call
// starts at offset 60. An interrupted call is tried again; another error or a zero result gives
// up.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QByteArray freshKey()
{
    QByteArray key(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(key.size())) == 1)
        return key;
    return (QUuid::createUuid().toString(QUuid::WithoutBraces) + QUuid::createUuid().toString(QUuid::WithoutBraces))
        .toUtf8()
        .left(32);
}

// The members of a line when it is a JSON object of strings alone.
std::optional<QMap<QString, QString>> stringMembers(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QMap<QString, QString> members;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // record() writes strings alone, so a number, array or nested object among the values
        // rejects the whole line.
        if (!it.value().isString())
            return std::nullopt;
        members.insert(it.key(), it.value().toString());
    }
    return members;
}

std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Without the decoder's error check, bytes that are not valid UTF-8 would turn silently into
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

AdminAuditLog::AdminAuditLog(QString logPath, Keychain& keychain)
    : m_path(std::move(logPath))
    , m_keychain(keychain)
{
    // m_worker is declared last, so the members this job uses exist by now. As the first job it
    // sets m_lastMAC before a record() job can read it; a missing log gives an empty MAC, the
    // start of a new chain.
    m_worker.post([this] {
        QDir().mkpath(QFileInfo(m_path).path());
        m_lastMAC = lastLineMAC(m_path).value_or(QString());
    });
}

AdminAuditLog::~AdminAuditLog() = default;

AdminAuditLog& AdminAuditLog::shared()
{
    static AdminAuditLog* const log
        = new AdminAuditLog(AppPaths::logsDir() + QStringLiteral("/admin.log"), Keychain::shared());
    return *log;
}

void AdminAuditLog::record(const QString& op, const QStringList& args, const Outcome& outcome)
{
    QMap<QString, QString> members{
        {QStringLiteral("t"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("op"), op},
        {QStringLiteral("args"), args.join(separator)},
        {QStringLiteral("result"),
         outcome.isOk ? QStringLiteral("ok") : QStringLiteral("err: ") + outcome.description},
    };
    m_worker.post([this, members]() mutable {
        const QByteArray key = signingKey();
        // prev goes in before the signing, so that the MAC covers the link; mac goes in after it,
        // as a MAC cannot cover itself. The third line's prev is thus the second line's mac.
        members.insert(QStringLiteral("prev"), m_lastMAC);
        const QString mac = hmac(canonicalJSON(members), key);
        m_lastMAC = mac;
        members.insert(QStringLiteral("mac"), mac);
        append((canonicalJSON(members) + QLatin1Char('\n')).toUtf8());
    });
}

QCoro::Task<AdminAuditLog::Verification> AdminAuditLog::verify()
{
    // Shared, so the job keeps the promise alive even if this coroutine is gone before the check
    // ends.
    auto promise = std::make_shared<QPromise<Verification>>();
    QFuture<Verification> future = promise->future();
    promise->start();
    m_worker.post([this, promise] {
        promise->addResult(check());
        promise->finish();
    });
    co_return co_await future;
}

AdminAuditLog::Verification AdminAuditLog::check()
{
    const std::optional<QString> text = readUtf8(m_path);
    if (!text)
        return {true, 0};
    return verifyText(*text, signingKey());
}

// An intact chain returns its line count. With three lines whose second was edited, the first
// passes, the second's recomputed MAC differs and the result is {false, 2}. Had the second been
// deleted, the old third line would be number 2 and fail there, as its prev is not the first
// line's MAC.
AdminAuditLog::Verification AdminAuditLog::verifyText(const QString& text, const QByteArray& key)
{
    QString expectedPrev;
    int number = 0;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        ++number;
        std::optional<QMap<QString, QString>> members = stringMembers(line.toUtf8());
        if (!members || !members->contains(QStringLiteral("mac")))
            return {false, number};
        // take() removes mac, which leaves the members as they were when signed.
        const QString mac = members->take(QStringLiteral("mac"));
        if (hmac(canonicalJSON(*members), key) != mac)
            return {false, number};
        if (members->value(QStringLiteral("prev")) != expectedPrev)
            return {false, number};
        expectedPrev = mac;
    }
    return {true, number};
}

QByteArray AdminAuditLog::signingKey()
{
    std::optional<QByteArray> stored;
    try {
        stored = m_keychain.password(keyService, keyAccount);
    } catch (...) {
        qCWarning(lcAdmin) << "the audit log key could not be read:"
                           << UserFacingError::ofCurrent().description;
        // A locked or absent keyring: this line gets a key of its own, and
        // the stored one, which signed the earlier lines, stays untouched.
        return freshKey();
    }
    if (stored)
        return *stored;
    // Reached when the keychain answers but holds no key, as on first use.
    const QByteArray key = freshKey();
    try {
        m_keychain.setPassword(keyService, keyAccount, QStringLiteral("Quillmast audit log key"), key);
    } catch (...) {
        qCWarning(lcAdmin) << "the audit log key could not be stored:"
                           << UserFacingError::ofCurrent().description;
    }
    return key;
}

void AdminAuditLog::append(const QByteArray& line)
{
    const QByteArray path = PathCodec::encode(m_path);
    // There is no O_CREAT, so a missing log shows up as ENOENT and takes the path below. O_APPEND
    // puts the bytes at the end of the file, and O_NOFOLLOW makes open() fail when the log's name
    // is a symbolic link.
    const int existing = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (existing >= 0) {
        writeAll(existing, line);
        ::close(existing);
        return;
    }
    // Another failure, such as a denied permission, ends here; going on would rename a new file
    // over the existing log.
    if (errno != ENOENT)
        return;
    // A new log appears whole, under its own name only once written.
    QByteArray aside = path + ".XXXXXX";
    // mkostemp() fills in the X characters in place, so aside then holds the real name. It lies in
    // the log's own folder, which lets rename() put it in place in one step.
    const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    // Flushed before the rename, so that the log's name is not given to a file whose bytes have
    // not been written out.
    const bool written = writeAll(fd, line) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(aside.constData(), path.constData()) != 0)
        ::unlink(aside.constData());
}

std::optional<QString> AdminAuditLog::lastLineMAC(const QString& path)
{
    const std::optional<QString> text = readUtf8(path);
    if (!text)
        return std::nullopt;
    const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    const std::optional<QMap<QString, QString>> members = stringMembers(lines.last().toUtf8());
    if (!members || !members->contains(QStringLiteral("mac")))
        return std::nullopt;
    return members->value(QStringLiteral("mac"));
}

// Members op = copy and args = a give {"args":"a","op":"copy"}, whatever order they were inserted
// in.
QString AdminAuditLog::canonicalJSON(const QMap<QString, QString>& members)
{
    // QMap orders QString keys by UTF-16 units, which for the members' ASCII names is code-point order.
    QStringList pieces;
    for (auto it = members.begin(); it != members.end(); ++it)
        pieces.append(QLatin1Char('"') + escape(it.key()) + QStringLiteral("\":\"") + escape(it.value())
                      + QLatin1Char('"'));
    return QLatin1Char('{') + pieces.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString AdminAuditLog::escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': escaped += QStringLiteral("\\\""); break;
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

QString AdminAuditLog::hmac(const QString& message, const QByteArray& key)
{
    const QByteArray bytes = message.toUtf8();
    // Sized for the largest digest; SHA-256 sets length to 32, which makes 64 hexadecimal digits.
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
         size_t(bytes.size()), code, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(code), int(length)).toHex());
}
