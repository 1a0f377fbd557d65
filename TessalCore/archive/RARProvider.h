#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/ListedArchiveProvider.h"

class MemberFolder;

// A RAR archive (or another that lsar reads), listed once by lsar and read
// member by member: unar extracts just the asked member, by its index, into
// a fresh private folder that goes with the read. With a password, where
// the installed 7z reads the archive, 7z lists and reads it instead and
// takes the password on standard input; lsar and unar take it only in
// their arguments, where every local process sees it.
class RARProvider : public ListedArchiveProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("rar");

    explicit RARProvider(QString archivePath, std::optional<QString> password = std::nullopt,
                         ArchiveTools tools = ArchiveTools::system());

    // Whether unar is installed, as connect needs it.
    static bool isUnarAvailable(const ArchiveTools& tools = ArchiveTools::system());

    ProviderTraits traits() const override;

    void connect() override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    QString extractToTemporary(const QString& internalPath) override;

private:
    // A tool's path, found once per search-folder list and kept for the process.
    static std::optional<QString> cachedTool(const ArchiveTools& tools, const QString& name);
    // 7z, when a password is given and the installed 7z reads this archive.
    std::optional<QString> sevenZipForPassword() const;
    QHash<QString, ArchiveEntry> listWithLsar();
    QHash<QString, ArchiveEntry> listWith7z(const QString& tool, const QString& password);
    // Extracts the member into folder; the file's real path inside it, or
    // notFound with shownPath.
    QString extractInto(const MemberFolder& folder, const Member& member, const QString& shownPath) const;

    const ArchiveTools m_tools;
    std::atomic<bool> m_listedBy7z = false;
};
