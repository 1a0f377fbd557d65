#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/ListedArchiveProvider.h"

// A ZIP archive (also jar, war, ear, ipa, apk), listed once by zipinfo and
// read member by member with unzip. A member of an encrypted archive is read
// with 7z where it is installed, which takes the password on standard input;
// unzip would need it in its arguments, where every local process sees it.
class ZIPProvider : public ListedArchiveProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("zip");

    explicit ZIPProvider(QString archivePath, std::optional<QString> password = std::nullopt,
                         ArchiveTools tools = ArchiveTools::system());

    ProviderTraits traits() const override;

    void connect() override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    QString extractToTemporary(const QString& internalPath) override;

private:
    const ArchiveTools m_tools;
};
