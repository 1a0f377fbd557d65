#pragma once

#include "TessalCore/archive/ArchiveEntryTable.h"
#include "TessalCore/archive/ArchiveProvider.h"

// An archive listed once at connect into an entry table of exact member
// names (ZIP and RAR), which listing, lookup and search walk. The table is
// built aside and installed whole, so a lookup never sees half of it.
class ListedArchiveProvider : public ArchiveProvider
{
public:
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;

protected:
    using ArchiveProvider::ArchiveProvider;

    ArchiveEntryTable table() const;
    void install(ArchiveEntryTable table);

    struct Member
    {
        QString key;
        ArchiveEntry entry;
    };
    // The file a caller's path names: notFound or notAFile with that path.
    Member fileAt(const QString& path) const;
    // The file under an internal key as it stands: notFound or notAFile with the key.
    Member fileUnder(const QString& key) const;

private:
    Member file(const QString& key, const QString& shownPath) const;

    mutable std::mutex m_tableMutex;
    ArchiveEntryTable m_table;
};
