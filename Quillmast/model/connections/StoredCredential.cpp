/*
 * Converts a saved connection record to and from its text forms: JSON, the one-line label, the
 * public web address and the NFS option text. toJson() and fromJson() mirror each other through
 * encodeDate(), decodeDate() and the type name table, so a key added to one has to be added to the
 * other. Reading is all or nothing: the required keys are decoded and checked first, then the
 * optional ones go through one OptionalReader whose failure flag is tested once at the end. The
 * password takes no part in writing or reading.
 */
#include "Quillmast/model/connections/StoredCredential.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <ostream>

namespace {

using CredentialType = StoredCredential::CredentialType;

struct TypeName
{
    CredentialType type;
    const char* raw;
};

// toRaw() and fromRaw() both scan this table, so one row serves both directions. A CredentialType
// without a row would run toRaw() into Q_UNREACHABLE(). The texts are what toJson() stores: change
// one and fromJson() refuses the records already written with the old text.
constexpr TypeName kTypeNames[] = {
    {CredentialType::sftp, "sftp"},
    {CredentialType::s3, "s3"},
    {CredentialType::ftp, "ftp"},
    {CredentialType::webdav, "webdav"},
    {CredentialType::smb, "smb"},
    {CredentialType::afp, "afp"},
    {CredentialType::nfs, "nfs"},
    {CredentialType::googleDrive, "googleDrive"},
    {CredentialType::oneDrive, "oneDrive"},
    {CredentialType::dropbox, "dropbox"},
    {CredentialType::rackspace, "rackspace"},
};

// The zero point for both encodeDate() and decodeDate(); moving it would shift the dates of every
// record already stored as seconds.
const QDateTime& referenceDate()
{
    static const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return kReference;
}

// An internet date-time without fractional seconds, in UTC or with an offset.
const QRegularExpression& internetDateTime()
{
    // Checks the shape only: month 13 passes here and is refused later by isValid(). The test is
    // still needed because Qt::ISODate also takes looser forms, such as a time without a zone.
    static const QRegularExpression kPattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    return kPattern;
}

// The ISO form drops the milliseconds, so a date written that way reads back cut to its whole
// second. The seconds form keeps them as a fraction: 1500 ms after the reference date becomes 1.5.
QJsonValue encodeDate(const QDateTime& date, StoredCredential::DateForm form)
{
    if (form == StoredCredential::DateForm::iso8601)
        return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

// The form must be the one the record was written with: a number is refused where ISO text is
// expected, and text where seconds are.
std::optional<QDateTime> decodeDate(const QJsonValue& value, StoredCredential::DateForm form)
{
    if (form == StoredCredential::DateForm::referenceSeconds) {
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return std::nullopt;
        // Rounds instead of truncating, as a fraction such as 0.29 has no exact double and its
        // product with 1000 may land just below the whole millisecond.
        return referenceDate().addMSecs(qint64(std::llround(value.toDouble() * 1000.0)));
    }
    if (!value.isString() || !internetDateTime().match(value.toString()).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // An offset is folded into UTC, so 10:00:00+02:00 becomes 08:00:00, the same zone the
    // constructor uses.
    return date.toUTC();
}

std::optional<qint64> decodeInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 as a double: anything at or above it does not fit.
    if (number != std::trunc(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

// A key that may be absent: absent or null reads as absent, any other type
// than the expected one fails the record.
class OptionalReader
{
public:
    // Keeps a reference, so the object has to outlive the reader.
    explicit OptionalReader(const QJsonObject& object)
        : m_object(object)
    {
    }

    // The flag is never cleared. One wrong type among many reads is still seen here, which lets
    // fromJson() read all keys first and ask once.
    bool failed() const { return m_failed; }

    std::optional<QString> text(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            m_failed = true;
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<qint64> integer(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        std::optional<qint64> number = decodeInteger(value);
        // Reached only when a value is present, so an empty number means a wrong type, a fraction
        // or a value out of range. The or keeps an earlier failure.
        m_failed = m_failed || !number;
        return number;
    }

private:
    const QJsonObject& m_object;
    bool m_failed = false;
};

// Present but empty text is written as "" and reads back as present, so the difference between
// absent and empty survives a round trip.
void putText(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

QString textOrEmpty(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// Characters a path piece keeps as they are, besides letters, digits and "-._~".
const QByteArray kPathPieceSafe = QByteArrayLiteral("!$&'()*+,:=@");

}  // namespace

// Expects a value of the enum; a number cast to the type from elsewhere has no row and reaches
// Q_UNREACHABLE(), which is undefined behaviour in a release build.
QString StoredCredential::toRaw(CredentialType type)
{
    for (const TypeName& name : kTypeNames) {
        if (name.type == type)
            return QString::fromLatin1(name.raw);
    }
    Q_UNREACHABLE();
}

// The comparison is exact and case-sensitive: "googleDrive" is known, "googledrive" is not.
std::optional<StoredCredential::CredentialType> StoredCredential::fromRaw(const QString& raw)
{
    for (const TypeName& name : kTypeNames) {
        if (raw == QLatin1String(name.raw))
            return name.type;
    }
    return std::nullopt;
}

// Both dates take the same instant because lastUsedAt copies createdAt instead of asking the clock
// again. That relies on createdAt being declared before lastUsedAt in the struct, as members are
// initialised in declaration order.
StoredCredential::StoredCredential(CredentialType type, QString name, QString host, qint64 port,
                                   QString username)
    : id(QUuid::createUuid())
    , type(type)
    , name(std::move(name))
    , host(std::move(host))
    , port(port)
    , username(std::move(username))
    , createdAt(QDateTime::currentDateTimeUtc())
    , lastUsedAt(createdAt)
{
}

// QUuid writes lower-case digits, hence the toUpper(); fromJson() accepts either case.
QString StoredCredential::idText() const
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString StoredCredential::displayString() const
{
    const QString at = username + QLatin1Char('@') + host;
    switch (type) {
    case CredentialType::sftp: {
        QString text = at + QLatin1Char(':') + QString::number(port);
        if (jumpHost && !jumpHost->isEmpty())
            text += QStringLiteral(" via ") + *jumpHost;
        return text;
    }
    case CredentialType::s3: return QStringLiteral("s3://") + bucket.value_or(host);
    case CredentialType::ftp: return QStringLiteral("ftp://") + at + QLatin1Char(':') + QString::number(port);
    case CredentialType::webdav: return QStringLiteral("webdav://") + at;
    case CredentialType::smb: return QStringLiteral("smb://") + at + QLatin1Char('/') + textOrEmpty(bucket);
    case CredentialType::afp: return QStringLiteral("afp://") + at + QLatin1Char('/') + textOrEmpty(bucket);
    case CredentialType::nfs: return QStringLiteral("nfs://") + host + textOrEmpty(bucket);
    case CredentialType::googleDrive: return QStringLiteral("Google Drive: ") + username;
    case CredentialType::oneDrive: return QStringLiteral("OneDrive: ") + username;
    case CredentialType::dropbox: return QStringLiteral("Dropbox: ") + username;
    case CredentialType::rackspace: return QStringLiteral("Rackspace: ") + bucket.value_or(username);
    }
    Q_UNREACHABLE();
}

std::optional<QUrl> StoredCredential::webURL(const QString& remotePath, bool isDirectory) const
{
    const QString base = textOrEmpty(baseURL).trimmed();
    if (base.isEmpty())
        return std::nullopt;
    // A blank root counts as none, and the static overload then takes "/" as the published folder.
    std::optional<QString> root;
    if (baseURLRoot && !baseURLRoot->trimmed().isEmpty())
        root = baseURLRoot->trimmed();
    return webURL(base, root, remotePath, isDirectory);
}

// Cuts the published folder off the remote path and appends the rest, percent-encoded, to the
// base. With root "/var/www/" and path "/var/www/my docs/a.txt" the rest is "/my docs/a.txt",
// appended as "my%20docs/a.txt".
std::optional<QUrl> StoredCredential::webURL(const QString& base, const std::optional<QString>& root,
                                             const QString& remotePath, bool isDirectory)
{
    const QChar slash = QLatin1Char('/');
    const QString path = remotePath.startsWith(slash) ? remotePath : slash + remotePath;
    QString top = root.value_or(QStringLiteral("/"));
    if (!top.startsWith(slash))
        top.prepend(slash);
    // Trailing slashes go so that the prefix test can add exactly one; the size test keeps a lone
    // "/".
    while (top.size() > 1 && top.endsWith(slash))
        top.chop(1);

    // The prefix is compared with its slash, so "/var/www2/a" does not count as lying below
    // "/var/www". The root itself leaves nothing below it and maps to the base.
    QString below;
    if (top == QStringLiteral("/"))
        below = path;
    else if (path == top)
        below = QString();
    else if (path.startsWith(top + slash))
        below = path.mid(top.size());
    else
        return std::nullopt;

    // Pieces are encoded one by one so that the slashes between them stay separators, while "?",
    // "#" and "%" in a file name are escaped and cannot start a query, a fragment or an escape.
    // Empty pieces are skipped, which folds "a//b" into "a/b".
    QStringList pieces;
    for (const QString& piece : below.split(slash, Qt::SkipEmptyParts))
        pieces.append(QString::fromLatin1(QUrl::toPercentEncoding(piece, kPathPieceSafe)));
    QString joined = pieces.join(slash);
    // For the published folder itself joined is empty and the base already ends with a slash, so
    // adding another would double it.
    if (isDirectory && !joined.isEmpty())
        joined += slash;

    QString text = base;
    if (!text.endsWith(slash))
        text += slash;
    const QUrl url(text + joined, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Options left unset add no word. Read-write, soft, "tcp", a timeout of 30 and the extra text "
// nolock, ,rsize=8192" give "rw,soft,proto=tcp,timeo=30,nolock,rsize=8192": the extra words come
// last, trimmed, and blank ones are dropped.
QString StoredCredential::nfsMountOptions(bool readOnly, bool softMount, bool interruptible,
                                          const QString& transportProtocol, std::optional<qint64> timeout,
                                          std::optional<qint64> deadTimeout,
                                          const std::optional<QString>& additionalOptions)
{
    QStringList options{readOnly ? QStringLiteral("ro") : QStringLiteral("rw")};
    if (softMount)
        options.append(QStringLiteral("soft"));
    if (interruptible)
        options.append(QStringLiteral("intr"));
    options.append(QStringLiteral("proto=") + transportProtocol);
    if (timeout)
        options.append(QStringLiteral("timeo=") + QString::number(*timeout));
    if (deadTimeout)
        options.append(QStringLiteral("deadtimeout=") + QString::number(*deadTimeout));
    for (const QString& option : textOrEmpty(additionalOptions).split(QLatin1Char(','))) {
        if (!option.trimmed().isEmpty())
            options.append(option.trimmed());
    }
    return options.join(QLatin1Char(','));
}

// The caller chooses the date form and has to pass the same one to fromJson(). Integers are stored
// as doubles, the number type decodeInteger() reads.
QJsonObject StoredCredential::toJson(DateForm dates) const
{
    QJsonObject object{
        {QStringLiteral("id"), idText()},
        {QStringLiteral("type"), toRaw(type)},
        {QStringLiteral("name"), name},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), double(port)},
        {QStringLiteral("username"), username},
        {QStringLiteral("createdAt"), encodeDate(createdAt, dates)},
        {QStringLiteral("lastUsedAt"), encodeDate(lastUsedAt, dates)},
    };
    putText(object, QStringLiteral("nickname"), nickname);
    putText(object, QStringLiteral("privateKeyPath"), privateKeyPath);
    putText(object, QStringLiteral("jumpHost"), jumpHost);
    if (jumpPort)
        object.insert(QStringLiteral("jumpPort"), double(*jumpPort));
    putText(object, QStringLiteral("jumpUsername"), jumpUsername);
    putText(object, QStringLiteral("jumpKeyPath"), jumpKeyPath);
    putText(object, QStringLiteral("initialPath"), initialPath);
    putText(object, QStringLiteral("group"), group);
    putText(object, QStringLiteral("colorLabel"), colorLabel);
    putText(object, QStringLiteral("note"), note);
    putText(object, QStringLiteral("localPath"), localPath);
    putText(object, QStringLiteral("baseURL"), baseURL);
    putText(object, QStringLiteral("baseURLRoot"), baseURLRoot);
    putText(object, QStringLiteral("region"), region);
    putText(object, QStringLiteral("bucket"), bucket);
    putText(object, QStringLiteral("endpoint"), endpoint);
    return object;
}

std::optional<StoredCredential> StoredCredential::fromJson(const QJsonObject& object, DateForm dates)
{
    // Gives nothing both for a missing key and for a value that is not text; for a required key
    // either one refuses the record.
    const auto string = [&object](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    const std::optional<QString> idText = string("id");
    const std::optional<QString> typeText = string("type");
    const std::optional<QString> name = string("name");
    const std::optional<QString> host = string("host");
    const std::optional<qint64> port = decodeInteger(object.value(QStringLiteral("port")));
    const std::optional<QString> username = string("username");
    const std::optional<QDateTime> createdAt = decodeDate(object.value(QStringLiteral("createdAt")), dates);
    const std::optional<QDateTime> lastUsedAt = decodeDate(object.value(QStringLiteral("lastUsedAt")), dates);
    const std::optional<CredentialType> type = typeText ? fromRaw(*typeText) : std::nullopt;
    // The length test lets in only the plain 36-character form, as QUuid::fromString() also reads
    // the form in braces.
    const QUuid id = idText && idText->size() == 36 ? QUuid::fromString(*idText) : QUuid();
    // fromString() answers a null id for malformed text and for the all-zero id alike, so the text
    // itself tells the valid zero id from an error.
    const bool nilId = idText == QStringLiteral("00000000-0000-0000-0000-000000000000");
    if (!type || (id.isNull() && !nilId) || !name || !host || !port || !username || !createdAt || !lastUsedAt)
        return std::nullopt;

    // The constructor makes a fresh id and current dates; the three assignments below have to
    // follow it to restore the stored ones.
    StoredCredential credential(*type, *name, *host, *port, *username);
    credential.id = id;
    credential.createdAt = *createdAt;
    credential.lastUsedAt = *lastUsedAt;
    OptionalReader optional(object);
    credential.nickname = optional.text(QStringLiteral("nickname"));
    credential.privateKeyPath = optional.text(QStringLiteral("privateKeyPath"));
    credential.jumpHost = optional.text(QStringLiteral("jumpHost"));
    credential.jumpPort = optional.integer(QStringLiteral("jumpPort"));
    credential.jumpUsername = optional.text(QStringLiteral("jumpUsername"));
    credential.jumpKeyPath = optional.text(QStringLiteral("jumpKeyPath"));
    credential.initialPath = optional.text(QStringLiteral("initialPath"));
    credential.group = optional.text(QStringLiteral("group"));
    credential.colorLabel = optional.text(QStringLiteral("colorLabel"));
    credential.note = optional.text(QStringLiteral("note"));
    credential.localPath = optional.text(QStringLiteral("localPath"));
    credential.baseURL = optional.text(QStringLiteral("baseURL"));
    credential.baseURLRoot = optional.text(QStringLiteral("baseURLRoot"));
    credential.region = optional.text(QStringLiteral("region"));
    credential.bucket = optional.text(QStringLiteral("bucket"));
    credential.endpoint = optional.text(QStringLiteral("endpoint"));
    if (optional.failed())
        return std::nullopt;
    return credential;
}

// GoogleTest calls a function of this signature to print a value in a failure message. The
// password shows only as "<set>", never its text. Dates print in whole seconds, so two records
// that differ by milliseconds look alike here although operator== tells them apart.
void PrintTo(const StoredCredential& credential, std::ostream* os)
{
    QJsonObject object = credential.toJson(StoredCredential::DateForm::iso8601);
    if (credential.password)
        object.insert(QStringLiteral("password"), QStringLiteral("<set>"));
    *os << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
