#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QSlider;
class ThemeManager;
class UserDefaults;

// The Retro Effects tab of the settings: the CRT overlay's scanlines, their
// intensity, glow and flicker, the retro event sounds and the text-mode
// resolution of the retro themes. Each control shows its setting as the
// page is built and writes it at once; the theme manager announces what it
// stores. Every control stays enabled whatever theme is current.
class RetroEffectsSettingsPage : public QWidget
{
    Q_OBJECT

public:
    // The slider's steps per unit of intensity.
    static constexpr int intensitySteps = 1000;

    RetroEffectsSettingsPage(ThemeManager& themes, UserDefaults& defaults, QWidget* parent = nullptr);

    QCheckBox* scanlinesCheckbox() const { return m_scanlines; }
    QSlider* intensitySlider() const { return m_intensity; }
    QCheckBox* glowCheckbox() const { return m_glow; }
    QCheckBox* flickerCheckbox() const { return m_flicker; }
    QCheckBox* soundsCheckbox() const { return m_sounds; }
    QCheckBox* dosResolutionCheckbox() const { return m_dosResolution; }

private:
    QCheckBox* checkbox(const QString& title, bool on, std::function<void(bool)> changed);

    ThemeManager& m_themes;
    UserDefaults& m_defaults;
    QCheckBox* m_scanlines = nullptr;
    QSlider* m_intensity = nullptr;
    QCheckBox* m_glow = nullptr;
    QCheckBox* m_flicker = nullptr;
    QCheckBox* m_sounds = nullptr;
    QCheckBox* m_dosResolution = nullptr;
};
