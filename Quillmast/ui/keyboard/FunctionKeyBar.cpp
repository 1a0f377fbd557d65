/*
 * Draws a row of ten function key buttons with an admin marker at the end and emits
 * functionKeyPressed on a click. One index addresses a key's entry in functionKeys, its button and
 * its title label, so the three lists must keep the same order. Titles are rich text with the
 * colours and the shortened label built in; a change of theme, width, visibility or enabled state
 * therefore goes through updateTitle, which combines fittingLabel and titleText.
 */
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"

#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Gives "#AARRGGBB", so alpha is kept: opaque white becomes "#ffffffff".
QString colorCode(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// Disabled keys keep their layout and fade to this much of their colour,
// as far as it leaves them readable.
constexpr double disabledOpacity = 0.4;
// The usual thresholds for text, and for disabled text still meant to be read.
constexpr double enabledContrast = 4.5;
constexpr double disabledContrast = 3.0;

// weight of a, the rest of b; both opaque.
QColor mixed(const QColor& a, const QColor& b, double weight)
{
    // Each channel is weighted alone: white over black at a weight of 0.4 gives 0.4 in all three,
    // a dark grey.
    return QColor::fromRgbF(float(a.redF() * weight + b.redF() * (1 - weight)),
                            float(a.greenF() * weight + b.greenF() * (1 - weight)),
                            float(a.blueF() * weight + b.blueF() * (1 - weight)));
}

// Flattens a translucent colour with its alpha as the weight: black at alpha 0.5 over white gives
// a mid grey. The alpha of under is ignored, so under has to be opaque.
QColor over(const QColor& top, const QColor& under)
{
    return mixed(top.toRgb(), under.toRgb(), top.alphaF());
}

// A block drawn on the bar, faded into it when its key is disabled.
QColor blockColor(const QColor& block, const QColor& bar, bool enabled)
{
    const QColor drawn = over(block, bar);
    return enabled ? drawn : mixed(drawn, bar.toRgb(), disabledOpacity);
}

// Text on under: the theme's colour made readable; when disabled, faded
// towards under but never below disabledContrast against it.
QColor textColor(const QColor& color, const QColor& under, bool enabled)
{
    // The colour is flattened first, so that contrast is measured on what is actually seen.
    const QColor full = ColorCodes::readable(over(color, under), under, enabledContrast);
    if (enabled)
        return full;
    constexpr int steps = 6;
    // Tries the weights 0.4, 0.5 and so on up to 0.9, faintest first, and takes the first that
    // reaches the contrast of 3. If even 0.9 falls short, the disabled text keeps its full colour.
    for (int step = 0; step < steps; ++step) {
        const QColor faded = mixed(full, under, disabledOpacity + (1 - disabledOpacity) * step / steps);
        if (ColorCodes::contrastRatio(faded, under) >= disabledContrast)
            return faded;
    }
    return full;
}

// Escaping has to come before the blanks are replaced, or the ampersand of each &nbsp; would be
// escaped as well and show up as text.
QString span(const QString& text, const QColor& color, const std::optional<QColor>& background = {})
{
    QString style = QStringLiteral("color:%1;").arg(colorCode(color));
    if (background)
        style += QStringLiteral("background-color:%1;").arg(colorCode(*background));
    // Rich text folds plain blanks at the ends of a run.
    const QString html = text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, html);
}

}  // namespace

const QList<FunctionKeyBar::Entry>& FunctionKeyBar::functionKeys()
{
    // Built once, at the first call, and shared by all bars.
    static const QList<Entry> keys = [] {
        const FunctionKey order[]
            = {FunctionKey::f1Help, FunctionKey::f2Rename, FunctionKey::f3View,  FunctionKey::f4Edit,
               FunctionKey::f5Copy, FunctionKey::f6Move,   FunctionKey::f7Mkdir, FunctionKey::f8Delete,
               FunctionKey::f9Diff, FunctionKey::f10Quit};
        QList<Entry> entries;
        for (const FunctionKey key : order) {
            const CommandInfo& info = CommandTable::info(ResponderActions::command(key));
            // The number comes from the enum's value plus one, so f5Copy has to be 4 to read "F5".
            // Reordering FunctionKey would mislabel the keys.
            entries.append({QStringLiteral("F%1").arg(int(key) + 1), info.keyLabel, key, info.title});
        }
        return entries;
    }();
    return keys;
}

int FunctionKeyBar::buttonHeight(const Theme& theme)
{
    // Font size plus 10, rounded, but at least 22: size 13 gives 23, while size 11 gives 21 and is
    // raised to 22.
    return std::max(22, int(std::lround(ThemeFonts::size(theme.functionKeyFont()) + 10)));
}

FunctionKeyBar::FunctionKeyBar(ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
{
    setObjectName(QStringLiteral("FunctionKeyBar"));
    // Needed for the bar to fill itself with the palette's window colour, which shows in the gaps
    // between the buttons.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(1);
    for (int index = 0; index < functionKeys().size(); ++index)
        layout->addWidget(makeButton(index), 1);
    // The spacer of 7 and the layout's own spacing of 1 make a gap of 8 before the marker.
    layout->addSpacing(8 - layout->spacing());

    m_adminIndicator = new QLabel(this);
    m_adminIndicator->setObjectName(QStringLiteral("adminIndicator"));
    m_adminIndicator->setAlignment(Qt::AlignCenter);
    m_adminIndicator->setMinimumWidth(50);
    m_adminIndicator->setFont(ThemeFonts::monospacedSystemFont(10, QFont::Bold));
    // The buttons keep their width when the marker hides.
    QSizePolicy policy = m_adminIndicator->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_adminIndicator->setSizePolicy(policy);
    layout->addWidget(m_adminIndicator, 0, Qt::AlignVCenter);

    // Has to follow the loop above, as applyTheme walks the buttons and titles that makeButton
    // appended.
    applyTheme();
    setAdminModeOn(false);
    connect(&m_themes, &ThemeManager::themeDidChange, this, &FunctionKeyBar::applyTheme);
}

QPushButton* FunctionKeyBar::makeButton(int index)
{
    auto* button = new QPushButton(this);
    button->setObjectName(functionKeys().at(index).key);
    button->setFlat(true);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(functionKeys().at(index).title);
    // Ignoring the width hint lets the equal stretch factors alone divide the bar, so a long label
    // cannot widen its key.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A push button shows plain text only; the two-coloured title sits on it.
    auto* title = new QLabel(button);
    title->setTextFormat(Qt::RichText);
    title->setAlignment(Qt::AlignCenter);
    // The label covers the button, so mouse events have to pass through it for the button to be
    // clicked.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(title);
    connect(button, &QPushButton::clicked, this,
            [this, index] { Q_EMIT functionKeyPressed(functionKeys().at(index).command); });
    // Appended in the order of the calls, which keeps the position in both lists equal to index.
    m_buttons.append(button);
    m_titles.append(title);
    return button;
}

QString FunctionKeyBar::buttonTitle(int index) const
{
    return m_titles.at(index)->text();
}

void FunctionKeyBar::setCommandEnabled(FunctionKey key, bool enabled)
{
    for (int index = 0; index < functionKeys().size(); ++index) {
        // The title is rebuilt only on a real change. It cannot follow the button by itself,
        // because the faded colours are written into its text. A key without a button here changes
        // nothing.
        if (functionKeys().at(index).command == key && m_buttons.at(index)->isEnabled() != enabled) {
            m_buttons.at(index)->setEnabled(enabled);
            updateTitle(index);
        }
    }
}

bool FunctionKeyBar::showsWholeLabel(int index) const
{
    // Measures anew instead of reading the title. While the bar is hidden fittingLabel returns the
    // full label, so the answer is then true.
    return fittingLabel(index, *m_themes.currentTheme()) == functionKeys().at(index).label;
}

void FunctionKeyBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (int index = 0; index < m_buttons.size(); ++index)
        updateTitle(index);
}

void FunctionKeyBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Titles set while the bar was hidden hold the full label; now that it is visible they can be
    // measured and shortened.
    for (int index = 0; index < m_buttons.size(); ++index)
        updateTitle(index);
}

void FunctionKeyBar::updateTitle(int index)
{
    // Holding the shared pointer keeps the theme alive while references to it are passed on.
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    m_titles[index]->setText(titleText(functionKeys().at(index), fittingLabel(index, *theme), *theme,
                                       m_buttons[index]->isEnabled()));
}

// The label elided to what the button leaves beside its key, so a narrow
// window shows "F2 Ren…" rather than a label cut off mid-letter.
QString FunctionKeyBar::fittingLabel(int index, const Theme& theme) const
{
    const Entry& entry = functionKeys().at(index);
    // Until the bar is laid out the buttons have no width of their own.
    if (!isVisible())
        return entry.label;
    const QFont font = theme.functionKeyFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    const QMargins margins = m_buttons[index]->layout()->contentsMargins();
    // The key is measured in bold, as titleText draws it, and the two blanks are the most that
    // titleText puts around a label. A button 80 wide with margins of 2 and 2, a key of 16 and
    // blanks of 8 leaves 52. A negative rest counts as 0.
    const int room = m_buttons[index]->width() - margins.left() - margins.right()
        - QFontMetrics(bold).horizontalAdvance(entry.key) - metrics.horizontalAdvance(QStringLiteral("  "));
    return metrics.elidedText(entry.label, Qt::ElideRight, std::max(room, 0));
}

void FunctionKeyBar::followAdminMode(NotificationCenter& center, const AdminModeManager& manager)
{
    // Reads the state once now, since the observer hears only of later changes. The manager is
    // captured by reference and must outlive the observation.
    setAdminModeOn(manager.alwaysUseAdminForSession());
    center.addObserver(
        this, AdminModeManager::adminModeDidChangeNotification, nullptr,
        [this, &manager](const Notification&) { setAdminModeOn(manager.alwaysUseAdminForSession()); });
}

void FunctionKeyBar::setAdminModeOn(bool on)
{
    m_adminIndicator->setText(on ? QStringLiteral(" ADMIN ") : QString());
    m_adminIndicator->setStyleSheet(
        on ? QStringLiteral("color: white; background-color: %1; border-radius: 3px;")
                 .arg(colorCode(systemColor(SystemColor::systemOrange)))
           : QString());
    m_adminIndicator->setVisible(on);
}

// Retro themes give the label a block of its own colour and drop the "F"
// from the key ("5 Copy "); the others show "F5 Copy".
QString FunctionKeyBar::titleText(const Entry& entry, const QString& label, const Theme& theme,
                                  bool enabled) const
{
    const std::optional<QColor> labelBackground = theme.functionKeyLabelBackground();
    // A theme without its own bar colour uses that of the status bar; applyTheme chooses the same
    // way, so contrast is measured against the background really shown.
    const QColor bar = theme.functionKeyBarBackground().value_or(theme.statusBarBackground());
    QString key = entry.key;
    // Only the leading letter goes: "F10" becomes "10".
    if (labelBackground && key.startsWith(QLatin1Char('F')))
        key.remove(0, 1);
    const QString keyRun
        = QStringLiteral("<b>%1</b>").arg(span(key, textColor(theme.functionKeyColor(), bar, enabled)));
    // With no label the key stands alone, so no empty coloured block is drawn.
    if (label.isEmpty())
        return keyRun;
    if (!labelBackground)
        return keyRun + span(QLatin1Char(' ') + label, textColor(theme.statusBarForeground(), bar, enabled));
    // The text is matched to the block as drawn, already faded when the key is disabled, and not
    // to the theme's raw colour.
    const QColor block = blockColor(*labelBackground, bar, enabled);
    return keyRun
        + span(QLatin1Char(' ') + label + QLatin1Char(' '),
               textColor(theme.functionKeyLabelForeground(), block, enabled), block);
}

void FunctionKeyBar::applyTheme()
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    const int height = buttonHeight(*theme);
    const QColor background = theme->functionKeyBarBackground().value_or(theme->statusBarBackground());
    QPalette colors = palette();
    colors.setColor(QPalette::Window, background);
    setPalette(colors);
    setFixedHeight(height);
    const QString buttonStyle
        = QStringLiteral("QPushButton { background-color: %1; border: none; }").arg(colorCode(background));
    for (int index = 0; index < m_buttons.size(); ++index) {
        m_buttons[index]->setFixedHeight(height);
        m_buttons[index]->setStyleSheet(buttonStyle);
        m_titles[index]->setFont(theme->functionKeyFont());
        // Runs for every key because both the colours and the room for the label depend on the
        // theme, the latter through its font.
        updateTitle(index);
    }
}
