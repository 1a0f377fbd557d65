#pragma once

#include "Quillmast/ui/settings/AppearanceSettingsServices.h"
#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>

class ColorWell;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QVBoxLayout;
class TerminalAppearanceSection;
class ThemeEditorWindow;

// The Appearance tab of the settings: the theme and the user's own themes,
// light or dark, the active pane's border and emphasis, the split, the
// lists' font, size and row height, and the terminal's rows. Each control
// shows its setting as the page is built, writes it at once and announces
// it.
class AppearanceSettingsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds borderRefreshDelay{150};

    explicit AppearanceSettingsPage(AppearanceSettingsServices services, QWidget* parent = nullptr);
    ~AppearanceSettingsPage() override;

    QComboBox* themePopup() const;
    QComboBox* appearancePopup() const { return m_appearancePopup; }
    QComboBox* borderPopup() const { return m_borderPopup; }
    ColorWell* paneBorderColorWell() const;
    QCheckBox* emphasisCheckbox() const { return m_emphasisCheckbox; }
    QComboBox* splitPopup() const { return m_splitPopup; }
    QComboBox* fontPopup() const;
    QSlider* fontSizeSlider() const { return m_fontSizeSlider; }
    QSlider* rowHeightSlider() const { return m_rowHeightSlider; }
    TerminalAppearanceSection& terminal() const { return *m_terminal; }
    // The label beside a slider, by its tag: 1001, 1002 or 1003.
    QLabel* valueLabel(int tag) const;
    ThemeEditorWindow* themeEditor() const;
    QString fontPanelTarget() const { return m_fontPanelTarget; }

    void themeChanged();
    QCoro::Task<> editThemeColors();
    QCoro::Task<> createNewTheme();
    QCoro::Task<> deleteCurrentTheme();
    void openThemeEditor(const ThemeRecord& theme);
    void revealThemesFolder();
    void reloadDiskThemes();
    void refreshThemePopup();
    void appearanceOverrideChanged();
    void paneBorderWidthChanged();
    void paneBorderColorChanged(const QColor& color);
    void postPaneBorderRefresh();
    void resetPaneBorderColor();
    QColor effectivePaneBorderColor() const;
    void toggleEmphasizeActivePane(bool on);
    void splitOrientationChanged();
    void fontFamilyChanged();
    void terminalFontFamilyChanged();
    // The font dialog's choice; only its family is taken, on the next turn
    // of the event loop.
    void changeFont(const QFont& font);
    void fontSizeChanged(int value);
    void rowHeightChanged(int value);

private:
    QWidget* buildContent();
    void addThemeRows(QVBoxLayout* page);
    void addPaneRows(QVBoxLayout* page);
    void addListRows(QVBoxLayout* page);
    void familyChosen(QComboBox* popup, const QString& key, double size, const QString& notification);
    void makeCurrentCustomTheme(ThemeRecord theme);
    void post(const QString& notification);

    AppearanceSettingsServices m_services;
    QPointer<QComboBox> m_themePopup;
    QComboBox* m_appearancePopup = nullptr;
    QComboBox* m_borderPopup = nullptr;
    QPointer<ColorWell> m_paneBorderColorWell;
    QCheckBox* m_emphasisCheckbox = nullptr;
    QComboBox* m_splitPopup = nullptr;
    QPointer<QComboBox> m_fontPopup;
    QSlider* m_fontSizeSlider = nullptr;
    QSlider* m_rowHeightSlider = nullptr;
    TerminalAppearanceSection* m_terminal = nullptr;
    QPointer<ThemeEditorWindow> m_themeEditor;
    QString m_fontPanelTarget = QStringLiteral("listFontFamily");
    // Bumped by each border colour change: only the newest delayed refresh posts.
    quint64 m_borderColorChanges = 0;
};
