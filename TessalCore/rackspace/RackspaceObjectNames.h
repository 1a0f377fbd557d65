#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// How pane paths become object names and addresses of one Cloud Files
// account, and how segment references read. Pure; callable from any thread.
class RackspaceObjectNames
{
public:
    RackspaceObjectNames() = delete;

    // The path without its one leading "/"; any other "/" stays part of the
    // name. Throws invalidPath(path) for a name with a "." or ".." piece,
    // which a server or a proxy on the way could resolve into another
    // object's address.
    static QString objectName(const QString& path);
    // What ls and search send as prefix: nothing for "/", else the object name.
    static QString listingPrefix(const QString& folder);
    // base with each name appended as path segments, every character but the
    // unreserved ones percent-escaped; a "/" inside a name separates segments.
    static QUrl address(const QUrl& base, const QStringList& names);
    // The last piece of a decoded address path, a trailing "/" ignored.
    static QString lastComponent(const QUrl& url);
    // Percent-encoded as an address path is: what "X-Copy-From" and
    // "X-Object-Manifest" carry and the server decodes.
    static QByteArray headerPath(const QString& text);

    // "<container>_segments": where the segments of large objects live.
    static QString segmentsContainer(const QString& container);
    // "<name>/<seconds>/<size>/".
    static QString segmentPrefix(const QString& name, qint64 seconds, qint64 size);
    // The prefix followed by the number in eight digits.
    static QString segmentName(const QString& prefix, int number);

    // A manifest reference that this program may delete segments of: one into
    // segmentsContainer(container) whose prefix has segmentPrefix's form.
    // Returns the prefix.
    static std::optional<QString> trustedSegmentPrefix(const QString& reference, const QString& container);
    // Whether a listed name is one of that prefix's segments.
    static bool isSegmentOf(const QString& name, const QString& prefix);
};
