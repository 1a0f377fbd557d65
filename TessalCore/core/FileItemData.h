#pragma once

#include <QDateTime>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// The fields of a FileItem that most items never have, kept apart so that
// those items pay one pointer for all of them.
class FileItemExtras : public QSharedData
{
public:
    std::optional<QDateTime> dateAdded;
    std::optional<QDateTime> dateLastOpened;
    // Read tags: FileItemData::tagsRead tells an empty list from unread ones.
    QStringList tags;
    std::optional<QStringList> extendedAttributes;
    std::optional<QString> relativePath;
    // Only once FileItemTypeTable is full.
    QString uniformType;
};

// The record that copies of one FileItem share; only FileItem uses it.
class FileItemData : public QSharedData
{
public:
    static constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();

    static qint64 msecsOf(const QDateTime& date)
    {
        return date.isValid() ? date.toMSecsSinceEpoch() : kNoDate;
    }
    static QDateTime dateOf(qint64 msecs)
    {
        return msecs == kNoDate ? QDateTime() : QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    }

    quint16 posixPermissions = 0;
    bool isDirectory : 1 = false;
    bool isSymlink : 1 = false;
    bool isHidden : 1 = false;
    bool isPackage : 1 = false;
    bool isParentDirectoryEntry : 1 = false;
    bool isGroupHeader : 1 = false;
    bool tagsRead : 1 = false;
    // True: location is the folder and the path is location/name. False:
    // location is the whole path.
    bool pathIsInFolder : 1 = false;
    quint32 ownerUID = 0;
    quint32 ownerGID = 0;
    // 48 bits number more records than a process builds.
    quint64 serial : 48 = 0;
    // A FileItemTypeTable number.
    quint64 uniformType : 16 = 0;
    qint64 size = 0;
    qint64 modificationMSecs = kNoDate;
    qint64 creationMSecs = kNoDate;
    QString name;
    QString location;
    QSharedDataPointer<FileItemExtras> extras;
};
