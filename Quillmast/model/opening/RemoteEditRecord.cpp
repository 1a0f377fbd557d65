/*
 * Turns a RemoteEditRecord into JSON and back. toJson and fromJson mirror each other key by key,
 * with Base64 for paths and the copy's name, hex for the digest and UTC for the date. fromJson
 * refuses a record whose version, paths, name or connection can't be used, and falls back to
 * defaults for the remaining fields.
 */
#include "Quillmast/model/opening/RemoteEditRecord.h"

#include "TessalCore/core/PathCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// fromJson accepts this number alone; a missing version reads as 0 and is refused too.
constexpr int kVersion = 1;

// Names and paths as their bytes: JSON text cannot carry every name.
QString bytesText(const QString& path)
{
    // Base64 is plain ASCII, so Latin-1 carries it without loss: the byte 0x61 becomes YQ==.
    return QString::fromLatin1(PathCodec::encode(path).toBase64());
}

std::optional<QString> textBytes(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // Decoding stops at a bad character instead of skipping it, which could yield a different
    // path. Empty text decodes to an empty path, not to none, so callers check for that
    // themselves.
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return PathCodec::decode(QByteArrayView(*decoded));
}

// The copy's name leads nowhere but into the copy's own folder.
bool namesAFileInItsFolder(const QString& name)
{
    // resume appends this name to the folder, so "..", or "a/b", would reach outside or below it;
    // "..x" is an ordinary name and passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

QJsonObject connectionJson(const RemoteEditRecord::Connection& connection)
{
    return {{QStringLiteral("id"), connection.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("kind"), connection.kind},
            {QStringLiteral("name"), connection.name},
            {QStringLiteral("host"), connection.host},
            {QStringLiteral("port"), connection.port},
            {QStringLiteral("user"), connection.user},
            {QStringLiteral("path"), bytesText(connection.path)}};
}

std::optional<RemoteEditRecord::Connection> connectionOf(const QJsonObject& json)
{
    RemoteEditRecord::Connection connection;
    connection.id = QUuid::fromString(json.value(QStringLiteral("id")).toString());
    connection.kind = json.value(QStringLiteral("kind")).toString();
    connection.name = json.value(QStringLiteral("name")).toString();
    connection.host = json.value(QStringLiteral("host")).toString();
    // A missing port reads as -1 and is refused below, while 0 is accepted.
    connection.port = json.value(QStringLiteral("port")).toInteger(-1);
    connection.user = json.value(QStringLiteral("user")).toString();
    const std::optional<QString> path = textBytes(json.value(QStringLiteral("path")));
    // Name, host and user may be empty.
    if (connection.id.isNull() || connection.kind.isEmpty() || connection.port < 0 || !path)
        return std::nullopt;
    connection.path = *path;
    return connection;
}

}  // namespace

QUuid RemoteEditRecord::currentRun()
{
    // Made at the first call and the same from then on in this process.
    static const QUuid run = QUuid::createUuid();
    return run;
}

QString RemoteEditRecord::pathFor(const QString& folder)
{
    // "/a/b" gives "/a/b.json", a sibling that removing the folder leaves in place. A trailing
    // slash would put the record inside the folder, so callers pass none.
    return folder + QStringLiteral(".json");
}

QByteArray RemoteEditRecord::toJson() const
{
    // The date is written in UTC, so it names the same moment whatever the time zone of the
    // reading run. An invalid date, as for a missing file, becomes empty text and reads back as
    // invalid.
    QJsonObject json{{QStringLiteral("version"), kVersion},
                     {QStringLiteral("remotePath"), bytesText(remotePath)},
                     {QStringLiteral("name"), bytesText(name)},
                     {QStringLiteral("digest"), QString::fromLatin1(digest.toHex())},
                     {QStringLiteral("serverExists"), serverExists},
                     {QStringLiteral("serverSize"), serverSize},
                     {QStringLiteral("serverModified"), serverModified.toUTC().toString(Qt::ISODateWithMs)},
                     {QStringLiteral("run"), run.toString(QUuid::WithoutBraces)}};
    if (connection)
        json.insert(QStringLiteral("connection"), connectionJson(*connection));
    return QJsonDocument(json).toJson();
}

std::optional<RemoteEditRecord> RemoteEditRecord::fromJson(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    if (json.value(QStringLiteral("version")).toInt() != kVersion)
        return std::nullopt;
    RemoteEditRecord record;
    const std::optional<QString> remotePath = textBytes(json.value(QStringLiteral("remotePath")));
    const std::optional<QString> name = textBytes(json.value(QStringLiteral("name")));
    if (!remotePath || !name || remotePath->isEmpty() || !namesAFileInItsFolder(*name))
        return std::nullopt;
    record.remotePath = *remotePath;
    record.name = *name;
    // A connection that is there but damaged spoils the whole record; otherwise it would pass for
    // a file that came from no saved connection.
    if (json.contains(QStringLiteral("connection"))) {
        record.connection = connectionOf(json.value(QStringLiteral("connection")).toObject());
        if (!record.connection)
            return std::nullopt;
    }
    // A missing digest reads as empty, which makes resume treat the copy as changed.
    record.digest = QByteArray::fromHex(json.value(QStringLiteral("digest")).toString().toLatin1());
    record.serverExists = json.value(QStringLiteral("serverExists")).toBool(true);
    record.serverSize = json.value(QStringLiteral("serverSize")).toInteger();
    record.serverModified
        = QDateTime::fromString(json.value(QStringLiteral("serverModified")).toString(), Qt::ISODateWithMs);
    // A missing run gives a null id, which differs from every currentRun.
    record.run = QUuid::fromString(json.value(QStringLiteral("run")).toString());
    return record;
}
