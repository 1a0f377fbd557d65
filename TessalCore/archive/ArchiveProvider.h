#pragma once

#include "TessalCore/core/ArchiveFileAbility.h"
#include "TessalCore/core/ProviderBase.h"

#include <functional>
#include <mutex>
#include <optional>

// A read-only view of one local archive file as a file system. Every
// operation that would change the archive is refused with permissionDenied;
// read() gathers what readStream() hands out, so each format streams its
// members and reads them whole through the same road.
class ArchiveProvider : public ProviderBase, public ArchiveFileAbility
{
public:
    const QString& archivePath() const override { return m_archivePath; }
    // The password a read or a listing uses; absent: none.
    std::optional<QString> password() const;
    void setPassword(std::optional<QString> password);
    // Once a test or listing found the archive encrypted; never set back.
    bool isEncrypted() const { return m_isEncrypted; }
    // How many members the last connect left out because no source gave
    // their exact names, for the pane to say.
    qsizetype leftOutMembers() const { return m_leftOutMembers; }

    QString scheme() const override { return providerID(); }

    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void rm(const QString& path, bool recursive) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    QByteArray read(const QString& path) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    // A local copy of one member in a new private folder of the temporary
    // root, which the caller removes; the path always lies inside that folder.
    virtual QString extractToTemporary(const QString& internalPath) = 0;

protected:
    ArchiveProvider(QString providerID, QString displayName, QString archivePath,
                    std::optional<QString> password);

    void markEncrypted() { m_isEncrypted = true; }
    void setLeftOutMembers(qsizetype count) { m_leftOutMembers = count; }
    // Throws what RegularFileReader::open throws for the archive's path:
    // notFound when nothing is there, notAFile for a folder, FIFO, socket
    // or device.
    void requireArchiveFile() const;
    // The archive's path as an absolute one, which no tool reads as an option.
    QString absoluteArchivePath() const;
    // extractToTemporary for a member that read hands out through its sink:
    // a file named after the key's last component in a new private folder.
    // Throws notFound with key when that component names no file of its own.
    QString extractThroughStream(const QString& key,
                                 const std::function<void(const ByteStream::Sink&)>& read) const;
    // The display name: label, ": " and the archive's file name.
    static QString titled(const QString& label, const QString& archivePath);

private:
    const QString m_archivePath;
    mutable std::mutex m_passwordMutex;
    std::optional<QString> m_password;
    std::atomic<bool> m_isEncrypted = false;
    std::atomic<qsizetype> m_leftOutMembers = 0;
};
