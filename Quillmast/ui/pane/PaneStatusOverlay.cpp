/*
 * Draws a centred column of symbol, title, message, buttons and busy bar, and cuts the widget's
 * mask down to the visible children of that column. A state and the theme's colours fill the
 * column, while the busy switch and a resize change it later. Each of these paths ends in
 * placeColumn, which sizes the column from its current hint and then has updateMask rebuild the
 * mask, so content must change before the column is placed.
 */
#include "Quillmast/ui/pane/PaneStatusOverlay.h"

#include "Quillmast/ui/pane/StatusOverlayState.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int messageWidth = 360;
constexpr int messageLines = 6;
constexpr int symbolSize = 34;

QPixmap tinted(const QIcon& icon, const QColor& tint)
{
    QPixmap pixmap = icon.pixmap(symbolSize, symbolSize);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so the
    // symbol's shape stays while its own colours go.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

// Each line within two wrapped lines of the message's width, so that
// what is cut ends in an ellipsis rather than below the label's edge.
QString fitted(const QString& message, const QFontMetrics& metrics)
{
    // The allowance of eight average characters makes up for the space word wrap leaves at the end
    // of a row: with 7-pixel characters a line may take 720 - 56 = 664 pixels.
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, messageWidth * 2 - metrics.averageCharWidth() * 8);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

PaneStatusOverlay::PaneStatusOverlay(QWidget* parent)
    : QWidget(parent)
    , m_imageView(new QLabel)
    , m_titleLabel(new QLabel)
    , m_messageLabel(new QLabel)
    , m_primaryButton(new QPushButton)
    , m_secondaryButton(new QPushButton)
    , m_spinner(new QProgressBar)
    , m_column(new QWidget(this))
{
    m_titleLabel->setFont(ThemeFonts::systemFont(15, QFont::DemiBold));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setFont(ThemeFonts::systemFont(12, QFont::Normal));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setMaximumWidth(messageWidth);
    // Reads the label's own metrics, so the font must be set first; a line spacing of 16 gives 96
    // pixels.
    m_messageLabel->setMaximumHeight(m_messageLabel->fontMetrics().lineSpacing() * messageLines);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setFixedHeight(symbolSize);
    // No key presses them: Return belongs to the list.
    for (QPushButton* button : {m_primaryButton, m_secondaryButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The callback is looked up at each click, so it can be set after construction, and an empty
    // one makes the click do nothing.
    connect(m_primaryButton, &QPushButton::clicked, this, [this] {
        if (onPrimary)
            onPrimary();
    });
    connect(m_secondaryButton, &QPushButton::clicked, this, [this] {
        if (onSecondary)
            onSecondary();
    });
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(32, 12);
    // Hidden explicitly, or it would appear together with the overlay.
    m_spinner->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_secondaryButton);
    buttons->addWidget(m_primaryButton);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(8);
    column->addWidget(m_imageView);
    column->addWidget(m_titleLabel);
    column->addWidget(m_messageLabel, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    // This also makes m_column the parent of the row's widgets, and updateMask finds them through
    // it.
    column->addLayout(buttons);
}

void PaneStatusOverlay::show(const StatusOverlayState& state, const Theme& theme)
{
    const QIcon fallback = style()->standardIcon(
        state.kind == StatusOverlayState::Kind::cantOpen ? QStyle::SP_DirIcon : QStyle::SP_MessageBoxWarning);
    m_imageView->setPixmap(tinted(QIcon::fromTheme(state.symbol, fallback), theme.hiddenFileColor()));
    m_imageView->setAccessibleName(state.symbolDescription);
    m_titleLabel->setText(state.title);
    m_messageLabel->setText(fitted(state.message, m_messageLabel->fontMetrics()));
    QPalette title = m_titleLabel->palette();
    title.setColor(QPalette::WindowText, theme.foregroundColor());
    m_titleLabel->setPalette(title);
    QColor message = theme.foregroundColor();
    // Scales the theme's own alpha instead of replacing it: 1.0 becomes 0.75, 0.8 becomes 0.6.
    message.setAlphaF(float(message.alphaF() * 0.75));
    QPalette messageColors = m_messageLabel->palette();
    messageColors.setColor(QPalette::WindowText, message);
    m_messageLabel->setPalette(messageColors);
    m_primaryButton->setText(state.primaryTitle);
    m_secondaryButton->setText(state.secondaryTitle);
    m_secondaryButton->setVisible(!state.secondaryTitle.isEmpty());
    QWidget::show();
    raise();
    // Comes last because the size hint depends on the texts and on whether the second button is
    // shown.
    placeColumn();
}

void PaneStatusOverlay::setBusy(bool busy)
{
    m_primaryButton->setEnabled(!busy);
    m_secondaryButton->setEnabled(!busy);
    m_spinner->setVisible(busy);
    // The busy mark widens or narrows the button row, so the column is centred anew.
    placeColumn();
}

void PaneStatusOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

// Centred, at least 24 pixels from either side.
void PaneStatusOverlay::placeColumn()
{
    const int side = 24;
    const QSize wanted = m_column->sizeHint();
    // In a pane 300 wide, a column that wants 360 gets 252 and starts at 24. Below 48 the width
    // stops at 0 instead of turning negative. The height is not limited: a column taller than the
    // pane runs over equally at top and bottom.
    const int columnWidth = std::min(wanted.width(), std::max(0, width() - 2 * side));
    m_column->setGeometry((width() - columnWidth) / 2, (height() - wanted.height()) / 2, columnWidth,
                          wanted.height());
    updateMask();
}

// Only the controls take clicks; the blank area lets them through to the list.
void PaneStatusOverlay::updateMask()
{
    QRegion controls;
    for (QWidget* child : m_column->findChildren<QWidget*>()) {
        if (child->isVisibleTo(this))
            controls += QRect(m_column->mapTo(this, child->pos()), child->size());
    }
    // Qt takes an empty region as no mask at all, and the whole overlay would then catch clicks; a
    // single pixel avoids that.
    setMask(controls.isEmpty() ? QRegion(0, 0, 1, 1) : controls);
}
