#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The compare tool the user chose, stored by its raw value under
// "compareTool". The built-in visual diff is the default. The three named
// tools of the other desktop stand for the compare tools of this one, found
// on PATH: Meld, KDiff3 and Kompare, in that order.
enum class CompareTool { builtIn, fileMerge, kaleidoscope, beyondCompare, custom };

QString toRaw(CompareTool tool);
std::optional<CompareTool> compareToolFromRaw(const QString& raw);

class CompareTools
{
public:
    static inline const QString compareToolKey = QStringLiteral("compareTool");
    static inline const QString customCommandKey = QStringLiteral("compareToolCustomCommand");

    // "meld", "kdiff3", "kompare"; empty for the built-in diff and the custom command.
    static QString commandName(CompareTool tool);
    // "Meld", "KDiff3", "Kompare".
    static QString displayName(CompareTool tool);
    // The first executable file of that name in the folders of searchPath
    // (PATH's form: folders separated by ":"); none when there is none.
    static std::optional<QString> commandLinePath(CompareTool tool, const QString& searchPath);

    // What /bin/sh runs for the custom command: the paths never enter the
    // shell's text. "{left}" and "{right}" become the quoted positional
    // parameters "$1" and "$2"; a command naming neither gets both appended.
    static QString customShellText(const QString& command);
    // The whole argument vector of /bin/sh for the custom command.
    static QStringList customShellArguments(const QString& command, const QString& left,
                                            const QString& right);
};
