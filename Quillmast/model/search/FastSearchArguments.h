#pragma once

#include <QString>
#include <QStringList>

struct ExtendedSearchOptions;

// The argument lists of the fast source's tools. Paths come back
// NUL-separated (fd's "--print0", rg's "--null" after the path), so a name
// holding a line break stays one name; the query always follows "--" or
// "--regexp", so one that begins with "-" is never read as an option.
namespace FastSearchArguments {

QStringList forFd(const QString& query, const QString& folder, const ExtendedSearchOptions& options);
// fd listing every name below folder that holds a byte outside ASCII,
// under the same options and without a limit.
QStringList forFdUndecodable(const QString& folder, const ExtendedSearchOptions& options);
QStringList forRipgrep(const QString& query, const QString& folder, const ExtendedSearchOptions& options);

}  // namespace FastSearchArguments
