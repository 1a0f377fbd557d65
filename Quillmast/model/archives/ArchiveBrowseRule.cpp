/*
 * Decides from an item's name alone which provider reads an archive, and creates that provider.
 * The extension and the tar test are taken once in the constructor, and the other methods answer
 * from these two values without opening the file.
 */
#include "Quillmast/model/archives/ArchiveBrowseRule.h"

#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/FileItem.h"

#include <QSet>

// The tar test gets the whole name because the extension keeps only the last part: "src.tar.gz"
// leaves just "gz".
ArchiveBrowseRule::ArchiveBrowseRule(const FileItem& item)
    : m_extension(item.fileExtension().value_or(QString()).toLower())
    , m_tarBrowsable(TarArchiveProvider::canBrowse(item.name()))
{
}

bool ArchiveBrowseRule::isBrowsable() const
{
    static const QSet<QString> zipFamily{QStringLiteral("zip"), QStringLiteral("jar"), QStringLiteral("war"),
                                         QStringLiteral("ear"), QStringLiteral("ipa"), QStringLiteral("apk")};
    return m_tarBrowsable || isRar() || isSevenZip() || zipFamily.contains(m_extension);
}

ArchiveBrowseRule::Reader ArchiveBrowseRule::firstReader() const
{
    if (m_tarBrowsable)
        return Reader::tar;
    // ZIP is also the answer for a name that is no archive at all, so isBrowsable has to be asked
    // first.
    return isRar() ? Reader::rar : Reader::zip;
}

ArchiveBrowseRule::Reader ArchiveBrowseRule::readerWithPassword() const
{
    // A password changes the reader for 7z alone; the other kinds stay with their first reader.
    if (isSevenZip())
        return Reader::rar;
    return firstReader();
}

std::shared_ptr<ArchiveProvider> ArchiveBrowseRule::makeProvider(Reader reader, const QString& path,
                                                                 const std::optional<QString>& password,
                                                                 const ArchiveTools& tools)
{
    switch (reader) {
    case Reader::tar: return std::make_shared<TarArchiveProvider>(path, tools);
    case Reader::rar: return std::make_shared<RARProvider>(path, password, tools);
    case Reader::zip: break;
    }
    return std::make_shared<ZIPProvider>(path, password, tools);
}
