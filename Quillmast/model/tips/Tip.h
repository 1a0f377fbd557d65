#pragma once

#include "Quillmast/model/keyboard/KeyboardAction.h"

#include <QList>
#include <QString>

#include <optional>

class KeyboardShortcutSettings;

// The group a tip belongs to; its raw value is the title shown.
enum class TipCategory {
    navigation,
    fileOperations,
    search,
    remote,
    git,
    terminal,
    views,
    productivity,
    shortcuts,
    customization,
};

QString toRaw(TipCategory category);
// The category whose display title is raw exactly; none otherwise.
std::optional<TipCategory> tipCategoryFromRaw(const QString& raw);

// One entry of the Tip of the Day. A tip names the keys of the bindings in
// force; its fixed key text is only the fallback for when none of its
// actions has a binding.
struct Tip
{
    static inline const QString placeholder = QStringLiteral("{shortcut}");

    QString title;
    // May hold the placeholder once, where the keys go.
    QString description;
    std::optional<QString> shortcut;
    // In the order their keys are listed.
    QList<KeyboardAction> actions;
    TipCategory category;

    // The bound actions' primary keys joined by " / ", else the fallback.
    std::optional<QString> resolvedShortcut(const KeyboardShortcutSettings& settings) const;
    // The description with the placeholder filled (emptied when there are no keys).
    QString resolvedDescription(const KeyboardShortcutSettings& settings) const;
};
