#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <iosfwd>
#include <optional>

// One entry of a folder listing, or a synthetic pane row (the parent-folder
// row "[..]" and group headers). Identity is the path alone.
struct FileItem
{
    QUuid id;
    QString name;
    QString path;
    bool isDirectory = false;
    qint64 size = 0;
    QDateTime modificationDate;
    QDateTime creationDate;
    std::optional<QDateTime> dateAdded;
    std::optional<QDateTime> dateLastOpened;
    quint16 posixPermissions = 0;
    quint32 ownerUID = 0;
    quint32 ownerGID = 0;
    // The MIME type name (our uniform type), where known.
    std::optional<QString> uniformType;
    bool isSymlink = false;
    bool isHidden = false;
    // Always false on Linux: no folder is presented as one file.
    bool isPackage = false;
    // Absent means not read yet.
    std::optional<QStringList> tags;
    std::optional<QStringList> extendedAttributes;
    // Flat views: the folder below the listing's root; group headers: the title.
    std::optional<QString> relativePath;
    bool isParentDirectoryEntry = false;
    bool isGroupHeader = false;

    static inline const QString userTagsXattr = QStringLiteral("com.apple.metadata:_kMDItemUserTags");
    static inline const QString lastUsedDateXattr = QStringLiteral("com.apple.lastuseddate#PS");

    // --- identity and order ---
    bool operator==(const FileItem& other) const { return path == other.path; }
    // Folders first, then names in natural, case-insensitive order.
    bool operator<(const FileItem& other) const;

    // --- derived texts ---
    std::optional<QString> groupTitle() const;
    bool isExecutable() const { return posixPermissions & 0111; }
    bool isReadable() const { return posixPermissions & 0444; }
    bool isWritable() const { return posixPermissions & 0222; }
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
};

size_t qHash(const FileItem& item, size_t seed = 0);
void PrintTo(const FileItem& item, std::ostream* os);

Q_DECLARE_METATYPE(FileItem)
