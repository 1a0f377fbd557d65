#pragma once

#include "TessalCore/core/FileItemData.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <iosfwd>
#include <optional>

// One entry of a folder listing, or a synthetic pane row (the parent-folder
// row "[..]" and group headers). Identity is the path alone.
//
// A value: copies share one record until one of them is changed (copy on
// write), so the lists of a pane, its selections and its caches hold a
// listing once, and copies may cross threads. A listing of a million
// entries keeps a million of these, so the record is compact: the folder's
// text is shared by the items of one listing, dates are counts, and the
// fields most items never have live in a block of their own.
class FileItem
{
public:
    // A record with a fresh id and every other field empty.
    FileItem();

    // --- fields ---
    // Fresh for each record built; copies keep it. Identifies list rows only.
    QUuid id() const;
    const QString& name() const { return d->name; }
    QString path() const;
    // Whether path() is this text, without building the path.
    bool hasPath(QStringView path) const;
    bool isDirectory() const { return d->isDirectory; }
    qint64 size() const { return d->size; }
    QDateTime modificationDate() const { return FileItemData::dateOf(d->modificationMSecs); }
    QDateTime creationDate() const { return FileItemData::dateOf(d->creationMSecs); }
    std::optional<QDateTime> dateAdded() const;
    std::optional<QDateTime> dateLastOpened() const;
    quint16 posixPermissions() const { return d->posixPermissions; }
    quint32 ownerUID() const { return d->ownerUID; }
    quint32 ownerGID() const { return d->ownerGID; }
    // The MIME type name (our uniform type), where known.
    std::optional<QString> uniformType() const;
    bool isSymlink() const { return d->isSymlink; }
    bool isHidden() const { return d->isHidden; }
    // Always false on Linux: no folder is presented as one file.
    bool isPackage() const { return d->isPackage; }
    // Absent means not read yet.
    std::optional<QStringList> tags() const;
    std::optional<QStringList> extendedAttributes() const;
    // Flat views: the folder below the listing's root; group headers: the title.
    std::optional<QString> relativePath() const;
    bool isParentDirectoryEntry() const { return d->isParentDirectoryEntry; }
    bool isGroupHeader() const { return d->isGroupHeader; }

    // --- changing a record (this copy only) ---
    // Keeps the path.
    void setName(const QString& name);
    void setPath(const QString& path);
    // The name and the path folder/name at once. The items of one listing
    // pass the same folder text and so share it.
    void setNameInFolder(const QString& folder, const QString& name);
    void setDirectory(bool isDirectory) { d->isDirectory = isDirectory; }
    void setSize(qint64 size) { d->size = size; }
    // Kept to the millisecond; read back in UTC.
    void setModificationDate(const QDateTime& date) { d->modificationMSecs = FileItemData::msecsOf(date); }
    void setCreationDate(const QDateTime& date) { d->creationMSecs = FileItemData::msecsOf(date); }
    void setDateAdded(const std::optional<QDateTime>& date);
    void setDateLastOpened(const std::optional<QDateTime>& date);
    void setPosixPermissions(quint16 permissions) { d->posixPermissions = permissions; }
    void setOwnerUID(quint32 uid) { d->ownerUID = uid; }
    void setOwnerGID(quint32 gid) { d->ownerGID = gid; }
    void setUniformType(const std::optional<QString>& type);
    void setSymlink(bool isSymlink) { d->isSymlink = isSymlink; }
    void setHidden(bool isHidden) { d->isHidden = isHidden; }
    void setPackage(bool isPackage) { d->isPackage = isPackage; }
    void setTags(const std::optional<QStringList>& tags);
    void setExtendedAttributes(const std::optional<QStringList>& names);
    void setRelativePath(const std::optional<QString>& relativePath);
    void setParentDirectoryEntry(bool isParentRow) { d->isParentDirectoryEntry = isParentRow; }
    void setGroupHeader(bool isGroupHeader) { d->isGroupHeader = isGroupHeader; }

    static inline const QString userTagsXattr = QStringLiteral("com.apple.metadata:_kMDItemUserTags");
    static inline const QString lastUsedDateXattr = QStringLiteral("com.apple.lastuseddate#PS");

    // --- identity and order ---
    bool operator==(const FileItem& other) const;
    // Folders first, then names in natural, case-insensitive order.
    bool operator<(const FileItem& other) const;

    // --- derived texts ---
    std::optional<QString> groupTitle() const;
    bool isExecutable() const { return posixPermissions() & 0111; }
    bool isReadable() const { return posixPermissions() & 0444; }
    bool isWritable() const { return posixPermissions() & 0222; }
    QString permissionsString() const;
    std::optional<QString> fileExtension() const;
    QString formattedSize() const;
    QString parentPath() const;
    QUrl url() const;
    QString description() const;

    // --- factories ---
    // The full record of a local item: lstat, link target, listing xattrs,
    // MIME type by name. Throws PlatformException when lstat fails.
    static FileItem from(const QString& path);
    // The light record from lstat alone; nothing when lstat fails.
    static std::optional<FileItem> fromStat(const QString& path);
    static FileItem parentDirectoryEntry(const QString& parentPath);
    static FileItem groupHeader(const QString& title, qint64 count, int index);

    // --- attribute readers (never fail) ---
    struct ListingXattrs
    {
        QStringList tags;
        std::optional<QDateTime> lastOpened;
    };
    // Reads only what a listing row needs, without following a link.
    static ListingXattrs readListingXattrs(const QString& path);

    // --- tags ---
    struct TagEntry
    {
        QString name;
        int colorIndex = 0;
        bool operator==(const TagEntry&) const = default;
    };
    static QList<TagEntry> readTagEntries(const QString& path);
    // Also records each tag's colour in FinderTagColors.
    static QStringList readTags(const QString& path);
    // Replaces the item's tags; an empty list removes the attribute.
    // Throws PlatformException; a symbolic link cannot carry tags here.
    static void writeTagEntries(const QList<TagEntry>& entries, const QString& path);

    // --- lazy loading ---
    void loadTags();
    void loadExtendedAttributes();

private:
    friend size_t qHash(const FileItem& item, size_t seed);

    FileItemExtras& extras();

    QSharedDataPointer<FileItemData> d;
};

size_t qHash(const FileItem& item, size_t seed = 0);
void PrintTo(const FileItem& item, std::ostream* os);

Q_DECLARE_METATYPE(FileItem)
