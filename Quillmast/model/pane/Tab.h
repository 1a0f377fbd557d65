#pragma once

#include <QString>
#include <QUuid>

#include <iosfwd>

// One tab of a pane: its folder and label. The id keys the pane's per-tab
// tables; equality compares every field, so a flipped loading mark is a change.
struct Tab
{
    QUuid id;
    QString path;
    QString title;
    bool isLoading = false;

    // A fresh id, titled by the last component of path ("/" stays "/").
    explicit Tab(QString path, bool isLoading = false);

    bool operator==(const Tab&) const = default;
};

void PrintTo(const Tab& tab, std::ostream* os);
