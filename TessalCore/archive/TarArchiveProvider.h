#pragma once

#include "TessalCore/archive/ArchiveEntry.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/MemberReader.h"
#include "TessalCore/core/FileTransferAbility.h"

#include <QHash>

// A tar archive, plain or compressed with gzip, bzip2, xz or zstd, or a
// 7-Zip archive, listed at connect and read in-process through libarchive,
// member by member by position: never by a name, which a tool would read as
// a pattern. Tar names, types and links come from libarchive as the bytes
// stored; 7z names from "7z l -slt", which alone keeps decomposed names
// apart, with a line feed (which it shows as "_") taken from libarchive's
// member at the same position. A member no source names exactly is left
// out and counted. Links are shown as the files they lead to; of a name
// stored twice the later member counts.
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
    // complete; progress follows the bytes written against the size hint.
    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    // Refused with permissionDenied, as every write is.
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

private:
    struct Table
    {
        QHash<QString, ArchiveEntry> entries;
        qsizetype leftOut = 0;
    };

    bool isSevenZip() const;
    Table tarTable() const;
    Table sevenZipTable() const;
    Table table() const;
    // The normalised key a caller's path names.
    QString keyOf(const QString& path) const;
    bool hasMembersBelow(const Table& table, const QString& key) const;

    const ArchiveTools m_tools;
    mutable std::mutex m_tableMutex;
    Table m_table;
    MemberReader m_reader;
};
