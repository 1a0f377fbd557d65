/*
 * Builds the rows of three pop-ups, for the editor, the terminal and the compare tool, and picks
 * the row shown as chosen. Each builder appends its rows first and then lets indexOf() look up the
 * stored value, so the selection does not depend on how many rows came before. For editors and
 * terminals, a choice outside the listed applications can get a row of its own.
 */
#include "Quillmast/model/externaltools/DefaultAppChoices.h"

#include "Quillmast/model/diff/CompareTool.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/model/platform/ExternalTerminalApp.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/platform/UserDefaults.h"

namespace {

// Falls back to the first row when there is no value or no row holds it. Separators are passed
// over, since their empty value would otherwise match an empty stored one.
int indexOf(const QList<AppChoice>& items, const std::optional<QString>& value)
{
    if (!value)
        return 0;
    for (int row = 0; row < items.size(); ++row) {
        if (!items.at(row).isSeparator() && items.at(row).value == *value)
            return row;
    }
    return 0;
}

}  // namespace

QString DefaultAppChoices::shownName(const QString& pathOrId)
{
    // "/usr/share/applications/org.kde.kate.desktop" becomes "org.kde.kate".
    QString name = PathCodec::displayText(PathComponents::last(pathOrId));
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(int(qstrlen(".desktop")));
    return name;
}

AppChoiceList DefaultAppChoices::editors(const QList<DesktopApplication>& installed,
                                         const std::optional<QString>& stored,
                                         const std::function<bool(const QString&)>& exists)
{
    AppChoiceList list;
    for (const DesktopApplication& editor : installed)
        list.items.append({editor.name, editor.desktopId});
    // An id never equals an empty optional, so this is false when nothing is stored.
    const bool listed
        = std::any_of(installed.begin(), installed.end(),
                      [&stored](const DesktopApplication& editor) { return editor.desktopId == stored; });
    // The system default is left out here because it has its own fixed row below. Without this
    // extra row a stored program that is not installed could not be found, and the first row would
    // look chosen.
    if (stored && *stored != F4Editor::systemDefault && !listed) {
        const QString missing = exists(*stored) ? QString() : QStringLiteral(" (not found)");
        list.items.append({shownName(*stored) + missing, *stored});
    }
    list.items.append({QStringLiteral("Default App for Each File"), F4Editor::systemDefault});
    // An entry without a title is what counts as a separator.
    list.items.append(AppChoice{});
    list.items.append({chooseTitle, chooseValue});
    // With nothing stored the first installed editor is the target. With none installed either,
    // there is no target and indexOf() gives row 0, which is then "Default App for Each File".
    const std::optional<QString> target = stored ? stored
        : installed.isEmpty()                    ? std::nullopt
                                                 : std::optional(installed.first().desktopId);
    list.selected = indexOf(list.items, target);
    return list;
}

AppChoiceList DefaultAppChoices::terminals(const UserDefaults& defaults, const QString& searchPath)
{
    AppChoiceList list;
    for (const ExternalTerminalApp app : ExternalTerminalApps::allCases()) {
        // Has no row in this loop; it is added below, under the custom program's name, and only
        // when one is set.
        if (app == ExternalTerminalApp::other)
            continue;
        QString title = ExternalTerminalApps::displayName(app);
        const std::optional<QString> program = ExternalTerminalApps::programName(app, defaults, searchPath);
        if (!program)
            title += QStringLiteral(" (not installed)");
        // The desktop's terminal is whichever is found first: say which.
        else if (app == ExternalTerminalApp::terminal)
            title += QStringLiteral(" (") + PathCodec::displayText(*program) + QLatin1Char(')');
        list.items.append({title, toRaw(app)});
    }
    if (const std::optional<QString> custom = ExternalTerminalApps::customAppPath(defaults))
        list.items.append({shownName(*custom), toRaw(ExternalTerminalApp::other)});
    list.items.append(AppChoice{});
    list.items.append({chooseTitle, chooseValue});
    // If the current choice is the custom one but no custom path is set, no row matches and the
    // first one is selected.
    list.selected = indexOf(list.items, toRaw(ExternalTerminalApps::current(defaults)));
    return list;
}

AppChoiceList DefaultAppChoices::compareTools(const UserDefaults& defaults)
{
    AppChoiceList list;
    // The order here is the order of the rows; the first one is also what the selection falls back
    // to.
    for (const CompareTool tool : {CompareTool::builtIn, CompareTool::fileMerge, CompareTool::kaleidoscope,
                                   CompareTool::beyondCompare, CompareTool::custom}) {
        QString title = CompareTools::displayName(tool);
        if (tool == CompareTool::builtIn)
            title = QStringLiteral("Built-in Visual Diff");
        else if (tool == CompareTool::custom)
            title = QStringLiteral("Custom Command");
        list.items.append({title, toRaw(tool)});
    }
    // A missing setting is looked up as empty text. When no tool comes of the stored text, the
    // built-in one is selected.
    const std::optional<CompareTool> stored
        = compareToolFromRaw(defaults.string(CompareTools::compareToolKey).value_or(QString()));
    list.selected = indexOf(list.items, toRaw(stored.value_or(CompareTool::builtIn)));
    return list;
}
