#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QSlider;
class QVBoxLayout;
class QWidget;
struct AppearanceSettingsServices;

// The Appearance tab's terminal rows: font, size, colour scheme (with
// Terminal profiles imported) and cursor. The font popup's dialog is the
// page's, which it shares with the lists' font.
class TerminalAppearanceSection : public QObject
{
    Q_OBJECT

public:
    // services belong to page, which holds this section.
    TerminalAppearanceSection(const AppearanceSettingsServices& services, QWidget* page);

    void addRows(QVBoxLayout* page);

    QComboBox* fontPopup() const { return m_fontPopup; }
    QSlider* fontSizeSlider() const { return m_fontSizeSlider; }
    QComboBox* colorPopup() const { return m_colorPopup; }
    QComboBox* cursorPopup() const { return m_cursorPopup; }
    QCheckBox* cursorBlinkCheckbox() const { return m_cursorBlinkCheckbox; }
    // The stored font size, 12 when there is no usable one.
    double fontSize() const;

    void fontSizeChanged(int value);
    void populateColorPopup();
    void colorSchemeChanged();
    void importScheme();
    // The import of the profile at path, once chosen.
    QCoro::Task<> importProfile(QString path);
    void cursorShapeChanged();
    void cursorBlinkChanged(bool on);

private:
    void addFontRows(QVBoxLayout* page);
    void addColorRow(QVBoxLayout* page);
    void addCursorRow(QVBoxLayout* page);
    void posted();

    const AppearanceSettingsServices& m_services;
    QWidget* m_page;
    QComboBox* m_fontPopup = nullptr;
    QSlider* m_fontSizeSlider = nullptr;
    QComboBox* m_colorPopup = nullptr;
    QComboBox* m_cursorPopup = nullptr;
    QCheckBox* m_cursorBlinkCheckbox = nullptr;
};
