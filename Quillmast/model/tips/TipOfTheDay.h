#pragma once

#include "Quillmast/model/tips/Tip.h"

#include <QList>
#include <QString>

#include <optional>

class KeyboardShortcutSettings;
class UserDefaults;

// What the Tip of the Day window shows: one tip at a time, paged with
// Next and Previous, which wrap around. Each run goes on with the tip after
// the one seen last, kept under "lastTipIndex". GUI thread only.
class TipOfTheDay
{
public:
    static inline const QString showTipsOnLaunchKey = QStringLiteral("showTipsOnLaunch");
    static inline const QString lastTipIndexKey = QStringLiteral("lastTipIndex");

    // Starts at the tip after the stored one and stores where it is.
    TipOfTheDay(UserDefaults& defaults, const KeyboardShortcutSettings& shortcuts);
    TipOfTheDay(UserDefaults& defaults, const KeyboardShortcutSettings& shortcuts, QList<Tip> tips);

    int currentIndex() const { return m_index; }
    int count() const { return int(m_tips.size()); }
    const Tip& currentTip() const { return m_tips.at(m_index); }

    void next();
    void previous();

    // The category's title in upper case.
    QString categoryText() const;
    QString title() const { return currentTip().title; }
    // With the keys in place of the placeholder.
    QString description() const;
    // The keys for the shortcut box; none hides it.
    std::optional<QString> shortcutText() const;
    // "2 of 145".
    QString counterText() const;
    // "First" on the last tip, else "Next".
    QString nextTitle() const;
    // "Last" on the first tip, else "Previous".
    QString previousTitle() const;

    // Absent reads as true.
    static bool shouldShowOnLaunch(const UserDefaults& defaults);
    static void setShouldShowOnLaunch(UserDefaults& defaults, bool show);
    static void resetToShowOnLaunch(UserDefaults& defaults);

private:
    void store();

    UserDefaults& m_defaults;
    const KeyboardShortcutSettings& m_shortcuts;
    QList<Tip> m_tips;
    int m_index = 0;
};
