/*
 * Builds a fixed-size dialog that shows one tip and pages through the rest. The constructor
 * creates the controls once. After that, Previous and Next move the position held in m_tips, and
 * updateTipDisplay() copies the new tip into the existing labels, so the widgets only mirror that
 * state. The launch check box is independent of the paging: it reads and writes its setting
 * through m_defaults.
 */
#include "Quillmast/ui/tips/TipOfTheDayWindow.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QSize kWindowSize(500, 320);
constexpr int kIconSize = 40;
// The desktop's "system yellow".
const QColor kYellow(0xff, 0xcc, 0x00);

// Sizes in pixels, so the layout's fixed frames hold at any screen resolution.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A bulb drawn here where the icon theme has none.
QPixmap bundledBulb(int size)
{
    // All parts scale with size. At 80 pixels the globe covers y 4 to 52 and the base starts at y
    // 48, so the two overlap by 4 pixels and join without a gap.
    QPixmap bulb(size, size);
    bulb.fill(Qt::transparent);
    QPainter painter(&bulb);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(size * 0.2, size * 0.05, size * 0.6, size * 0.6));
    painter.drawRoundedRect(QRectF(size * 0.35, size * 0.6, size * 0.3, size * 0.3), 2, 2);
    return bulb;
}

// Uses the icon only as a stencil: SourceIn keeps the alpha already in the pixmap and replaces its
// colour, so the black of the drawn bulb never shows. The drawn bulb is made in device pixels, so
// size 40 at ratio 2 gives 80 by 80, and the ratio set at the end brings it back to 40 on screen.
QPixmap yellowBulb(int size, qreal ratio)
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("lightbulb"));
    QPixmap shape
        = themed.isNull() ? bundledBulb(int(size * ratio)) : themed.pixmap(QSize(size, size), ratio);
    QPainter painter(&shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shape.rect(), kYellow);
    painter.end();
    shape.setDevicePixelRatio(ratio);
    return shape;
}

QPushButton* pushButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setFont(sized(13));
    button->setFixedWidth(80);
    // Buttons in a dialog are auto-default unless told otherwise, and one with focus would take
    // over Return from Next.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TipOfTheDayWindow::TipOfTheDayWindow(UserDefaults& defaults, const KeyboardShortcutSettings& shortcuts,
                                     QWidget* parent)
    : QDialog(parent)
    , m_defaults(defaults)
    , m_tips(defaults, shortcuts)
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    setFixedSize(kWindowSize);
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint
                   & ~Qt::WindowMinMaxButtonsHint);
    // The controls must exist first, since updateTipDisplay() writes straight into them.
    buildControls();
    updateTipDisplay();
}

void TipOfTheDayWindow::buildControls()
{
    auto* icon = new QLabel;
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(yellowBulb(kIconSize, devicePixelRatioF()));
    icon->setAccessibleName(QStringLiteral("Tip"));

    m_category = new QLabel;
    m_category->setFont(sized(11, QFont::Medium));
    m_category->setForegroundRole(QPalette::PlaceholderText);
    m_title = new QLabel;
    m_title->setFont(sized(18, QFont::DemiBold));
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(m_category);
    heading->addWidget(m_title);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(heading, 1);

    m_description = new QLabel;
    m_description->setFont(sized(13));
    m_description->setWordWrap(true);
    // Characters such as < in a tip are shown as written instead of being read as markup.
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_shortcutBox = new QFrame;
    m_shortcutBox->setFixedHeight(32);
    m_shortcutBox->setObjectName(QStringLiteral("shortcutBox"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // also restyle the label inside the box.
    m_shortcutBox->setStyleSheet(
        QStringLiteral("QFrame#shortcutBox { background: palette(base); border-radius: 6px; }"));
    m_shortcut = new QLabel;
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospaced.setPixelSize(13);
    monospaced.setWeight(QFont::Medium);
    m_shortcut->setFont(monospaced);
    m_shortcut->setAlignment(Qt::AlignCenter);
    auto* inBox = new QHBoxLayout(m_shortcutBox);
    inBox->setContentsMargins(12, 0, 12, 0);
    inBox->addWidget(m_shortcut);
    // The stretch after the box keeps it as narrow as its keys instead of as wide as the window.
    auto* box = new QHBoxLayout;
    box->addWidget(m_shortcutBox);
    box->addStretch();

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    m_showOnLaunch = new QCheckBox(QStringLiteral("Show tips on launch"));
    m_showOnLaunch->setFont(sized(12));
    m_showOnLaunch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Set before the signal is connected, so showing the stored value does not write it back.
    m_showOnLaunch->setChecked(TipOfTheDay::shouldShowOnLaunch(m_defaults));
    connect(m_showOnLaunch, &QCheckBox::toggled, this,
            [this](bool checked) { TipOfTheDay::setShouldShowOnLaunch(m_defaults, checked); });
    m_page = new QLabel;
    m_page->setFont(sized(11));
    m_page->setForegroundRole(QPalette::PlaceholderText);
    m_page->setAlignment(Qt::AlignCenter);
    m_previous = pushButton(QStringLiteral("Previous"));
    m_next = pushButton(QStringLiteral("Next"));
    m_next->setDefault(true);
    m_close = pushButton(QStringLiteral("Close"));
    connect(m_previous, &QPushButton::clicked, this, [this] {
        m_tips.previous();
        updateTipDisplay();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_tips.next();
        updateTipDisplay();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(m_showOnLaunch);
    bottom->addWidget(m_page, 1);
    bottom->addWidget(m_previous);
    bottom->addWidget(m_next);
    bottom->addWidget(m_close);

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(20, 20, 20, 16);
    content->setSpacing(16);
    content->addLayout(top);
    content->addWidget(m_description);
    content->addLayout(box);
    content->addStretch(1);
    content->addWidget(separator);
    content->addLayout(bottom);
}

// Takes every text from m_tips, including the titles of Next and Previous, so it has to run after
// each move.
void TipOfTheDayWindow::updateTipDisplay()
{
    m_category->setText(m_tips.categoryText());
    m_title->setText(m_tips.title());
    m_description->setText(m_tips.description());
    const std::optional<QString> keys = m_tips.shortcutText();
    if (keys)
        m_shortcut->setText(*keys);
    // A tip without keys hides the whole box; the label inside keeps its old text, unseen, until a
    // tip with keys replaces it.
    m_shortcutBox->setVisible(keys.has_value());
    m_page->setText(m_tips.counterText());
    m_next->setText(m_tips.nextTitle());
    m_previous->setText(m_tips.previousTitle());
}

// Centres on the area left free by the desktop's panels. With 1920 by 1040 available at the
// origin, the centre is (959, 519) and the window's own is (249, 159), so it moves to (710, 360).
void TipOfTheDayWindow::showWindow()
{
    show();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
}
