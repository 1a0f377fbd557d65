#pragma once

#include "TessalCore/archive/ArchiveEntry.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/core/FileTransferAbility.h"

#include <QHash>

struct ProcessRequest;

// A tar archive, plain or compressed with gzip, bzip2, xz or zstd, or a
// 7-Zip archive, read through bsdtar: listed at connect (an mtree
// description for the fields, the plain list for the names as stored) and
// read member by member on bsdtar's standard output. A member copied to the
// local disk goes from bsdtar straight into its file, never through this
// process.
class TarArchiveProvider : public ArchiveProvider, public FileTransferAbility
{
public:
    static inline const QString kProviderID = QStringLiteral("tar");

    explicit TarArchiveProvider(QString archivePath, ArchiveTools tools = ArchiveTools::system());

    // Whether the file name is one this provider browses: .tar, .tgz,
    // .tbz, .tbz2, .txz, .7z, .tar.gz, .tar.bz2, .tar.xz or .tar.zst, in any case.
    static bool canBrowse(const QString& fileName);

    ProviderTraits traits() const override;

    void connect() override;
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    QString extractToTemporary(const QString& internalPath) override;

    // Built under a hidden sibling of localPath and renamed into place once
    // complete; progress follows the file's size against the size hint.
    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    // Refused with permissionDenied, as every write is.
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

    // A member name as bsdtar's pattern for exactly that member: "*", "?",
    // "[" and "\" escaped.
    static QString literalPattern(const QString& name);

private:
    struct Table
    {
        QHash<QString, ArchiveEntry> entries;
        // The names as the archive stores them, for reading.
        QHash<QString, QString> storedNames;
    };

    Table table() const;
    // The normalised key a caller's path names.
    QString keyOf(const QString& path) const;
    bool hasMembersBelow(const Table& table, const QString& key) const;
    QByteArray runTool(const QStringList& arguments) const;
    // bsdtar writing the member at path, a file, to its standard output.
    ProcessRequest memberRequest(const QString& path) const;

    const ArchiveTools m_tools;
    mutable std::mutex m_tableMutex;
    Table m_table;
};
