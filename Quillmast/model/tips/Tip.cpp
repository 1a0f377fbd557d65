/*
 * Turns tip categories into titles and back, and fills a tip's text with the keys now bound to its
 * actions.
 */
#include "Quillmast/model/tips/Tip.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"

#include <QStringList>

#include <array>

namespace {

// The order must follow TipCategory, since toRaw uses the enumerator's value as index: git is 4
// and gives "Git".
constexpr std::array kCategoryTitles{
    u"Navigation", u"File Operations", u"Search",       u"Remote Connections", u"Git",
    u"Terminal",   u"Views & Panels",  u"Productivity", u"Shortcuts",          u"Customization",
};

}  // namespace

QString toRaw(TipCategory category)
{
    return QString::fromUtf16(kCategoryTitles[std::size_t(category)]);
}

std::optional<TipCategory> tipCategoryFromRaw(const QString& raw)
{
    for (std::size_t index = 0; index < kCategoryTitles.size(); ++index) {
        if (raw == QString::fromUtf16(kCategoryTitles[index]))
            return TipCategory(index);
    }
    return std::nullopt;
}

std::optional<QString> Tip::resolvedShortcut(const KeyboardShortcutSettings& settings) const
{
    QStringList keys;
    for (const KeyboardAction action : actions) {
        // Actions without a binding are skipped, so no empty part appears between the separators.
        if (const std::optional<CustomKeyboardShortcut> bound = settings.primaryShortcut(action))
            keys.append(bound->displayString());
    }
    if (!keys.isEmpty())
        return keys.join(QStringLiteral(" / "));
    return shortcut;
}

QString Tip::resolvedDescription(const KeyboardShortcutSettings& settings) const
{
    // Works on a copy, because replace changes the string in place.
    QString text = description;
    return text.replace(placeholder, resolvedShortcut(settings).value_or(QString()));
}
