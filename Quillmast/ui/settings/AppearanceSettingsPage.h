#pragma once

#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class ColorWell;
class NotificationCenter;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class ThemeEditorWindow;
class ThemeManager;
class UserDefaults;
class UserPrompter;

// What the Appearance tab works with; null members and empty functions take
// the application's own.
struct AppearanceSettingsServices
{
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    UserPrompter* prompter = nullptr;
    ThemeManager* themes = nullptr;
    // Runs work after a delay while context lives.
    std::function<void(std::chrono::milliseconds, QObject* context, std::function<void()>)> schedule;
    // Opens a folder in the desktop's file manager.
    std::function<void(const QString&)> openFolder;
    // Shows the font dialog on a font; chosen gets the font the user takes.
    std::function<void(QWidget* parent, const QFont& font, std::function<void(const QFont&)> chosen)>
        showFontPanel;
    // Asks for a Terminal profile; chosen gets its path, unless cancelled.
    std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)> chooseProfile;
    // Whether a font family of exactly that name is installed.
    std::function<bool(const QString&)> isFamilyInstalled;
};

// The Appearance tab of the settings: the theme and the user's own themes,
// light or dark, the active pane's border and emphasis, the split, the
// lists' font, size and row height, and the terminal's font, size, colour
// scheme (with Terminal profiles imported) and cursor. Each control shows
// its setting as the page is built, writes it at once and announces it.
class AppearanceSettingsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds borderRefreshDelay{150};
    static inline const QString fontPanelItem = QStringLiteral("showFontPanel");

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
    QComboBox* terminalFontPopup() const;
    QSlider* terminalFontSizeSlider() const { return m_terminalFontSizeSlider; }
    QComboBox* terminalColorPopup() const;
    QComboBox* cursorPopup() const { return m_cursorPopup; }
    QCheckBox* cursorBlinkCheckbox() const { return m_cursorBlinkCheckbox; }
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
    void terminalFontSizeChanged(int value);
    void populateTerminalColorPopup();
    void terminalColorSchemeChanged();
    void importTerminalScheme();
    // The import of the profile at path, once chosen.
    QCoro::Task<> importTerminalProfile(QString path);
    void terminalCursorShapeChanged();
    void terminalCursorBlinkChanged(bool on);

private:
    QWidget* buildContent();
    void addThemeRows(QVBoxLayout* page);
    void addPaneRows(QVBoxLayout* page);
    void addListRows(QVBoxLayout* page);
    void addTerminalRows(QVBoxLayout* page);
    QHBoxLayout* row(QVBoxLayout* page, const QString& label, QWidget* control);
    QComboBox* popup(const QString& name, int width);
    QSlider* slider(int minimum, int maximum, int value);
    QLabel* valueLabelFor(int tag, const QString& text);
    QComboBox* fontPopupFor(const QStringList& families, const QStringList& titles, const QString& key);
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
    QPointer<QComboBox> m_terminalFontPopup;
    QSlider* m_terminalFontSizeSlider = nullptr;
    QPointer<QComboBox> m_terminalColorPopup;
    QComboBox* m_cursorPopup = nullptr;
    QCheckBox* m_cursorBlinkCheckbox = nullptr;
    QPointer<ThemeEditorWindow> m_themeEditor;
    QString m_fontPanelTarget = QStringLiteral("listFontFamily");
    // Bumped by each border colour change: only the newest delayed refresh posts.
    quint64 m_borderColorChanges = 0;
};
