#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What the clipboard or a drag holds, as plain data: each MIME type with
// its bytes. The widgets copy it to and from QMimeData, so the model never
// needs QtGui to read or fill the clipboard.
struct ClipboardFormats
{
    QMap<QString, QByteArray> data;

    bool isEmpty() const { return data.isEmpty(); }
    bool operator==(const ClipboardFormats&) const = default;
};
