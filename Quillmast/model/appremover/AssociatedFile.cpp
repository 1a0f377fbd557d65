/*
 * Turns a row's path and type into text for display and sorting, and reads a type back from its
 * text. toRaw holds the one table of labels; fromRaw searches it by calling toRaw for each listed
 * type, so the two directions cannot disagree.
 */
#include "Quillmast/model/appremover/AssociatedFile.h"

#include "TessalCore/platform/AppPaths.h"

#include <ostream>

namespace {

using FileType = AssociatedFile::FileType;

// fromRaw tries just the types listed here, so a new enumerator needs an entry in this list as
// well as a case in toRaw.
constexpr FileType kAllTypes[]
    = {FileType::app,       FileType::preferences, FileType::cache,        FileType::applicationSupport,
       FileType::container, FileType::savedState,  FileType::crashReports, FileType::logs,
       FileType::other};

}  // namespace

QString AssociatedFile::displayPath() const
{
    const QString home = AppPaths::homeDir();
    if (path.startsWith(home))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString AssociatedFile::toRaw(FileType type)
{
    switch (type) {
    case FileType::app: return QStringLiteral("Application");
    case FileType::preferences: return QStringLiteral("Preferences");
    case FileType::cache: return QStringLiteral("Cache");
    case FileType::applicationSupport: return QStringLiteral("Application Support");
    case FileType::container: return QStringLiteral("Container");
    case FileType::savedState: return QStringLiteral("Saved State");
    case FileType::crashReports: return QStringLiteral("Crash Reports");
    case FileType::logs: return QStringLiteral("Logs");
    // Leaves the switch for the return below, which also gives a value outside the enumeration a
    // label.
    case FileType::other: break;
    }
    return QStringLiteral("Other");
}

std::optional<AssociatedFile::FileType> AssociatedFile::fromRaw(const QString& raw)
{
    // The comparison is exact: "Logs" gives logs, while "logs" gives nothing. Unknown text yields
    // no value rather than the type other.
    for (const FileType type : kAllTypes) {
        if (toRaw(type) == raw)
            return type;
    }
    return std::nullopt;
}

void PrintTo(const AssociatedFile& file, std::ostream* os)
{
    *os << AssociatedFile::toRaw(file.type).toStdString() << ' ' << file.path.toStdString() << ' '
        << file.size << (file.isSelected ? " selected" : "");
}
