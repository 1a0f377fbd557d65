/*
 * Finds rows by name for the cursor and the selection, and builds and shows the alerts that file
 * commands share. The row searches go through the pane's filtered items, so an item the filter
 * hides counts as not there. Callers list the pane anew before they look for something just made.
 */
#include "Quillmast/model/items/FileCommandRoutines.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/pane/PaneRowState.h"

void FileCommandRoutines::placeCursor(const QString& name, PaneRowState& pane)
{
    const QList<FileItem>& items = pane.filteredItems();
    for (int row = 0; row < items.size(); ++row) {
        const FileItem& item = items.at(row);
        if (!item.isParentDirectoryEntry() && !item.isGroupHeader() && item.name() == name) {
            pane.setCursorIndex(row);
            return;
        }
    }
}

// Names are compared exactly, letter case included. The rows are collected before the pane is
// touched, so a search without a match leaves both selection and cursor alone.
void FileCommandRoutines::selectItems(const QSet<QString>& names, PaneRowState& pane)
{
    if (names.isEmpty())
        return;
    QSet<int> rows;
    int first = -1;
    const QList<FileItem>& items = pane.filteredItems();
    for (int row = 0; row < items.size(); ++row) {
        const FileItem& item = items.at(row);
        if (item.isParentDirectoryEntry() || item.isGroupHeader() || !names.contains(item.name()))
            continue;
        rows.insert(row);
        if (first < 0)
            first = row;
    }
    if (rows.isEmpty())
        return;
    pane.setSelectedIndices(std::move(rows));
    pane.setCursorIndex(first);
}

Alert FileCommandRoutines::localOnlyAlert(const QString& commandTitle, QObject* parentWindow)
{
    return Alert::message(
        AlertStyle::informational, commandTitle + QStringLiteral(" Isn't Available Here"),
        commandTitle
            + QStringLiteral(" works on files on this computer. It isn't available on servers, "
                             "cloud storage or inside archives."),
        parentWindow);
}

Alert FileCommandRoutines::invalidNameAlert(const QString& name, QObject* parentWindow)
{
    return Alert::message(AlertStyle::informational, QStringLiteral("Invalid Name"),
                          DisplayName::quoted(name)
                              + QStringLiteral(" can't be used as a file name. Names can't contain \"/\"."),
                          parentWindow);
}

// The answer is dropped, as these alerts only inform. The alert is taken by value so that the
// coroutine owns it while the dialog stands; the prompter is a reference and has to outlive the
// task.
QCoro::Task<> FileCommandRoutines::tell(UserPrompter& prompter, Alert alert)
{
    auto asking = prompter.ask(std::move(alert));
    co_await asking;
}
