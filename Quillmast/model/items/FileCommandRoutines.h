#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

struct Alert;
class PaneRowState;
class QObject;
class UserPrompter;

// The small routines the file commands of a pane share: the free-name test
// on the local disk, selecting new items by name, and the alerts that end a
// command before it changed anything.
class FileCommandRoutines
{
public:
    // Puts the cursor on the first row bearing the name; nothing when none does.
    static void placeCursor(const QString& name, PaneRowState& pane);
    // Selects exactly the rows bearing these names and puts the cursor on the
    // first of them; nothing changes when none is listed.
    static void selectItems(const QSet<QString>& names, PaneRowState& pane);

    // "<title> Isn't Available Here", for a command that works on local files only.
    static Alert localOnlyAlert(const QString& commandTitle, QObject* parentWindow = nullptr);
    // "Invalid Name" for a name that cannot name a file.
    static Alert invalidNameAlert(const QString& name, QObject* parentWindow = nullptr);
    static QCoro::Task<> tell(UserPrompter& prompter, Alert alert);
};
