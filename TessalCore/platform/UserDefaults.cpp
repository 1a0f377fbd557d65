#include "TessalCore/platform/UserDefaults.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDefaults, "qm.defaults")

namespace {

using StoredType = UserDefaults::StoredType;

// Plain JSON loses the difference between 1, 1.0 and true, so every value is
// written as {"type": <tag>, "value": <value>}, nested values too.
const QString kTypeKey = QStringLiteral("type");
const QString kValueKey = QStringLiteral("value");

const QList<std::pair<StoredType, QString>> kTags = {
    {StoredType::boolean, QStringLiteral("boolean")},  {StoredType::integer, QStringLiteral("integer")},
    {StoredType::real, QStringLiteral("double")},      {StoredType::string, QStringLiteral("string")},
    {StoredType::data, QStringLiteral("data")},        {StoredType::array, QStringLiteral("array")},
    {StoredType::dictionary, QStringLiteral("dictionary")},
};

QString tagOf(StoredType type)
{
    for (const auto& [candidate, tag] : kTags) {
        if (candidate == type)
            return tag;
    }
    return {};
}

std::optional<StoredType> typeOfTag(const QString& tag)
{
    for (const auto& [type, candidate] : kTags) {
        if (candidate == tag)
            return type;
    }
    return std::nullopt;
}

// The type of a value already brought into stored form by normalized().
StoredType storedTypeOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return StoredType::boolean;
    case QMetaType::LongLong:
        return StoredType::integer;
    case QMetaType::Double:
        return StoredType::real;
    case QMetaType::QString:
        return StoredType::string;
    case QMetaType::QByteArray:
        return StoredType::data;
    case QMetaType::QVariantList:
        return StoredType::array;
    case QMetaType::QVariantMap:
        return StoredType::dictionary;
    default:
        return StoredType::absent;
    }
}

std::optional<QVariant> normalized(const QVariant& value);

template <typename List>
std::optional<QVariant> normalizedList(const List& list)
{
    QVariantList result;
    for (const auto& element : list) {
        auto converted = normalized(QVariant(element));
        if (!converted)
            return std::nullopt;
        result.append(*converted);
    }
    return QVariant(result);
}

template <typename Map>
std::optional<QVariant> normalizedMap(const Map& map)
{
    QVariantMap result;
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto converted = normalized(it.value());
        if (!converted)
            return std::nullopt;
        result.insert(it.key(), *converted);
    }
    return QVariant(result);
}

// The value in the one representation kept per stored type, or nothing for
// a type that cannot be stored.
std::optional<QVariant> normalized(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Double:
        return value;
    case QMetaType::Float:
        return QVariant(double(value.toFloat()));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QVariant(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qlonglong(unsignedValue));
    }
    case QMetaType::QStringList:
        return normalizedList(value.toStringList());
    case QMetaType::QVariantList:
        return normalizedList(value.toList());
    case QMetaType::QVariantMap:
        return normalizedMap(value.toMap());
    case QMetaType::QVariantHash:
        return normalizedMap(value.toHash());
    default:
        return std::nullopt;
    }
}

QJsonObject encoded(const QVariant& value);

QJsonValue encodedPayload(const QVariant& value)
{
    switch (storedTypeOf(value)) {
    case StoredType::boolean:
        return value.toBool();
    case StoredType::integer:
        return qint64(value.toLongLong());
    case StoredType::real: {
        // JSON has no infinities or NaN; their text form reads back exactly.
        const double number = value.toDouble();
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QString::number(number));
    }
    case StoredType::string:
        return value.toString();
    case StoredType::data:
        return QString::fromLatin1(value.toByteArray().toBase64());
    case StoredType::array: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encoded(element));
        return array;
    }
    case StoredType::dictionary: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), encoded(it.value()));
        return object;
    }
    case StoredType::absent:
        break;
    }
    return {};
}

QJsonObject encoded(const QVariant& value)
{
    return {{kTypeKey, tagOf(storedTypeOf(value))}, {kValueKey, encodedPayload(value)}};
}

std::optional<QVariant> decoded(const QJsonValue& json);

std::optional<QVariant> decodedReal(const QJsonValue& payload)
{
    if (payload.isDouble())
        return QVariant(payload.toDouble());
    bool ok = false;
    const double number = payload.toString().toDouble(&ok);
    if (!payload.isString() || !ok || std::isfinite(number))
        return std::nullopt;
    return QVariant(number);
}

std::optional<QVariant> decodedPayload(StoredType type, const QJsonValue& payload)
{
    switch (type) {
    case StoredType::boolean:
        return payload.isBool() ? std::optional(QVariant(payload.toBool())) : std::nullopt;
    case StoredType::integer:
        if (payload.toVariant().typeId() != QMetaType::LongLong)
            return std::nullopt;
        return QVariant(qlonglong(payload.toInteger()));
    case StoredType::real:
        return decodedReal(payload);
    case StoredType::string:
        return payload.isString() ? std::optional(QVariant(payload.toString())) : std::nullopt;
    case StoredType::data: {
        auto bytes = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (!payload.isString() || !bytes)
            return std::nullopt;
        return QVariant(*bytes);
    }
    case StoredType::array: {
        if (!payload.isArray())
            return std::nullopt;
        QVariantList list;
        for (const QJsonValue& element : payload.toArray()) {
            auto value = decoded(element);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }
    case StoredType::dictionary: {
        if (!payload.isObject())
            return std::nullopt;
        QVariantMap map;
        const QJsonObject object = payload.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto value = decoded(it.value());
            if (!value)
                return std::nullopt;
            map.insert(it.key(), *value);
        }
        return QVariant(map);
    }
    case StoredType::absent:
        break;
    }
    return std::nullopt;
}

// The value a typed JSON entry holds, or nothing when it is malformed.
std::optional<QVariant> decoded(const QJsonValue& json)
{
    const QJsonObject entry = json.toObject();
    const auto type = typeOfTag(entry.value(kTypeKey).toString());
    if (!json.isObject() || entry.size() != 2 || !type)
        return std::nullopt;
    return decodedPayload(*type, entry.value(kValueKey));
}

// Replaces the file in one rename from a private sibling (mode 0600), so a
// crash mid-write leaves the old settings whole. Nothing, or what failed.
std::optional<PlatformError> replaceWhole(const QString& path, const QByteArray& content)
{
    const QByteArray target = PathCodec::encode(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return PlatformError::fromErrno(errno, path);
    const char* next = content.constData();
    qsizetype left = content.size();
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0) {
            next += written;
            left -= written;
        }
    }
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    ::unlink(temporary.constData());
    return PlatformError::fromErrno(error, path);
}

}  // namespace

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: the diagnostic log may read it while the process exits.
    static auto* defaults = new UserDefaults(AppPaths::configDir() + QStringLiteral("/defaults.json"));
    return *defaults;
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
    load();
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

UserDefaults::StoredType UserDefaults::typeOf(const QString& key) const
{
    return storedTypeOf(value(key));
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const QVariant stored = value(key);
    return storedTypeOf(stored) == StoredType::boolean ? std::optional(stored.toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const QVariant stored = value(key);
    return storedTypeOf(stored) == StoredType::integer ? std::optional(stored.toLongLong()) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QVariant stored = value(key);
    return storedTypeOf(stored) == StoredType::real ? std::optional(stored.toDouble()) : std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant stored = value(key);
    return storedTypeOf(stored) == StoredType::string ? std::optional(stored.toString()) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant stored = value(key);
    return storedTypeOf(stored) == StoredType::data ? std::optional(stored.toByteArray()) : std::nullopt;
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return boolValue(key).value_or(false);
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const auto stored = normalized(value);
    if (!stored) {
        throw std::invalid_argument(QStringLiteral("The setting \"%1\" cannot hold a value of type %2")
                                        .arg(key, QString::fromLatin1(value.typeName()))
                                        .toStdString());
    }
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, *stored);
    save();
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (m_values.remove(key) > 0)
        save();
}

void UserDefaults::load()
{
    QByteArray content;
    try {
        content = RegularFileReader::read(m_filePath);
    } catch (const TessalError& failure) {
        if (failure.kind() == TessalError::Kind::notFound)
            return;
        qCWarning(lcDefaults) << "cannot read the settings, keeping them unchanged:" << m_filePath
                              << failure.errorDescription();
        m_mayWrite = false;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    const auto values = error.error == QJsonParseError::NoError && document.isObject()
        ? decodedPayload(StoredType::dictionary, document.object())
        : std::nullopt;
    if (values)
        m_values = values->toMap();
    else
        moveAside();
}

// Keeps a damaged file for the user under a name no later write touches.
void UserDefaults::moveAside()
{
    QString aside = m_filePath + QStringLiteral(".corrupt");
    for (int n = 2; LocalFileInfo::exists(aside) || LocalFileInfo::isSymLink(aside); ++n)
        aside = m_filePath + QStringLiteral(".corrupt-%1").arg(n);
    if (::rename(PathCodec::encode(m_filePath).constData(), PathCodec::encode(aside).constData()) == 0) {
        qCWarning(lcDefaults) << "the settings file was damaged and is kept as" << aside;
        return;
    }
    qCWarning(lcDefaults) << "the settings file is damaged and cannot be moved aside; it is left unchanged:"
                          << m_filePath;
    m_mayWrite = false;
}

void UserDefaults::save() const
{
    if (!m_mayWrite)
        return;
    const QJsonDocument document(encodedPayload(QVariant(m_values)).toObject());
    try {
        FolderMaker::make(LocalPath::parent(m_filePath), true);
    } catch (const PlatformException&) {
        // The write below fails too and says why.
    }
    // The value stays in memory, and the next set tries the whole file again.
    if (const std::optional<PlatformError> failure = replaceWhole(m_filePath, document.toJson()))
        qCWarning(lcDefaults) << "cannot save the settings to" << m_filePath
                              << failure->localizedDescription();
}
