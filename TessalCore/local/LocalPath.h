#pragma once

#include <QString>

// Text operations on local paths, with "/" between components.
class LocalPath
{
public:
    // `folder` and `name` joined by one slash.
    static QString child(const QString& folder, const QString& name);
    // The last component; a trailing slash is ignored, and the root is "/".
    static QString lastComponent(const QString& path);
    // The path without its last component: "/a" for "/a/b", "/" for "/a";
    // empty for a bare name.
    static QString parent(const QString& path);

private:
    // The length of the path without its trailing slashes, the root kept.
    static qsizetype trimmedLength(const QString& path);
};
