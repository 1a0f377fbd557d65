/*
 * Maps the compare tool choice to its stored string, command name and label, finds the command on
 * a search path, and builds the shell arguments for a custom command. The path search goes through
 * the command name, so a tool without one is never found there.
 */
#include "Quillmast/model/diff/CompareTool.h"

#include "TessalCore/local/LocalFileInfo.h"

namespace {

// Indexed by the enum's value, so the order must follow the enum. A renamed string makes a setting
// stored under the old one read as none.
const char* const kRaw[] = {"builtIn", "fileMerge", "kaleidoscope", "beyondCompare", "custom"};

}  // namespace

QString toRaw(CompareTool tool)
{
    return QString::fromLatin1(kRaw[int(tool)]);
}

std::optional<CompareTool> compareToolFromRaw(const QString& raw)
{
    for (int i = 0; i < int(std::size(kRaw)); ++i) {
        if (raw == QLatin1String(kRaw[i]))
            return CompareTool(i);
    }
    return std::nullopt;
}

QString CompareTools::commandName(CompareTool tool)
{
    switch (tool) {
    case CompareTool::fileMerge: return QStringLiteral("meld");
    case CompareTool::kaleidoscope: return QStringLiteral("kdiff3");
    case CompareTool::beyondCompare: return QStringLiteral("kompare");
    case CompareTool::builtIn:
    case CompareTool::custom: break;
    }
    return {};
}

QString CompareTools::displayName(CompareTool tool)
{
    switch (tool) {
    case CompareTool::fileMerge: return QStringLiteral("Meld");
    case CompareTool::kaleidoscope: return QStringLiteral("KDiff3");
    case CompareTool::beyondCompare: return QStringLiteral("Kompare");
    case CompareTool::builtIn: return QStringLiteral("Visual Diff");
    case CompareTool::custom: return QStringLiteral("Custom compare command");
    }
    return {};
}

std::optional<QString> CompareTools::commandLinePath(CompareTool tool, const QString& searchPath)
{
    const QString name = commandName(tool);
    if (name.isEmpty())
        return std::nullopt;
    for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative entry would depend on wherever the application was started.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString candidate = folder + QLatin1Char('/') + name;
        if (LocalFileInfo::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString CompareTools::customShellText(const QString& command)
{
    const QString left = QStringLiteral("{left}");
    const QString right = QStringLiteral("{right}");
    // One placeholder is enough to stop the appending: mytool {right} becomes mytool "$2", while
    // plain mytool becomes mytool "$1" "$2".
    if (!command.contains(left) && !command.contains(right))
        return command + QStringLiteral(" \"$1\" \"$2\"");
    QString text = command;
    text.replace(left, QStringLiteral("\"$1\""));
    text.replace(right, QStringLiteral("\"$2\""));
    return text;
}

// With -c, the shell takes the first argument after the text as $0, so left arrives as $1 and
// right as $2. The order of the list must stay.
QStringList CompareTools::customShellArguments(const QString& command, const QString& left,
                                               const QString& right)
{
    // "$0" is the name the shell reports itself by in its messages.
    return {QStringLiteral("-c"), customShellText(command), QStringLiteral("quillmast-compare"), left, right};
}
