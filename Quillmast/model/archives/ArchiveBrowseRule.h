#pragma once

#include "TessalCore/archive/ArchiveTools.h"

#include <QString>

#include <memory>
#include <optional>

class ArchiveProvider;
class FileItem;

// Which provider browses an archive file, told by its name: ZIP and its
// family (jar, war, ear, ipa, apk) by zipinfo and unzip, RAR by lsar and
// unar, tar and 7z by bsdtar, and an encrypted 7z, which bsdtar cannot
// list, by the RAR provider once a password is given.
class ArchiveBrowseRule
{
public:
    enum class Reader { zip, rar, tar };

    explicit ArchiveBrowseRule(const FileItem& item);

    // The item's path extension, lower-cased ("gz" for "report.gz").
    const QString& extension() const { return m_extension; }
    bool isBrowsable() const;
    bool isRar() const { return m_extension == QLatin1String("rar"); }
    bool isSevenZip() const { return m_extension == QLatin1String("7z"); }

    Reader firstReader() const;
    Reader readerWithPassword() const;
    // The ZIP reader takes any password at connect and finds a wrong one
    // only when it reads a member.
    bool acceptsAnyPasswordAtConnect() const { return readerWithPassword() == Reader::zip; }

    // A provider on the archive at path; only ZIP and RAR take the password.
    static std::shared_ptr<ArchiveProvider> makeProvider(Reader reader, const QString& path,
                                                         const std::optional<QString>& password,
                                                         const ArchiveTools& tools);

private:
    QString m_extension;
    bool m_tarBrowsable = false;
};
