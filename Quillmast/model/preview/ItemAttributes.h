#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the file system tells of one local path beyond its listing record,
// read without following a final link. Unreadable parts keep their
// starting values.
struct ItemAttributes
{
    QString permissionString = QStringLiteral("----------");
    QString permissionOctal = QStringLiteral("0000");
    QString owner = QStringLiteral("unknown");
    QString group = QStringLiteral("unknown");
    // Linux records no date an item was put into its folder.
    std::optional<QDateTime> dateAdded;
    std::optional<QDateTime> dateAccessed;
    // The immutable flag.
    bool isLocked = false;
    // A name starting with ".".
    bool isHidden = false;
    // Set for symbolic links, as the link is this platform's alias.
    bool isAlias = false;
    bool isSymlink = false;
    std::optional<QString> symlinkTarget;
    bool extensionHidden = false;
    // User attribute names without their namespace, following a link.
    QStringList xattrs;
    // What the path leads to, links followed, when it is a FIFO, a socket
    // or a device (SpecialFileType); empty otherwise.
    QString specialType;

    // Blocking; never fails.
    static ItemAttributes read(const QString& path);
    // The type letter ("d" or "-") and nine permission letters.
    static QString permissionText(quint32 mode, bool isDirectory);
};
