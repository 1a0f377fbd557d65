#pragma once

#include <QString>

#include <optional>

class QUrl;

// A "quillmast://open?path=<percent-encoded folder>" link, as an external
// terminal sends it to show its working folder in the active pane.
struct OpenFolderLink
{
    // The folder the link names; none when the link was refused.
    std::optional<QString> folder;
    // Why the link was refused; empty when it was not.
    QString rejection;

    // Scheme and host compare without case and any path part is ignored.
    // The first query item named exactly "path" gives the folder; a leading
    // "~" stands for homeDir. Anything else, and a folder that is not an
    // absolute path, is refused. Whether the folder exists is not tested.
    static OpenFolderLink parse(const QUrl& url, const QString& homeDir);
};
