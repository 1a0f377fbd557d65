#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QSet>
#include <QString>

class KeyboardShortcutSettings;
struct MenuEntry;

// The keyboard cheat sheet's content, read from the live bindings each time
// it is built: every bound action with its keys, grouped by category, then
// per main menu the keys of its items that no action already shows.
class ShortcutSheet
{
public:
    struct Row
    {
        QString keys;
        QString name;
        bool operator==(const Row&) const = default;
    };
    struct Section
    {
        QString title;
        QList<Row> rows;
    };

    static QList<Section> build(const KeyboardShortcutSettings& shortcuts, const QList<MenuEntry>& menus);

private:
    static QList<Section> actionSections(const KeyboardShortcutSettings& shortcuts, QSet<QString>& shown);
    static void collectMenuRows(const QList<MenuEntry>& entries,
                                const QHash<const MenuEntry*, QKeyCombination>& keys, QSet<QString>& shown,
                                QList<Row>& rows);
};
