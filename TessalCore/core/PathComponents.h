#pragma once

#include <QString>

// The path rules of names, titles and parent rows: trailing slashes are
// ignored and "/" is its own last component and parent.
namespace PathComponents {

// "/a/b" gives "b", "/" gives "/", "" gives "".
QString last(const QString& path);
// "/a/b" and "/a//b" give "/a", "/a" and "/" give "/", "a" gives "".
QString deletingLast(const QString& path);

}  // namespace PathComponents
