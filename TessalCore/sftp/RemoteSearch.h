#pragma once

#include <QString>

#include <optional>

struct SearchOptions;

// The find command of a name search on a server, and the hits it prints.
namespace RemoteSearch {

// Runs from inside folder, so each hit starts with "./" and the folder
// keeps the caller's form ("~" included) when joined back. The query is
// text anywhere in a name (its *, ?, [ and \ match themselves); -name when
// case matters, else -iname. Throws invalidPath for a folder with a NUL.
QString command(const QString& query, const QString& folder, const SearchOptions& options);
// The path of the hit one output line names below folder; nothing for a
// line that is not one (the rest of a name that held a line break) or that
// holds a NUL or a ".", ".." or empty component.
std::optional<QString> hitPath(QString line, const QString& folder);

}  // namespace RemoteSearch
