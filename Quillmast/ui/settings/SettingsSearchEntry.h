#pragma once

#include <QAbstractItemView>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

// One searchable thing on one settings page: a control by its title, a
// note, or a table with the texts of its rows. Holds its views weakly, so a
// view that goes away leaves a dead target.
struct SettingsSearchEntry
{
    QString tabIdentifier;
    QString page;
    // The cleaned text of the bold heading above it; empty without one.
    QString section;
    // The title shown in the results; empty for a table.
    QString label;
    QStringList help;
    // Item titles of a pop-up, the row label of a titled control.
    QStringList extra;
    QPointer<QWidget> target;
    QPointer<QAbstractItemView> table;
    bool isTable = false;
    // The folded text of each row of the table.
    QStringList tableRows;
    // (top, left) in the page, y growing downwards.
    QPair<int, int> sortKey;
    // Page, section, label, help and extra texts, folded.
    QString searchText;
};

// One row of the result list: a page heading, or a match with the number
// of matching table rows and the query words that select them.
struct SettingsSearchRow
{
    QString page;
    std::shared_ptr<SettingsSearchEntry> entry;
    int matchCount = 0;
    QStringList tableWords;

    bool isPage() const { return !entry; }
};
