#pragma once

#include "Quillmast/ui/theme/CustomThemeColorProperty.h"
#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QHash>
#include <QWidget>

#include <functional>

class ColorWell;
class QPushButton;
class ThemeManager;

// A window that edits the sixteen colours of one user theme, one colour
// well per colour. Each change is saved through the theme manager at once,
// so the window re-colours while the theme is current. Save and Cancel call
// onDismiss and close it; Cancel undoes nothing already saved, and neither
// does the title bar's close button, which calls nothing.
class ThemeEditorWindow : public QWidget
{
    Q_OBJECT

public:
    ThemeEditorWindow(ThemeRecord theme, ThemeManager& themes, std::function<void()> onDismiss,
                      QWidget* parent = nullptr);

    const ThemeRecord& theme() const { return m_theme; }
    ColorWell* colorWell(CustomThemeColorProperty property) const { return m_colorWells.value(property); }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* resetButton() const { return m_reset; }

    void colorChanged(ColorWell* well);
    void saveTheme();
    void cancelEditing();
    // The sixteen colours of the Modern theme; name, id and the rest stay.
    void resetToBase();

private:
    void setupUi();
    QWidget* buildRows();

    ThemeRecord m_theme;
    ThemeManager& m_themes;
    std::function<void()> m_onDismiss;
    QHash<CustomThemeColorProperty, ColorWell*> m_colorWells;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_reset = nullptr;
};
