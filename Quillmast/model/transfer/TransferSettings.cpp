#include "Quillmast/model/transfer/TransferSettings.h"

#include "TessalCore/core/DiagnosticLog.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Values of the wrong type are treated as absent; a note in the log tells
// whoever edited the file why their value had no effect.
void reportWrongType(const UserDefaults& defaults, const QString& key, UserDefaults::StoredType expected)
{
    const UserDefaults::StoredType stored = defaults.typeOf(key);
    if (stored == UserDefaults::StoredType::absent || stored == expected)
        return;
    DiagnosticLog::shared().log(
        QStringLiteral("settings"),
        QStringLiteral("%1 holds a value of the wrong type; using its default").arg(key));
}

std::optional<bool> storedBool(const UserDefaults& defaults, const QString& key)
{
    reportWrongType(defaults, key, UserDefaults::StoredType::boolean);
    return defaults.boolValue(key);
}

std::optional<qint64> storedInteger(const UserDefaults& defaults, const QString& key)
{
    reportWrongType(defaults, key, UserDefaults::StoredType::integer);
    return defaults.integer(key);
}

QString storedText(const UserDefaults& defaults, const QString& key)
{
    reportWrongType(defaults, key, UserDefaults::StoredType::string);
    return defaults.string(key).value_or(QString());
}

int clampedSimultaneous(qint64 count)
{
    return count < 1 ? 0 : int(std::min<qint64>(count, TransferSettings::maxSimultaneousLimit));
}

int clampedRetries(qint64 count)
{
    return int(std::clamp<qint64>(count, 1, 10));
}

bool isLocal(const TessalProvider& provider)
{
    return typeid(provider) == typeid(LocalProvider);
}

}  // namespace

const std::vector<TransferSettings::SpeedLimitOption>& TransferSettings::speedLimitOptions()
{
    constexpr qint64 mb = 1024 * 1024;
    static const std::vector<SpeedLimitOption> options{
        {QStringLiteral("Unlimited"), 0},       {QStringLiteral("1 MB/s"), 1 * mb},
        {QStringLiteral("5 MB/s"), 5 * mb},     {QStringLiteral("10 MB/s"), 10 * mb},
        {QStringLiteral("50 MB/s"), 50 * mb},   {QStringLiteral("100 MB/s"), 100 * mb},
        {QStringLiteral("250 MB/s"), 250 * mb},
    };
    return options;
}

TransferSettings::TransferSettings(UserDefaults& defaults)
    : m_defaults(defaults)
{
}

FileConflictPolicy TransferSettings::fileConflictPolicy() const
{
    return fileConflictPolicyFromRaw(storedText(m_defaults, fileConflictPolicyKey))
        .value_or(FileConflictPolicy::ask);
}

void TransferSettings::setFileConflictPolicy(FileConflictPolicy policy)
{
    m_defaults.set(fileConflictPolicyKey, rawValue(policy));
}

FolderConflictPolicy TransferSettings::folderConflictPolicy() const
{
    return folderConflictPolicyFromRaw(storedText(m_defaults, folderConflictPolicyKey))
        .value_or(FolderConflictPolicy::ask);
}

void TransferSettings::setFolderConflictPolicy(FolderConflictPolicy policy)
{
    m_defaults.set(folderConflictPolicyKey, rawValue(policy));
}

bool TransferSettings::resumeInterruptedTransfers() const
{
    return storedBool(m_defaults, resumeInterruptedKey).value_or(false);
}

void TransferSettings::setResumeInterruptedTransfers(bool on)
{
    setBool(resumeInterruptedKey, on);
}

bool TransferSettings::normalizeUploadNames() const
{
    return storedBool(m_defaults, normalizeUploadNamesKey).value_or(true);
}

void TransferSettings::setNormalizeUploadNames(bool on)
{
    setBool(normalizeUploadNamesKey, on);
}

int TransferSettings::maxSimultaneousTransfers() const
{
    return clampedSimultaneous(storedInteger(m_defaults, maxSimultaneousKey).value_or(0));
}

void TransferSettings::setMaxSimultaneousTransfers(int count)
{
    m_defaults.set(maxSimultaneousKey, qint64(clampedSimultaneous(count)));
}

bool TransferSettings::autoRetryEnabled() const
{
    return storedBool(m_defaults, autoRetryKey).value_or(false);
}

void TransferSettings::setAutoRetryEnabled(bool on)
{
    setBool(autoRetryKey, on);
}

int TransferSettings::maxRetries() const
{
    const std::optional<qint64> stored = storedInteger(m_defaults, maxRetriesKey);
    return stored ? clampedRetries(*stored) : defaultMaxRetries;
}

void TransferSettings::setMaxRetries(int count)
{
    m_defaults.set(maxRetriesKey, qint64(clampedRetries(count)));
}

int TransferSettings::automaticRetryBudget() const
{
    return autoRetryEnabled() ? maxRetries() : 0;
}

qint64 TransferSettings::localLimit() const
{
    return limitOrZero(localLimitKey);
}

qint64 TransferSettings::uploadLimit()
{
    migrateLimitsIfNeeded();
    return limitOrZero(uploadLimitKey);
}

void TransferSettings::setUploadLimit(qint64 bytesPerSecond)
{
    migrateLimitsIfNeeded();
    m_defaults.set(uploadLimitKey, std::max<qint64>(0, bytesPerSecond));
}

qint64 TransferSettings::downloadLimit()
{
    migrateLimitsIfNeeded();
    return limitOrZero(downloadLimitKey);
}

void TransferSettings::setDownloadLimit(qint64 bytesPerSecond)
{
    migrateLimitsIfNeeded();
    m_defaults.set(downloadLimitKey, std::max<qint64>(0, bytesPerSecond));
}

void TransferSettings::migrateLimitsIfNeeded()
{
    if (m_defaults.boolForKey(limitsMigratedKey))
        return;
    // Marked first, so the migration runs once even when there is nothing to copy.
    m_defaults.set(limitsMigratedKey, true);
    const qint64 local = m_defaults.integer(localLimitKey).value_or(0);
    if (local <= 0)
        return;
    for (const QString& key : {uploadLimitKey, downloadLimitKey}) {
        if (!m_defaults.contains(key))
            m_defaults.set(key, local);
    }
}

TransferDirection TransferSettings::direction(const TessalProvider& source, const TessalProvider& destination)
{
    const bool fromLocal = isLocal(source);
    const bool toLocal = isLocal(destination);
    if (fromLocal)
        return toLocal ? TransferDirection::local : TransferDirection::upload;
    return toLocal ? TransferDirection::download : TransferDirection::remoteToRemote;
}

qint64 TransferSettings::defaultLimit(TransferDirection direction)
{
    switch (direction) {
    case TransferDirection::local: return localLimit();
    case TransferDirection::upload: return uploadLimit();
    case TransferDirection::download: return downloadLimit();
    case TransferDirection::remoteToRemote: {
        // The stricter of two configured limits applies; one alone applies as it is.
        const qint64 up = uploadLimit();
        const qint64 down = downloadLimit();
        if (up <= 0 || down <= 0)
            return std::max<qint64>({up, down, 0});
        return std::min(up, down);
    }
    }
    return 0;
}

qint64 TransferSettings::defaultLimit(const TessalProvider& source, const TessalProvider& destination)
{
    return defaultLimit(direction(source, destination));
}

void TransferSettings::setBool(const QString& key, bool on)
{
    m_defaults.set(key, on);
}

qint64 TransferSettings::limitOrZero(const QString& key) const
{
    reportWrongType(m_defaults, key, UserDefaults::StoredType::integer);
    return m_defaults.integer(key).value_or(0);
}
