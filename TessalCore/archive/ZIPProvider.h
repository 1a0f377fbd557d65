#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/ListedArchiveProvider.h"
#include "TessalCore/archive/MemberReader.h"

// A ZIP archive (also jar, war, ear, ipa, apk), listed once from its central
// directory and read member by member in-process through libarchive, by
// each member's position among the local headers: never by a name, which a
// tool could read as a pattern or fold into another. A password, traditional
// or AES, reaches libarchive alone; no tool sees it.
class ZIPProvider : public ListedArchiveProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("zip");

    // Runs no tool: tools is taken for the callers that pass it.
    explicit ZIPProvider(QString archivePath, std::optional<QString> password = std::nullopt,
                         ArchiveTools tools = ArchiveTools::system());

    ProviderTraits traits() const override;

    void connect() override;
    void disconnect() override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    QString extractToTemporary(const QString& internalPath) override;

private:
    void readMember(const Member& member, const QString& shownPath, const ByteStream::Sink& sink);
    // The targets of the symbolic links among the members, by position.
    QHash<qint64, QString> linkTargets(const QSet<qint64>& positions) const;

    MemberReader m_reader;
};
