#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

// One NFS export's settings.
struct NFSConnectionConfig
{
    enum class NFSTransport { tcp, udp };

    QString host;
    // The exported path on the server, such as /exports/data.
    QString exportPath;
    // Absent: the system's choice.
    std::optional<int> nfsVersion;
    // Also makes the provider refuse changes.
    bool readOnly = false;
    bool softMount = false;
    bool interruptible = false;
    NFSTransport transportProtocol = NFSTransport::tcp;
    // Tenths of a second.
    std::optional<int> timeout;
    // Seconds.
    std::optional<int> deadTimeout;
    // Further mount options, comma-separated, as typed.
    std::optional<QString> additionalOptions;

    static QString toRaw(NFSTransport transport);
    static std::optional<NFSTransport> fromRaw(const QString& raw);

    // A record rebuilt from a saved option text: the flags, transport and
    // time-outs read from their words, the other words kept as the
    // additional options.
    static NFSConnectionConfig fromSavedOptions(const QString& host, const QString& exportPath,
                                                std::optional<int> nfsVersion,
                                                const std::optional<QString>& savedOptions);

    // "vers=", "ro", "soft", "intr", "proto=", "timeo=", "deadtimeout=",
    // then the additional words.
    QStringList mountOptions() const;
    // nfs://host followed directly by the export path.
    QString displayURL() const;

    // The ten fields by their names; the four optional ones only when present.
    QJsonObject toJson() const;
    // Nothing when a required field is missing or of another type, or the
    // transport is neither "tcp" nor "udp".
    static std::optional<NFSConnectionConfig> fromJson(const QJsonObject& object);

    bool operator==(const NFSConnectionConfig& other) const = default;
};

void PrintTo(const NFSConnectionConfig& config, std::ostream* os);
