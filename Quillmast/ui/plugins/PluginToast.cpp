/*
 * Shows one notice at a time in a frameless window at the top right of the screen, without taking
 * the keyboard focus. Showing a toast first dismisses the one before, then starts a timer that
 * dismisses the new one. The current toast and its timer are shared by the static functions
 * through guarded pointers, which turn null when the objects are deleted. The user can drag the
 * toast with the left button.
 */
#include "Quillmast/ui/plugins/PluginToast.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMinimumWidth = 320;
constexpr int kMaximumWidth = 400;
constexpr int kMinimumHeight = 60;
constexpr int kMaximumHeight = 120;
constexpr int kMargin = 20;
constexpr qreal kCornerRadius = 12;

QPointer<PluginToast>& currentToast()
{
    static QPointer<PluginToast> toast;
    return toast;
}

QPointer<QTimer>& dismissTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

QLabel* label(const QString& text, qreal points, QFont::Weight weight, QWidget* parent)
{
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    made->setFont(font);
    return made;
}

}  // namespace

PluginToast::PluginToast(const QString& title, const QString& message)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);

    QLabel* titleLabel = label(title, 13, QFont::DemiBold, this);
    QLabel* messageLabel = label(message, 11, QFont::Normal, this);
    messageLabel->setWordWrap(true);
    // Three lines at most; the rest of a longer message is cut off.
    messageLabel->setMaximumHeight(messageLabel->fontMetrics().lineSpacing() * 3);
    QPalette secondary = messageLabel->palette();
    secondary.setColor(QPalette::WindowText, QColor(255, 255, 255, 170));
    messageLabel->setPalette(secondary);
    QPalette primary = titleLabel->palette();
    primary.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(primary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addStretch();

    // The message wraps within the widest toast; the toast then fits around it.
    messageLabel->setMaximumWidth(kMaximumWidth - 32);
    const QSize fitting = layout->sizeHint();
    const int width = std::clamp(fitting.width(), kMinimumWidth, kMaximumWidth);
    // Adds up the layout by hand, as the message's height depends on the final width: 24 is the
    // top and bottom margins, 4 the spacing, 32 the side margins. A title 20 high and three
    // message lines of 16 make 24 + 20 + 4 + 48 = 96. These numbers must change with the margins
    // above.
    const int wrappedHeight = 24 + titleLabel->sizeHint().height() + 4
        + std::min(messageLabel->heightForWidth(width - 32), messageLabel->maximumHeight());
    setFixedSize(width, std::clamp(wrappedHeight, kMinimumHeight, kMaximumHeight));
}

void PluginToast::show(const QString& title, const QString& message, double durationSeconds)
{
    dismiss();
    auto* toast = new PluginToast(title, message);
    toast->placeInCorner();
    // Qualified because the static show hides QWidget's own.
    toast->QWidget::show();
    currentToast() = toast;
    // As a child of the toast the timer is deleted along with it.
    auto* timer = new QTimer(toast);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, toast, [] { dismiss(); });
    timer->start(int(durationSeconds * 1000));
    dismissTimer() = timer;
}

void PluginToast::dismiss()
{
    // The timeout dismisses whichever toast is current, so an old timer left running could close a
    // newer one.
    if (dismissTimer())
        dismissTimer()->stop();
    dismissTimer() = nullptr;
    if (PluginToast* toast = currentToast()) {
        // Cleared before closing, so that current() no longer returns a toast on its way out.
        currentToast() = nullptr;
        toast->close();
    }
}

PluginToast* PluginToast::current()
{
    return currentToast();
}

void PluginToast::placeInCorner()
{
    // The screen the user works on: the active window's, else the primary one.
    QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    // QRect's right() is the last pixel inside, hence the 1. On a free area 1920 wide from 0, a
    // toast of 320 starts at 1920 - 320 - 20 = 1580.
    move(visible.right() + 1 - width() - kMargin, visible.top() + kMargin);
}

void PluginToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(rect(), kCornerRadius, kCornerRadius);
    // The window's background is translucent, so the corners outside this path stay see-through.
    painter.fillPath(body, QColor(30, 30, 30, 230));
}

void PluginToast::mousePressEvent(QMouseEvent* event)
{
    // Where in the toast it was grabbed. With the toast at x 100 and a press at 130 the offset is
    // 30, so a pointer at 150 moves the toast to 120.
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void PluginToast::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}
