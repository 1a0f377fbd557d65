/*
 * Builds the terminal rows of a settings page from the user defaults and turns the user's changes
 * into writes to those defaults. The handlers store the value first and then call posted(), so
 * whoever listens for the notification finds it already in place. The control pointers are null
 * until addRows has run, so populateColorPopup and a profile import need it to run first. An
 * import reads the file on the I/O pool, comes back to store and select the scheme, and refills
 * the colour popup.
 */
#include "Quillmast/ui/settings/TerminalAppearanceSection.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/terminal/TerminalConfig.h"
#include "Quillmast/model/terminal/TerminalProfile.h"
#include "Quillmast/ui/settings/AppearanceSettingsServices.h"
#include "Quillmast/ui/settings/FontFamilyPopup.h"
#include "Quillmast/ui/settings/SettingsPageParts.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using namespace settingsparts;

namespace {

// fontSizeChanged looks the value label up by this number's text, "1003", as an object name, so
// addFontRows has to hand valueLabel the same number.
constexpr int fontSizeTag = 1003;

}  // namespace

TerminalAppearanceSection::TerminalAppearanceSection(const AppearanceSettingsServices& services,
                                                     QWidget* page)
    : QObject(page)
    , m_services(services)
    , m_page(page)
{
}

void TerminalAppearanceSection::addRows(QVBoxLayout* page)
{
    page->addWidget(sectionTitle(QStringLiteral("Terminal")));
    addFontRows(page);
    addColorRow(page);
    addCursorRow(page);
}

void TerminalAppearanceSection::addFontRows(QVBoxLayout* page)
{
    const QString key = TerminalConfig::fontFamilyKey;
    m_fontPopup
        = fontfamilypopup::make(fontfamilypopup::terminalFamilies(), key,
                                m_services.app.defaults->string(key).value_or(fontfamilypopup::systemFamily),
                                m_services.isFamilyInstalled);
    row(page, QStringLiteral("Terminal font:"), m_fontPopup);

    const double stored = storedNumber(*m_services.app.defaults, TerminalConfig::fontSizeKey).value_or(0);
    // NaN compares false with everything, so the test for zero or less would let it through by
    // itself.
    const double size = std::isnan(stored) || stored <= 0 ? 12 : stored;
    const std::optional<qint64> shown = truncated(size);
    // The slider is held to 8 to 24 while the label keeps the stored size: a stored 40 puts the
    // slider at 24 beside "40 pt".
    m_fontSizeSlider = tickedSlider(8, 24, int(std::clamp<qint64>(shown.value_or(24), 8, 24)));
    m_fontSizeSlider->setObjectName(TerminalConfig::fontSizeKey);
    // Connected once the slider has its start value, so building the row doesn't overwrite a
    // stored size that the slider can't show.
    connect(m_fontSizeSlider, &QSlider::valueChanged, this, &TerminalAppearanceSection::fontSizeChanged);
    const QString text = (shown ? QString::number(*shown) : QString::number(size)) + QStringLiteral(" pt");
    row(page, QStringLiteral("Terminal font size:"), m_fontSizeSlider)
        ->insertWidget(2, valueLabel(fontSizeTag, text));
}

void TerminalAppearanceSection::addColorRow(QVBoxLayout* page)
{
    m_colorPopup = popup(TerminalConfig::colorSchemeKey, 200);
    populateColorPopup();
    // activated is sent for the user's choice and not for setCurrentIndex or clear, so refilling
    // the popup writes nothing.
    connect(m_colorPopup, &QComboBox::activated, this, &TerminalAppearanceSection::colorSchemeChanged);
    QHBoxLayout* line = row(page, QStringLiteral("Color scheme:"), m_colorPopup);
    auto* import = new QPushButton(QStringLiteral("Import from Terminal…"));
    import->setObjectName(QStringLiteral("Import from Terminal…"));
    connect(import, &QPushButton::clicked, this, &TerminalAppearanceSection::importScheme);
    line->insertWidget(line->count() - 1, import);
}

void TerminalAppearanceSection::addCursorRow(QVBoxLayout* page)
{
    m_cursorPopup = popup(TerminalConfig::cursorShapeKey, 200);
    m_cursorPopup->addItem(QStringLiteral("Block"), QStringLiteral("block"));
    m_cursorPopup->addItem(QStringLiteral("Underline"), QStringLiteral("underline"));
    m_cursorPopup->addItem(QStringLiteral("Bar (I-beam)"), QStringLiteral("bar"));
    const TerminalConfig config(*m_services.app.defaults);
    // The item data above must be spelled as toRaw gives it; otherwise findData returns -1 and the
    // popup shows no selection.
    m_cursorPopup->setCurrentIndex(m_cursorPopup->findData(toRaw(config.cursorShape())));
    connect(m_cursorPopup, &QComboBox::activated, this, &TerminalAppearanceSection::cursorShapeChanged);
    QHBoxLayout* line = row(page, QStringLiteral("Cursor style:"), m_cursorPopup);
    m_cursorBlinkCheckbox = new QCheckBox(QStringLiteral("Blink cursor"));
    m_cursorBlinkCheckbox->setObjectName(TerminalConfig::cursorBlinkKey);
    m_cursorBlinkCheckbox->setChecked(config.cursorBlink());
    connect(m_cursorBlinkCheckbox, &QCheckBox::clicked, this, &TerminalAppearanceSection::cursorBlinkChanged);
    // The spacing makes the row one item longer, so the second count() - 1 lands after it: with
    // three items the spacing goes to 2, the checkbox to 3 and the old last item ends at 4.
    line->insertSpacing(line->count() - 1, 2);
    line->insertWidget(line->count() - 1, m_cursorBlinkCheckbox);
}

double TerminalAppearanceSection::fontSize() const
{
    const double size = storedNumber(*m_services.app.defaults, TerminalConfig::fontSizeKey).value_or(0);
    // isfinite turns away both NaN and infinity. There is no clamp to the slider's range, so a
    // stored 40 is returned as 40.
    return std::isfinite(size) && size > 0 ? size : 12;
}

void TerminalAppearanceSection::posted()
{
    m_services.app.notifications->post(TerminalConfig::appearanceChanged);
}

void TerminalAppearanceSection::fontSizeChanged(int value)
{
    m_services.app.defaults->set(TerminalConfig::fontSizeKey, double(value));
    if (auto* label = m_page->findChild<QLabel*>(QString::number(fontSizeTag)))
        label->setText(QString::number(value) + QStringLiteral(" pt"));
    posted();
}

void TerminalAppearanceSection::populateColorPopup()
{
    m_colorPopup->clear();
    const TerminalConfig config(*m_services.app.defaults);
    for (const TerminalColorScheme& scheme : TerminalColorScheme::builtIns() + config.importedSchemes())
        m_colorPopup->addItem(scheme.name, scheme.name);
    const QString chosen = m_services.app.defaults->string(TerminalConfig::colorSchemeKey)
                               .value_or(TerminalColorScheme::defaultScheme().name);
    // Schemes are matched by name. If the chosen one isn't in the list, the popup stays on its
    // first item and the stored name is left alone.
    if (const int index = m_colorPopup->findData(chosen); index >= 0)
        m_colorPopup->setCurrentIndex(index);
}

void TerminalAppearanceSection::colorSchemeChanged()
{
    const QVariant value = m_colorPopup->currentData();
    if (value.typeId() != QMetaType::QString)
        return;
    m_services.app.defaults->set(TerminalConfig::colorSchemeKey, value.toString());
    posted();
}

void TerminalAppearanceSection::importScheme()
{
    // The chooser may answer after the page is gone, so the callback goes through a guarded
    // pointer. The task it starts is dropped; a QCoro task runs on without its handle.
    QPointer<TerminalAppearanceSection> self(this);
    m_services.chooseProfile(m_page->window(), [self](const QString& path) {
        if (self && !path.isEmpty())
            self->importProfile(path);
    });
}

// path is taken by value because the coroutine still needs it after it has been suspended.
QCoro::Task<> TerminalAppearanceSection::importProfile(QString path)
{
    QPointer<TerminalAppearanceSection> self(this);
    auto reading = onIoPool([path] { return TerminalProfile::imported(path); });
    const std::optional<TerminalColorScheme> scheme = co_await reading;
    if (!self)
        co_return;
    if (!scheme) {
        // Nothing of this section is used after this wait, so self isn't checked again.
        co_await m_services.context->prompter->ask(
            Alert::message(AlertStyle::warning, QStringLiteral("Could Not Import Profile"),
                           QStringLiteral("“") + QFileInfo(path).fileName()
                               + QStringLiteral("” isn’t a readable Terminal.app profile."),
                           m_page->window()));
        co_return;
    }
    // The selection takes its name from the scheme addImportedScheme returns, so that it matches
    // the stored entry.
    const TerminalColorScheme stored = TerminalConfig(*m_services.app.defaults).addImportedScheme(*scheme);
    m_services.app.defaults->set(TerminalConfig::colorSchemeKey, stored.name);
    // Runs after the key is set, so the refill selects the new scheme. It doesn't trigger
    // colorSchemeChanged, hence the separate posted().
    populateColorPopup();
    posted();
}

void TerminalAppearanceSection::cursorShapeChanged()
{
    const QVariant value = m_cursorPopup->currentData();
    if (value.typeId() != QMetaType::QString)
        return;
    m_services.app.defaults->set(TerminalConfig::cursorShapeKey, value.toString());
    posted();
}

void TerminalAppearanceSection::cursorBlinkChanged(bool on)
{
    m_services.app.defaults->set(TerminalConfig::cursorBlinkKey, on);
    posted();
}
