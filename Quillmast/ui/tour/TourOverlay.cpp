/*
 * Draws the tour's dimmed layer and its bubble, and passes the user's clicks and keys on to
 * AppTour. Control goes round in a loop: a button or key calls the tour, the tour signals
 * stepShown, and showStep fills the bubble from the tour's state. The spotlight is worked out
 * afresh from the anchor widget for both placing and painting, so the two agree. When the tour
 * ends, the overlay deletes itself.
 */
#include "Quillmast/ui/tour/TourOverlay.h"

#include "Quillmast/model/tour/AppTour.h"
#include "Quillmast/model/tour/TourBubbleLayout.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace {

// Sizes in pixels, so the layout's fixed frames hold at any screen resolution.
QFont sizedFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The button's width sized to fit its title, as a bezel around the text.
int fittedWidth(QPushButton* button)
{
    // The 16 pixels are the bezel: a title 40 pixels wide gives 56.
    return button->fontMetrics().horizontalAdvance(button->text()) + 16;
}

}  // namespace

// The parent must not be null: its size is read and its events are watched. The first step is not
// filled in here; that takes a call to showStep or a stepShown signal.
TourOverlay::TourOverlay(AppTour& tour, std::function<QWidget*(TourAnchor)> anchorOf, QWidget* parent)
    : QWidget(parent)
    , m_tour(tour)
    , m_anchorOf(std::move(anchorOf))
    , m_bubble(new QFrame(this))
    , m_title(new QLabel(m_bubble))
    , m_body(new QLabel(m_bubble))
    , m_counter(new QLabel(m_bubble))
    , m_back(new QPushButton(QStringLiteral("Back"), m_bubble))
    , m_next(new QPushButton(QStringLiteral("Next"), m_bubble))
    , m_skip(new QPushButton(QStringLiteral("Skip Tour"), m_bubble))
    , m_guide(new QPushButton(tourGuideButtonTitle, m_bubble))
{
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    m_bubble->setAutoFillBackground(true);
    m_bubble->setBackgroundRole(QPalette::Window);
    m_bubble->setFrameShape(QFrame::StyledPanel);
    m_title->setFont(sizedFont(15, QFont::Bold));
    m_body->setFont(sizedFont(13));
    m_body->setWordWrap(true);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_body->setForegroundRole(QPalette::PlaceholderText);
    m_counter->setFont(sizedFont(11, QFont::Medium));
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_skip->setFlat(true);
    // The buttons never take focus, so after a click the arrow keys, Enter and Escape still reach
    // keyPressEvent.
    for (QPushButton* button : {m_back, m_next, m_skip, m_guide}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    connect(m_back, &QPushButton::clicked, &m_tour, &AppTour::back);
    connect(m_next, &QPushButton::clicked, &m_tour, &AppTour::next);
    connect(m_skip, &QPushButton::clicked, &m_tour, &AppTour::skip);
    connect(m_guide, &QPushButton::clicked, &m_tour, &AppTour::openGuide);
    connect(&m_tour, &AppTour::stepShown, this, &TourOverlay::showStep);
    connect(&m_tour, &AppTour::layoutRequested, this, [this] {
        placeBubble();
        update();
    });
    connect(&m_tour, &AppTour::ended, this, &QObject::deleteLater);
    show();
    raise();
    setFocus();
}

void TourOverlay::showStep()
{
    if (!m_tour.isRunning())
        return;
    const TourStep& step = m_tour.currentStep();
    // Held weakly: if the anchor widget is deleted during the step, the spotlight just disappears.
    m_anchor = m_anchorOf ? m_anchorOf(m_tour.currentAnchor()) : nullptr;
    m_title->setText(step.title);
    m_body->setText(step.body);
    m_counter->setText(m_tour.counterText());
    m_showGuide = step.showGuide;
    m_back->setVisible(m_tour.showsBack());
    m_next->setText(m_tour.nextTitle());
    m_guide->setVisible(m_showGuide);
    placeBubble();
    update();
}

std::optional<QRectF> TourOverlay::spotlightRect() const
{
    // A hidden anchor has no place to light up. One without a parent is a window of its own, not a
    // part inside this one.
    if (!m_anchor || !m_anchor->isVisible() || !m_anchor->parentWidget())
        return std::nullopt;
    // The anchor need not be an ancestor or child of this overlay, so its origin goes up to the
    // common window first and then down into the overlay.
    const QPoint origin = m_anchor->mapTo(window(), QPoint(0, 0));
    return TourBubbleLayout::spotlight(QRectF(mapFrom(window(), origin), QSizeF(m_anchor->size())));
}

void TourOverlay::placeBubble()
{
    // The rectangle is only a wrapping width with ample height, so the result is the height the
    // body text really takes. The body label's text must therefore be set before this runs.
    const QRect measured = QFontMetrics(m_body->font())
                               .boundingRect(QRect(0, 0, int(TourBubbleLayout::bodyWidth), 100000),
                                             Qt::TextWordWrap, m_body->text());
    const QSizeF size = TourBubbleLayout::bubbleSize(measured.height(), m_showGuide);
    m_bubble->setGeometry(
        TourBubbleLayout::bubbleFrame(QSizeF(this->size()), spotlightRect(), size).toRect());
    layoutBubbleContents();
}

// Places everything by hand between x 18 and x 302. At a bubble height of 200, the body ends at y
// 156, or at y 122 when the guide button needs its 34 pixels, and the bottom buttons start at y
// 160.
void TourOverlay::layoutBubbleContents()
{
    const int height = m_bubble->height();
    const int above = height - 18 - 26 - (m_showGuide ? 34 : 0);
    m_counter->setGeometry(242, 18, 60, 20);
    m_title->setGeometry(18, 18, 218, 20);
    m_body->setGeometry(18, 46, 284, std::max(0, above - 46));
    m_guide->setGeometry(18, above, 284, 24);
    const int skipWidth = std::max(fittedWidth(m_skip), 60);
    m_skip->setGeometry(18, height - 40, skipWidth, 22);
    // Laid out from the right edge. A Next title 30 pixels wide gives 70, raised to 72, so the
    // button starts at x 230 and Back ends 8 pixels before it.
    const int nextWidth = std::max(fittedWidth(m_next) + 24, 72);
    m_next->setGeometry(302 - nextWidth, height - 40, nextWidth, 22);
    const int backWidth = std::max(fittedWidth(m_back) + 24, 64);
    m_back->setGeometry(302 - nextWidth - 8 - backWidth, height - 40, backWidth, 22);
}

void TourOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One path with the spotlight cut out: clearing pixels of a child widget
    // would show black, not the panes below.
    QPainterPath dimmed;
    // With the odd-even rule, a point inside both the outer rectangle and the hole counts twice
    // and stays unfilled.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(QRectF(rect()));
    const std::optional<QRectF> lit = spotlightRect();
    QPainterPath hole;
    if (lit) {
        hole.addRoundedRect(*lit, 8, 8);
        dimmed.addPath(hole);
    }
    painter.fillPath(dimmed, QColor(0, 0, 0, 140));
    if (lit) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(hole);
    }
}

void TourOverlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right: m_tour.next(); break;
    case Qt::Key_Left: m_tour.back(); break;
    case Qt::Key_Escape: m_tour.skip(); break;
    // Other keys go to the base class, which ignores them, so they can travel on to the parent.
    default: QWidget::keyPressEvent(event);
    }
}

void TourOverlay::mousePressEvent(QMouseEvent* event)
{
    // Taken, so nothing below the tour can be clicked.
    event->accept();
}

bool TourOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay is in no layout, so it has to follow its parent's size itself. The event is not
    // consumed, and the parent still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeBubble();
    }
    return QWidget::eventFilter(watched, event);
}
