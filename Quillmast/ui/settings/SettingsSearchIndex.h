#pragma once

#include "Quillmast/ui/settings/SettingsSearchEntry.h"

#include <QList>

#include <functional>

class QAbstractItemView;

// Turns a settings page into search entries by walking its widgets: a
// button by its title; a pop-up, field or slider by the label to its left
// on the same row, else its placeholder or tooltip; a note under a control
// as that control's help; a bold label as the heading of the rows below; a
// table as one entry whose rows are searched too. Any control a page adds
// is thus found without further work.
class SettingsSearchIndex
{
public:
    using RowTexts = std::function<QStringList(QAbstractItemView* table)>;

    // The entries of one page, in position order; root is laid out already.
    static QList<std::shared_ptr<SettingsSearchEntry>> indexTab(QWidget* root, const QString& identifier,
                                                                const QString& page, const RowTexts& rowTexts);
    // The first line, trimmed, less a trailing "…", "..." and ":", at most
    // 90 characters ("Throttle local copies to:" -> "Throttle local copies to").
    static QString cleanSearchLabel(const QString& text);
    // The folded texts of a table's first 5,000 rows: its columns' display
    // texts, or the texts of a cell's widget, joined by spaces.
    static QStringList modelRowTexts(QAbstractItemView* table);
    // A pop-up's selected title, a button's title, a field's text, for the
    // widget and every child, depth first.
    static void collectSearchText(QWidget* widget, QStringList& into);
};
