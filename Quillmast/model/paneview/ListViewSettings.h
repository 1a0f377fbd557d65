#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The user's settings that decide how a pane's list looks and reacts, each
// read anew on every use. A value of the wrong type counts as absent.
class ListViewSettings
{
public:
    static inline const QString emphasizeActivePaneKey = QStringLiteral("emphasizeActivePane");
    static inline const QString activePaneBorderWidthKey = QStringLiteral("activePaneBorderWidth");
    static inline const QString activePaneBorderColorKey = QStringLiteral("activePaneBorderColor");
    static inline const QString clickToSwitchPaneKey = QStringLiteral("clickToSwitchPane");
    static inline const QString listFontSizeKey = QStringLiteral("listFontSize");
    static inline const QString listFontFamilyKey = QStringLiteral("listFontFamily");
    static inline const QString listRowHeightKey = QStringLiteral("listRowHeight");
    // The listFontFamily value that means the desktop's own font.
    static inline const QString systemFontFamily = QStringLiteral("System");

    explicit ListViewSettings(const UserDefaults& defaults);

    // Whether the inactive pane is dimmed; true when absent.
    bool emphasizesActivePane() const;
    // The active pane's border width; 2 when absent, never below 0.
    double activePaneBorderWidth() const;
    // The active pane's border colour code; none when absent or empty.
    std::optional<QString> activePaneBorderColor() const;
    // Whether a click in a pane makes it active; true when absent.
    bool clickToSwitchPane() const;
    // The list font size in pixels; none below 1 (the theme's size then).
    std::optional<int> listFontSize() const;
    // The list font family; "System" when absent.
    QString listFontFamily() const;
    // The row height in pixels; none at 0 or less (the theme's then).
    std::optional<int> listRowHeight() const;

private:
    const UserDefaults& m_defaults;
};
