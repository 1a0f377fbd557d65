/*
 * Reads and writes transfer preferences through UserDefaults, and derives from them what a
 * transfer needs: retry budget, speed limit and upload name. Typed reads pass through storedBool,
 * storedInteger and storedText, which log a value of the wrong type before a default takes its
 * place. The upload and download limits first run a one-time migration, so even reading them can
 * write to the defaults. Upload names are worked out in two steps: normalising the text, then, in
 * the overloads that take a folder, asking the destination which form it already holds.
 */
#include "Quillmast/model/transfer/TransferSettings.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/transfer/TransferLog.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <algorithm>

namespace {

// A value of the wrong type reads as absent; the log tells whoever edited
// the file why their value had no effect.
void reportWrongType(const UserDefaults& defaults, DiagnosticLog& log, const QString& key,
                     UserDefaults::StoredType expected)
{
    // An absent key is the normal case for an untouched setting, so it is not logged.
    const UserDefaults::StoredType stored = defaults.typeOf(key);
    if (stored == UserDefaults::StoredType::absent || stored == expected)
        return;
    log.log(QStringLiteral("settings"),
            QStringLiteral("%1 holds a value of the wrong type; using its default").arg(key));
}

int clampedSimultaneous(qint64 count)
{
    // Takes the minimum before narrowing to int, so a huge 64-bit value cannot wrap. -3 gives 0
    // (no limit), 4 stays 4 and 25 gives 10.
    return count < 1 ? 0 : int(std::min<qint64>(count, TransferSettings::maxSimultaneousLimit));
}

int clampedRetries(qint64 count)
{
    // Here 0 does not mean unlimited: it becomes 1, and 99 becomes 10. Turning retries off is the
    // job of autoRetryEnabled.
    return int(std::clamp<qint64>(count, 1, 10));
}

// Names from elsewhere are already in the form their server keeps.
bool namesComeFromThisMachine(const TessalProvider& source)
{
    // A mounted share counts too, although its provider need not report a local disk.
    return source.traits().isLocalDisk || MountBackedProvider::of(&source);
}

QString childPath(const QString& folder, const QString& name)
{
    // A root folder already ends in a slash: "/" and "a" give "/a", not "//a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

const std::vector<TransferSettings::SpeedLimitOption>& TransferSettings::speedLimitOptions()
{
    constexpr qint64 mb = 1024 * 1024;
    // The options hold bytes per second with 1 MB as 1,048,576 bytes, and Unlimited is 0, the same
    // value the limits use for no limit.
    static const std::vector<SpeedLimitOption> options{
        {QStringLiteral("Unlimited"), 0},       {QStringLiteral("1 MB/s"), 1 * mb},
        {QStringLiteral("5 MB/s"), 5 * mb},     {QStringLiteral("10 MB/s"), 10 * mb},
        {QStringLiteral("50 MB/s"), 50 * mb},   {QStringLiteral("100 MB/s"), 100 * mb},
        {QStringLiteral("250 MB/s"), 250 * mb},
    };
    return options;
}

TransferSettings::TransferSettings(UserDefaults& defaults, DiagnosticLog& log)
    : m_defaults(defaults)
    , m_log(log)
{
}

DiagnosticLog& TransferSettings::defaultLog()
{
    return DiagnosticLog::shared();
}

FileConflictPolicy TransferSettings::fileConflictPolicy() const
{
    // An absent key reads as an empty string, which matches no raw value, so absent and unknown
    // text both end as ask.
    return fileConflictPolicyFromRaw(storedText(fileConflictPolicyKey)).value_or(FileConflictPolicy::ask);
}

void TransferSettings::setFileConflictPolicy(FileConflictPolicy policy)
{
    m_defaults.set(fileConflictPolicyKey, rawValue(policy));
}

FolderConflictPolicy TransferSettings::folderConflictPolicy() const
{
    return folderConflictPolicyFromRaw(storedText(folderConflictPolicyKey))
        .value_or(FolderConflictPolicy::ask);
}

void TransferSettings::setFolderConflictPolicy(FolderConflictPolicy policy)
{
    m_defaults.set(folderConflictPolicyKey, rawValue(policy));
}

bool TransferSettings::resumeInterruptedTransfers() const
{
    return storedBool(resumeInterruptedKey).value_or(false);
}

void TransferSettings::setResumeInterruptedTransfers(bool on)
{
    setBool(resumeInterruptedKey, on);
}

bool TransferSettings::normalizeUploadNames() const
{
    // On unless the user turned it off, unlike the other switches here, which are off by default.
    return storedBool(normalizeUploadNamesKey).value_or(true);
}

void TransferSettings::setNormalizeUploadNames(bool on)
{
    setBool(normalizeUploadNamesKey, on);
}

int TransferSettings::maxSimultaneousTransfers() const
{
    return clampedSimultaneous(storedInteger(maxSimultaneousKey).value_or(0));
}

void TransferSettings::setMaxSimultaneousTransfers(int count)
{
    // Clamped on writing as well as on reading, so the stored number is the one in effect.
    m_defaults.set(maxSimultaneousKey, qint64(clampedSimultaneous(count)));
}

bool TransferSettings::autoRetryEnabled() const
{
    return storedBool(autoRetryKey).value_or(false);
}

void TransferSettings::setAutoRetryEnabled(bool on)
{
    setBool(autoRetryKey, on);
}

int TransferSettings::maxRetries() const
{
    // Absent and 0 must be told apart: an absent key gives the default of 3, while a stored 0 is
    // clamped to 1.
    const std::optional<qint64> stored = storedInteger(maxRetriesKey);
    return stored ? clampedRetries(*stored) : defaultMaxRetries;
}

void TransferSettings::setMaxRetries(int count)
{
    m_defaults.set(maxRetriesKey, qint64(clampedRetries(count)));
}

int TransferSettings::automaticRetryBudget() const
{
    // maxRetries() is at least 1, so the switch has to be tested here for the budget to become 0.
    return autoRetryEnabled() ? maxRetries() : 0;
}

qint64 TransferSettings::localLimit() const
{
    return limitOrZero(localLimitKey);
}

qint64 TransferSettings::uploadLimit()
{
    // Must come before the read; otherwise the first read would miss a limit still held only under
    // the local key.
    migrateLimitsIfNeeded();
    return limitOrZero(uploadLimitKey);
}

void TransferSettings::setUploadLimit(qint64 bytesPerSecond)
{
    // Migrating first makes the new value the last one written, over any value the migration has
    // just copied in.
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

// Example: with a local limit of 5 MB/s, an upload limit of 1 MB/s and no download key, upload
// stays at 1 MB/s and download becomes 5 MB/s. Later calls stop at the marker, so changing the
// local limit afterwards does not touch the other two.
void TransferSettings::migrateLimitsIfNeeded()
{
    if (m_defaults.boolForKey(limitsMigratedKey))
        return;
    // Marked first, so the migration runs once even when there is nothing to copy.
    m_defaults.set(limitsMigratedKey, true);
    const qint64 local = m_defaults.integer(localLimitKey).value_or(0);
    // With no local limit both keys stay absent, and they read as 0 anyway.
    if (local <= 0)
        return;
    for (const QString& key : {uploadLimitKey, downloadLimitKey}) {
        // Tests for the key rather than its value, so an upload or download limit stored as 0 is
        // kept as a choice of no limit.
        if (!m_defaults.contains(key))
            m_defaults.set(key, local);
    }
}

TransferDirection TransferSettings::direction(const TessalProvider& source, const TessalProvider& destination)
{
    // Only isLocalDisk counts here; a mounted share whose traits do not set it is treated as
    // remote, although its names are normalised like local ones.
    const bool fromLocal = source.traits().isLocalDisk;
    const bool toLocal = destination.traits().isLocalDisk;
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
        // A plain minimum would let 0, meaning no limit, win over a real limit. Up 0 and down 5
        // MB/s give 5 MB/s; up 10 and down 5 give 5; both 0 give 0.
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

QString TransferSettings::uploadName(const QString& name, const TessalProvider& destination) const
{
    // Destinations that do not keep names as sent get the name untouched.
    if (!normalizeUploadNames() || !destination.traits().keepsNamesAsSent)
        return name;
    // For example, "e" followed by the combining accent U+0301 becomes the single character
    // U+00E9. The two look alike, but a server that compares names exactly treats them as
    // different.
    return name.normalized(QString::NormalizationForm_C);
}

QString TransferSettings::uploadName(const QString& name, const TessalProvider& source,
                                     const TessalProvider& destination) const
{
    // Purely textual, with no server call; the overloads that take a folder add that step.
    return namesComeFromThisMachine(source) ? uploadName(name, destination) : name;
}

QString TransferSettings::uploadName(const QString& name, TessalProvider& destination, const QString& folder,
                                     bool folderExists) const
{
    // The normalised name is only a candidate here; the destination's contents decide whether it
    // is used.
    return reconciledUploadName(name, uploadName(name, destination), destination, folder, folderExists);
}

QString TransferSettings::uploadName(const QString& name, const TessalProvider& source,
                                     TessalProvider& destination, const QString& folder,
                                     bool folderExists) const
{
    // Returning before the reconciling step also spares the server calls for names that came from
    // another server.
    if (!namesComeFromThisMachine(source))
        return name;
    return uploadName(name, destination, folder, folderExists);
}

QString TransferSettings::reconciledUploadName(const QString& requested, const QString& candidate,
                                               TessalProvider& destination, const QString& folder,
                                               bool folderExists)
{
    // Code unit by code unit: composed and decomposed forms differ here.
    if (!folderExists || candidate == requested)
        return candidate;
    const QString candidatePath = childPath(folder, candidate);
    // The candidate is looked up first: if it exists it is the item to replace, and the requested
    // form is left alone even if it exists as well.
    if (destination.exists(candidatePath))
        return candidate;
    const QString requestedPath = childPath(folder, requested);
    // Neither form is there, so no twin can arise and the normalised name is free to use.
    if (!destination.exists(requestedPath))
        return candidate;
    // A refused rename must not fail the upload, so whatever is thrown ends here.
    try {
        destination.mv(requestedPath, candidatePath, false, {});
        return candidate;
    } catch (...) {
        // Debug level lies below the category's default threshold, so this shows only when logging
        // rules enable it.
        qCDebug(lcTransfer) << "not moved aside:" << requestedPath
                            << UserFacingError::ofCurrent().description;
        // The upload then goes to the item that is there.
        return requested;
    }
}

void TransferSettings::setBool(const QString& key, bool on)
{
    m_defaults.set(key, on);
}

// A negative limit means no limit, as 0 does; it reads as 0 so the pop-ups
// and the throttles see one value for it.
qint64 TransferSettings::limitOrZero(const QString& key) const
{
    return std::max<qint64>(0, storedInteger(key).value_or(0));
}

std::optional<bool> TransferSettings::storedBool(const QString& key) const
{
    reportWrongType(m_defaults, m_log, key, UserDefaults::StoredType::boolean);
    return m_defaults.boolValue(key);
}

std::optional<qint64> TransferSettings::storedInteger(const QString& key) const
{
    reportWrongType(m_defaults, m_log, key, UserDefaults::StoredType::integer);
    return m_defaults.integer(key);
}

QString TransferSettings::storedText(const QString& key) const
{
    // Turns absent into an empty string, which suits the policy lookups because no raw value is
    // empty.
    reportWrongType(m_defaults, m_log, key, UserDefaults::StoredType::string);
    return m_defaults.string(key).value_or(QString());
}
