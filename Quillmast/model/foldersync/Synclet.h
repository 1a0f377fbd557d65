#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A saved pair of folders with the Folder Sync window's four row filters.
struct Synclet
{
    QUuid id;
    QString name;
    QString leftPath;
    QString rightPath;
    bool showEqual = false;
    bool showDifferent = true;
    bool showLeftOnly = true;
    bool showRightOnly = true;

    bool operator==(const Synclet&) const = default;

    // The stored form: a JSON array of objects with the eight keys, the id
    // as upper-case UUID text. Decoding takes ids in either case and needs
    // every key with its type; it ignores other keys. Nothing when any
    // object fails.
    static QByteArray encode(const QList<Synclet>& synclets);
    static std::optional<QList<Synclet>> decode(const QByteArray& json);
};
