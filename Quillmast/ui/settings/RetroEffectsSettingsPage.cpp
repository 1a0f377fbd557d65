/*
 * Builds the page from the current settings and connects each control to a handler that stores its
 * new value. The scanline, intensity, glow and flicker controls go through changeRetroEffects,
 * which rewrites one field of a shared record; the text-mode switch has its own setter on the
 * theme manager, and the sound switch is written to the user defaults. Nothing flows back: a
 * setting changed elsewhere does not move the controls of a page already built.
 */
#include "Quillmast/ui/settings/RetroEffectsSettingsPage.h"

#include "Quillmast/ui/settings/SettingsPageParts.h"
#include "Quillmast/ui/theme/CobaltSounds.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ends of the slider in units of intensity; times intensitySteps they give whole positions
// from 100 to 800.
constexpr double minimumIntensity = 0.1;
constexpr double maximumIntensity = 0.8;

// Assigns the whole record back, as every change of one field does.
void changeRetroEffects(ThemeManager& themes, const std::function<void(RetroEffectSettings&)>& change)
{
    // Read afresh for each change: a record kept since the page was built would put back old
    // values of the other fields.
    RetroEffectSettings settings = themes.retroEffects();
    change(settings);
    themes.setRetroEffects(settings);
}

}  // namespace

// Both references are kept and used by the handlers, so the theme manager and the defaults must
// outlive the page.
RetroEffectsSettingsPage::RetroEffectsSettingsPage(ThemeManager& themes, UserDefaults& defaults,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_defaults(defaults)
{
    const RetroEffectSettings settings = m_themes.retroEffects();
    auto* page = new QVBoxLayout(this);
    page->setAlignment(Qt::AlignTop);
    page->setSpacing(0);
    page->setContentsMargins(20, 20, 20, 20);
    page->addWidget(settingsparts::note(QStringLiteral(
        "These effects are only visible when using Cobalt Commander or Nightjar Commander themes.")));
    page->addSpacing(20);

    m_scanlines = checkbox(QStringLiteral("CRT Scanlines"), settings.scanlines, [this](bool on) {
        changeRetroEffects(m_themes, [on](RetroEffectSettings& s) { s.scanlines = on; });
    });
    page->addWidget(m_scanlines);
    page->addSpacing(12);

    auto* intensityRow = new QHBoxLayout;
    intensityRow->setContentsMargins(20, 0, 0, 0);
    intensityRow->setSpacing(10);
    auto* intensityLabel = new QLabel(QStringLiteral("Scanline intensity:"));
    m_intensity = new QSlider(Qt::Horizontal);
    m_intensity->setObjectName(QStringLiteral("scanlineIntensity"));
    m_intensity->setFixedWidth(150);
    m_intensity->setTickPosition(QSlider::NoTicks);
    // Rounded rather than cut, so a product that lands just below a whole number does not lose a
    // step. A stored 0.35 becomes position 350, and a stored 0.95 is clamped to 0.8 and shows at
    // 800.
    m_intensity->setRange(int(std::lround(minimumIntensity * intensitySteps)),
                          int(std::lround(maximumIntensity * intensitySteps)));
    // A stored value outside the range shows at the nearest end and stays stored.
    m_intensity->setValue(int(std::lround(
        std::clamp(settings.scanlineIntensity, minimumIntensity, maximumIntensity) * intensitySteps)));
    intensityLabel->setBuddy(m_intensity);
    intensityRow->addWidget(intensityLabel, 0, Qt::AlignVCenter);
    intensityRow->addWidget(m_intensity, 0, Qt::AlignVCenter);
    intensityRow->addStretch();
    // The label and the slider have no parent until here; adding the row to the page's layout
    // makes them children of the page.
    page->addLayout(intensityRow);
    // Connected only after the range and value are set. Setting the range already moves a new
    // slider from 0 to 100, and that signal would overwrite the stored intensity.
    connect(m_intensity, &QSlider::valueChanged, this, [this](int value) {
        const double intensity = double(value) / intensitySteps;
        changeRetroEffects(m_themes,
                           [intensity](RetroEffectSettings& s) { s.scanlineIntensity = intensity; });
    });
    page->addSpacing(16);

    m_glow = checkbox(QStringLiteral("Phosphor Glow"), settings.phosphorGlow, [this](bool on) {
        changeRetroEffects(m_themes, [on](RetroEffectSettings& s) { s.phosphorGlow = on; });
    });
    page->addWidget(m_glow);
    page->addSpacing(12);
    m_flicker = checkbox(QStringLiteral("Screen Flicker"), settings.screenFlicker, [this](bool on) {
        changeRetroEffects(m_themes, [on](RetroEffectSettings& s) { s.screenFlicker = on; });
    });
    page->addWidget(m_flicker);
    page->addSpacing(12);
    // The doubled ampersand shows as one; a single one would be taken as a mnemonic marker.
    m_sounds = checkbox(QStringLiteral("Bleeps && boops (system sounds on copy / delete / conflict)"),
                        m_defaults.boolForKey(CobaltSounds::enabledKey),
                        [this](bool on) { m_defaults.set(CobaltSounds::enabledKey, on); });
    page->addWidget(m_sounds);
    page->addSpacing(12);
    m_dosResolution = checkbox(QStringLiteral("DOS Resolution (big 80×25 text-mode glyphs)"),
                               m_themes.dosResolution(), [this](bool on) { m_themes.setDosResolution(on); });
    page->addWidget(m_dosResolution);
}

// Returns a box without a parent, so the caller must add it to the layout. The handler may hold
// the bare pointer because the box is itself the sender and the connection ends with it.
QCheckBox* RetroEffectsSettingsPage::checkbox(const QString& title, bool on,
                                              std::function<void(bool)> changed)
{
    auto* box = new QCheckBox(title);
    box->setChecked(on);
    // Only a user's click writes: the mixed state counts as off.
    connect(box, &QCheckBox::clicked, this,
            [box, changed = std::move(changed)] { changed(box->checkState() == Qt::Checked); });
    return box;
}
