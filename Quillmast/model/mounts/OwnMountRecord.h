#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// The gio addresses of the shares the mount manager mounted and has not yet
// unmounted, kept in a file so that a run killed before its quit leaves its
// shares known to the next one, which unmounts them at its own quit. Shares
// mounted outside the application are never in it. Each change replaces the
// file atomically; a missing, oversized, special or unreadable file reads as
// an empty record. Thread-safe.
class OwnMountRecord
{
public:
    explicit OwnMountRecord(QString filePath);

    // The file in the XDG state folder.
    static QString defaultPath();

    QStringList addresses() const;
    bool contains(const QString& address) const;
    // Ignores an address that is no share location (see OwnMountAddresses).
    void add(const QString& address);
    void remove(const QString& address);

private:
    void save(const QStringList& addresses) const;

    const QString m_filePath;
    mutable QMutex m_mutex;
    QStringList m_addresses;
};
