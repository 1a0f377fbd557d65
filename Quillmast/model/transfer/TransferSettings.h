#pragma once

#include "Quillmast/model/transfer/TransferPolicies.h"

#include <QString>

#include <optional>
#include <vector>

class DiagnosticLog;
class TessalProvider;
class UserDefaults;

// The user's transfer preferences, read from the defaults on every access so
// a change on the Transfers page applies to the next read without a signal.
// Holds no state of its own: make one wherever it is needed. Values read are
// brought into range, so a hand-edited defaults file never reaches the engine
// unclamped; a value of the wrong type reads as absent.
class TransferSettings
{
public:
    static inline const QString fileConflictPolicyKey = QStringLiteral("transferFileConflictPolicy");
    static inline const QString folderConflictPolicyKey = QStringLiteral("transferFolderConflictPolicy");
    static inline const QString resumeInterruptedKey = QStringLiteral("transferResumeInterrupted");
    static inline const QString normalizeUploadNamesKey = QStringLiteral("transferNormalizeUploadNames");
    static inline const QString maxSimultaneousKey = QStringLiteral("transferMaxSimultaneous");
    static inline const QString autoRetryKey = QStringLiteral("transferAutoRetry");
    static inline const QString maxRetriesKey = QStringLiteral("transferMaxRetries");
    static inline const QString localLimitKey = QStringLiteral("localCopyMaxBytesPerSec");
    static inline const QString uploadLimitKey = QStringLiteral("uploadMaxBytesPerSec");
    static inline const QString downloadLimitKey = QStringLiteral("downloadMaxBytesPerSec");
    static inline const QString limitsMigratedKey = QStringLiteral("transferLimitsMigrated");

    // A file at least this large is copied or downloaded resumably.
    static constexpr qint64 resumeMinimumBytes = 8 * 1024 * 1024;
    static constexpr int maxSimultaneousLimit = 10;
    static constexpr int defaultMaxRetries = 3;

    struct SpeedLimitOption
    {
        QString label;
        qint64 bytesPerSecond;
    };
    static const std::vector<SpeedLimitOption>& speedLimitOptions();

    // Values of the wrong type are reported to log.
    explicit TransferSettings(UserDefaults& defaults, DiagnosticLog& log = defaultLog());

    FileConflictPolicy fileConflictPolicy() const;
    void setFileConflictPolicy(FileConflictPolicy policy);
    FolderConflictPolicy folderConflictPolicy() const;
    void setFolderConflictPolicy(FolderConflictPolicy policy);

    bool resumeInterruptedTransfers() const;
    void setResumeInterruptedTransfers(bool on);
    bool normalizeUploadNames() const;
    void setNormalizeUploadNames(bool on);

    // 0 means no limit; otherwise 1 to 10 transfer slots.
    int maxSimultaneousTransfers() const;
    void setMaxSimultaneousTransfers(int count);

    bool autoRetryEnabled() const;
    void setAutoRetryEnabled(bool on);
    // 1 to 10.
    int maxRetries() const;
    void setMaxRetries(int count);
    // How many automatic attempts one failed item may have.
    int automaticRetryBudget() const;

    // Bytes per second, never negative; 0 means no limit. The local limit is written
    // by the general page's throttle menu, not here.
    qint64 localLimit() const;
    qint64 uploadLimit();
    void setUploadLimit(qint64 bytesPerSecond);
    qint64 downloadLimit();
    void setDownloadLimit(qint64 bytesPerSecond);

    // Copies an older single local-copy limit into the upload and download
    // limits, once, never over a value already there.
    void migrateLimitsIfNeeded();

    static TransferDirection direction(const TessalProvider& source, const TessalProvider& destination);
    qint64 defaultLimit(TransferDirection direction);
    qint64 defaultLimit(const TessalProvider& source, const TessalProvider& destination);

    // The name an uploaded item gets: its composed Unicode form (NFC) when
    // normalising is on and the destination is an SFTP, FTP, WebDAV, S3 or
    // Rackspace server, else the name as it is. The form with a source
    // changes only names that come from the local disk or a mounted share.
    QString uploadName(const QString& name, const TessalProvider& destination) const;
    QString uploadName(const QString& name, const TessalProvider& source,
                       const TessalProvider& destination) const;
    // As above, reconciled with what the destination folder already holds
    // (see reconciledUploadName). Blocking: it may ask the server; never fails.
    QString uploadName(const QString& name, TessalProvider& destination, const QString& folder,
                       bool folderExists) const;
    QString uploadName(const QString& name, const TessalProvider& source, TessalProvider& destination,
                       const QString& folder, bool folderExists) const;
    // Of the requested name and its normalised candidate, the one an upload
    // into folder should use. An item that exists only under the requested
    // form is renamed on the server to the candidate, so the upload replaces
    // it instead of making a twin; when the server refuses, the requested
    // name is kept. No server call when the names are the same code points
    // or the folder is new. Blocking; never fails.
    static QString reconciledUploadName(const QString& requested, const QString& candidate,
                                        TessalProvider& destination, const QString& folder,
                                        bool folderExists);

private:
    static DiagnosticLog& defaultLog();

    void setBool(const QString& key, bool on);
    qint64 limitOrZero(const QString& key) const;
    std::optional<bool> storedBool(const QString& key) const;
    std::optional<qint64> storedInteger(const QString& key) const;
    QString storedText(const QString& key) const;

    UserDefaults& m_defaults;
    DiagnosticLog& m_log;
};
