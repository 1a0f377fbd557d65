#pragma once

#include <QString>

// The path rules a pane uses for its titles and its parent row: trailing
// slashes are ignored and "/" is its own last component and parent.
namespace PathComponents {

// "/a/b" gives "b", "/" gives "/", "" gives "".
QString last(const QString& path);
// "/a/b" gives "/a", "/a" and "/" give "/", "a" gives "".
QString deletingLast(const QString& path);

}  // namespace PathComponents
