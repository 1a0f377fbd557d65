#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What ssh says when the server's key is not the one its known-hosts file
// records for it. ssh refuses such a server under every host-key policy
// the provider passes, and nothing here accepts the new key: the user reads
// both fingerprints and removes the old entry by hand if the change was
// expected.
struct ChangedHostKey
{
    // As the known-hosts file names the server: "[host]:port", or the host
    // alone on port 22.
    QString hostName;
    // "SHA256:..." and its type ("ED25519") as ssh's warning gives them;
    // empty when it did not.
    QString offeredFingerprint;
    QString keyType;
    // ssh's own "Offending ED25519 key in FILE:LINE" line and its removal
    // command, when it printed them.
    QString offendingLine;
    QString knownHostsFile;
    QString removalCommand;

    // Nothing when errorText is no such warning. fallbackName names the
    // server when ssh's text does not.
    static std::optional<ChangedHostKey> fromWarning(const QString& errorText, const QString& fallbackName);

    // "The host key of [host]:port has changed"
    QString headline() const;
    // The headline, then the offered and the recorded fingerprints (the
    // lines "ssh-keygen -l -F" gave), ssh's offending-key line, the command
    // that removes the old entry, and ssh's whole text.
    QString message(const QStringList& recordedFingerprints, const QString& errorText) const;
};
