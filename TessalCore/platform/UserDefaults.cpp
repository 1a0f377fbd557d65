/*
 * Keeps settings in a map in memory and lets a CoalescingFileWriter bring the file up to date.
 * Setting a value normalizes it, stores it under the mutex and then marks a change; the writer
 * later asks for a snapshot on its own thread and encodes it. Construction reads the file before
 * the writer exists, and a file that can be neither read nor moved aside turns writing off for
 * that object. Objects on the same path are registered together, so a new one has the others flush
 * before it reads.
 */
#include "TessalCore/platform/UserDefaults.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/CoalescingFileWriter.h"
#include "TessalCore/platform/UserDefaultsCodec.h"

#include <QLoggingCategory>
#include <QMultiHash>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDefaults, "qm.defaults")

namespace {

using StoredType = UserDefaults::StoredType;

// Declared ahead because the list and map templates call it for their elements, and it calls them
// for nested lists and maps.
std::optional<QVariant> normalized(const QVariant& value);

// One element that cannot be stored refuses the whole list, so no shortened list is ever kept. An
// invalid QVariant inside the list is such an element.
template <typename List> std::optional<QVariant> normalizedList(const List& list)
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

// Serves both QVariantMap and QVariantHash; the result is a QVariantMap, so its keys are in sorted
// order. One refused value refuses the whole map, at any depth.
template <typename Map> std::optional<QVariant> normalizedMap(const Map& map)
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
    case QMetaType::Double: return value;
    // Widening keeps the float's exact value, so 0.1f is stored as about 0.100000001, not as 0.1.
    case QMetaType::Float: return QVariant(double(value.toFloat()));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar: return QVariant(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong unsignedValue = value.toULongLong();
        // Signed 64-bit is the one integer form kept. 9223372036854775807 still fits; one more
        // would turn negative, so it is refused.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qlonglong(unsignedValue));
    }
    // A string list becomes a general list whose elements are strings.
    case QMetaType::QStringList: return normalizedList(value.toStringList());
    case QMetaType::QVariantList: return normalizedList(value.toList());
    case QMetaType::QVariantMap: return normalizedMap(value.toMap());
    case QMetaType::QVariantHash: return normalizedMap(value.toHash());
    default: return std::nullopt;
    }
}

// The file's bytes, or nothing when there is no file. Throws PlatformException
// when it cannot be read.
std::optional<QByteArray> readFile(const QString& path)
{
    const FileDescriptor file(::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC));
    // ENOTDIR means that a part of the path is a file and not a folder, so the settings file
    // cannot exist either.
    if (!file.isValid() && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    if (!file.isValid())
        throw PlatformException(PlatformError::fromErrno(errno, path));
    QByteArray contents;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost by asking again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw PlatformException(PlatformError::fromErrno(errno, path));
        if (count == 0)
            return contents;
        contents.append(buffer, count);
    }
}

// The atomic replace, its failure in the system's own words ("No space
// left on device"), which is what the user is told.
void replaceInSystemWords(const QString& filePath, const QByteArray& contents)
{
    // PlatformException is a TessalError, so the writer catches it, keeps the changes unwritten
    // and reports the failure.
    if (const std::optional<PlatformError> failure
        = CoalescingFileWriter::tryReplaceAtomically(filePath, contents))
        throw PlatformException(*failure);
}

// Prefers the cause's bare message, which leaves out the path. A replace function passed in by the
// caller may throw an error without a cause, which then gives its own description.
QString reasonOf(const TessalError& error)
{
    return error.underlying() ? error.underlying()->message : error.errorDescription();
}

}  // namespace

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: the diagnostic log may read it while the process exits.
    static auto* defaults = new UserDefaults(AppPaths::configDir() + QStringLiteral("/defaults.json"));
    return *defaults;
}

// The objects of this process by the file they keep, so that one opened
// on a file reads what another has set but not yet written.
struct UserDefaults::OpenFiles
{
    QMutex mutex;
    // Keyed by the path text as given; several objects may keep the same file.
    QMultiHash<QString, UserDefaults*> objects;

    static OpenFiles& shared()
    {
        // Never destroyed, like the standard defaults that use it.
        static auto* files = new OpenFiles;
        return *files;
    }
};

UserDefaults::UserDefaults(QString filePath, std::chrono::milliseconds writeDelay, FileReplace replace)
    : m_filePath(std::move(filePath))
{
    // Held through the whole constructor, so no other object on this file can appear or go away
    // between the flush, the read and the registration.
    OpenFiles& files = OpenFiles::shared();
    QMutexLocker lock(&files.mutex);
    for (UserDefaults* other : files.objects.values(m_filePath))
        other->flush();
    // Before the writer is made, since its thread asks this object for the values.
    load();
    m_writer = std::make_unique<CoalescingFileWriter>(
        m_filePath, writeDelay, [this] { return encodedSnapshot(); },
        replace ? std::move(replace) : replaceInSystemWords,
        [this](const std::optional<TessalError>& failure) {
            noteSaveFailure(failure ? std::optional<QString>(reasonOf(*failure)) : std::nullopt);
        });
    files.objects.insert(m_filePath, this);
}

UserDefaults::~UserDefaults()
{
    OpenFiles& files = OpenFiles::shared();
    // The last flush runs under the registry lock and before the removal. An object being opened
    // on the same file waits for it and then reads what was written.
    QMutexLocker lock(&files.mutex);
    flush();
    files.objects.remove(m_filePath, this);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

UserDefaults::StoredType UserDefaults::typeOf(const QString& key) const
{
    return UserDefaultsCodec::storedTypeOf(value(key));
}

// Returns a copy, so callers work on it without the lock. A missing key gives an invalid QVariant.
QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

// Nothing is converted: a stored integer 1 is not a true here. The typed readers below follow the
// same rule, and each checks and reads one copy, so a change in between cannot mix two values.
std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const QVariant stored = value(key);
    return UserDefaultsCodec::storedTypeOf(stored) == StoredType::boolean ? std::optional(stored.toBool())
                                                                          : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const QVariant stored = value(key);
    return UserDefaultsCodec::storedTypeOf(stored) == StoredType::integer ? std::optional(stored.toLongLong())
                                                                          : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QVariant stored = value(key);
    return UserDefaultsCodec::storedTypeOf(stored) == StoredType::real ? std::optional(stored.toDouble())
                                                                       : std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant stored = value(key);
    return UserDefaultsCodec::storedTypeOf(stored) == StoredType::string ? std::optional(stored.toString())
                                                                         : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant stored = value(key);
    return UserDefaultsCodec::storedTypeOf(stored) == StoredType::data ? std::optional(stored.toByteArray())
                                                                       : std::nullopt;
}

// A missing key and a value of another type both read as false.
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
    // Done before the map is touched, so a refused value throws and leaves the earlier setting in
    // place.
    const auto stored = normalized(value);
    if (!stored) {
        throw std::invalid_argument(QStringLiteral("The setting \"%1\" cannot hold a value of type %2")
                                        .arg(key, QString::fromLatin1(value.typeName()))
                                        .toStdString());
    }
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, *stored);
    }
    // Must follow the insert: the writer counts a change as covered by contents taken after the
    // mark, so a mark made first could be covered by a write without the new value.
    scheduleWrite();
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const bool removed = m_values.remove(key) > 0;
    lock.unlock();
    // Removing a key that was not there changes nothing and causes no write.
    if (removed)
        scheduleWrite();
}

// Also returns when the write failed, so it does not prove that the file is up to date. With
// writing turned off no change is ever marked, and it returns at once.
void UserDefaults::flush() const
{
    m_writer->flush();
}

qint64 UserDefaults::writeCount() const
{
    return m_writer->writeCount();
}

void UserDefaults::setSaveFailureHandler(SaveFailureHandler handler)
{
    QMutexLocker lock(&m_saveFailureMutex);
    m_onSaveFailure = std::move(handler);
    // A failure that still stands is told to the new handler at once, on the caller's thread.
    // Without this it would stay unheard, as the writer reports only the start of a run of
    // failures.
    if (m_onSaveFailure && m_saveFailure)
        m_onSaveFailure(*m_saveFailure);
}

// The handler is called under the lock, so one being removed never runs after.
void UserDefaults::noteSaveFailure(std::optional<QString> reason)
{
    QMutexLocker lock(&m_saveFailureMutex);
    // Runs on the writer's thread. No reason means that writes succeed again: the stored one is
    // cleared and the handler is not called.
    m_saveFailure = std::move(reason);
    if (m_onSaveFailure && m_saveFailure)
        m_onSaveFailure(*m_saveFailure);
}

void UserDefaults::scheduleWrite()
{
    // With writing off, changes live in memory only and the file stays as it was found.
    if (m_mayWrite)
        m_writer->markChanged();
}

// The values as they are when the writer asks, encoded off the caller's
// thread: only the cheap copy happens under the lock.
QByteArray UserDefaults::encodedSnapshot() const
{
    QVariantMap snapshot;
    {
        QMutexLocker lock(&m_mutex);
        // QVariantMap is implicitly shared: this copies a reference, and a set() during the
        // encoding gives the live map its own data.
        snapshot = m_values;
    }
    return UserDefaultsCodec::encode(snapshot);
}

void UserDefaults::load()
{
    std::optional<QByteArray> contents;
    try {
        contents = readFile(m_filePath);
    } catch (const PlatformException& error) {
        qCWarning(lcDefaults) << "cannot read the settings, keeping them unchanged:"
                              << error.error().localizedDescription();
        // Nothing was read, so the first write would replace all the user's settings with just the
        // values set since the start.
        m_mayWrite = false;
        return;
    }
    // No file yet: start empty, with writing allowed, so the first change creates it.
    if (!contents)
        return;
    if (const std::optional<QVariantMap> values = UserDefaultsCodec::decode(*contents))
        m_values = *values;
    else
        moveAside();
}

// Keeps a damaged file for the user under a name no later write touches.
void UserDefaults::moveAside()
{
    QString aside = m_filePath + QStringLiteral(".corrupt");
    std::optional<PlatformError> failure = LocalRename::withoutReplacing(m_filePath, aside);
    // Only a taken name leads to the next one; another error ends the search. With ".corrupt" and
    // ".corrupt-2" present, the file becomes ".corrupt-3".
    for (int n = 2; failure && failure->code == EEXIST; ++n) {
        aside = m_filePath + QStringLiteral(".corrupt-%1").arg(n);
        failure = LocalRename::withoutReplacing(m_filePath, aside);
    }
    if (!failure) {
        qCWarning(lcDefaults) << "the settings file was damaged and is kept as" << aside;
        // Writing stays on here: the old name is free, so the next change starts a new file.
        m_setAsidePath = aside;
        return;
    }
    qCWarning(lcDefaults) << "the settings file is damaged and cannot be moved aside; it is left unchanged:"
                          << failure->localizedDescription();
    // The damaged file still has the settings' name, and a write would destroy the only copy.
    m_mayWrite = false;
}
