/*
 * Covers a parent widget with a dimmed layer while an archive loads, with optional cancelling.
 * showLoading sizes, raises and shows the layer; hideLoading drops the cancel action first, then
 * hides it. The Cancel button and Escape both run the stored action through cancel, at most once
 * for each time it is set.
 */
#include "Quillmast/ui/archives/ArchiveLoadingOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

// The parent must not be null: its size is read and its events are filtered here. Spinner and
// button are hidden explicitly, so showing the overlay does not bring them up by itself.
ArchiveLoadingOverlay::ArchiveLoadingOverlay(QWidget* parent)
    : QWidget(parent)
    , m_container(new QFrame(this))
    , m_spinner(new QProgressBar(m_container))
    , m_messageLabel(new QLabel(initialMessage, m_container))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), m_container))
{
    setObjectName(QStringLiteral("archiveLoadingOverlay"));
    m_container->setObjectName(QStringLiteral("archiveLoadingPanel"));
    m_container->setAutoFillBackground(true);
    m_container->setMinimumWidth(200);
    m_container->setMaximumWidth(350);
    static_cast<QFrame*>(m_container)->setFrameShape(QFrame::StyledPanel);
    // A busy bar (no range) is the toolkit's spinner.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(120);
    m_spinner->hide();
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_messageLabel->font();
    font.setPixelSize(13);
    m_messageLabel->setFont(font);
    m_messageLabel->setMinimumWidth(160);

    auto* panel = new QVBoxLayout(m_container);
    panel->setContentsMargins(20, 20, 20, 20);
    panel->setSpacing(12);
    panel->addWidget(m_spinner, 0, Qt::AlignHCenter);
    panel->addWidget(m_messageLabel);
    panel->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &ArchiveLoadingOverlay::cancel);
    auto* centred = new QVBoxLayout(this);
    centred->addStretch();
    centred->addWidget(m_container, 0, Qt::AlignCenter);
    centred->addStretch();

    setGeometry(parent->rect());
    parent->installEventFilter(this);
    hide();
}

QString ArchiveLoadingOverlay::message() const
{
    return m_messageLabel->text();
}

void ArchiveLoadingOverlay::setMessage(const QString& message)
{
    // Long names are cut in the middle, so both ends of them stay readable.
    const int width = m_container->maximumWidth() - 40;
    // The tooltip keeps the full text. The label may take 310 pixels: the panel's maximum of 350
    // less its side margins of 20 each.
    m_messageLabel->setToolTip(message);
    m_messageLabel->setText(m_messageLabel->fontMetrics().elidedText(message, Qt::ElideMiddle, width));
}

void ArchiveLoadingOverlay::startAnimating()
{
    m_spinner->show();
}

void ArchiveLoadingOverlay::stopAnimating()
{
    m_spinner->hide();
}

bool ArchiveLoadingOverlay::isAnimating() const
{
    // isHidden rather than isVisible, which would be false for as long as the overlay itself is
    // hidden.
    return !m_spinner->isHidden();
}

void ArchiveLoadingOverlay::showLoading(const QString& message)
{
    setMessage(message);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    startAnimating();
}

void ArchiveLoadingOverlay::hideLoading()
{
    // Before hide, so the focus goes back while the button still has it.
    setCancelAction({});
    stopAnimating();
    hide();
}

// Setting an action moves the focus to the button; an empty one restores it, but only if the
// button still has it, so a focus moved elsewhere stays put.
void ArchiveLoadingOverlay::setCancelAction(std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
    if (m_cancel) {
        m_previousFocus = QApplication::focusWidget();
        m_cancelButton->show();
        m_cancelButton->setFocus();
        return;
    }
    // Given back before the button hides: a hidden focus passes to the
    // next widget in the chain, the sidebar.
    if (m_previousFocus && m_cancelButton->hasFocus())
        m_previousFocus->setFocus();
    m_cancelButton->hide();
}

void ArchiveLoadingOverlay::cancel()
{
    // Taken first: the action may hide the overlay, which drops it.
    const std::function<void()> action = std::exchange(m_cancel, {});
    if (action)
        action();
}

// The focused button leaves Escape to its parents, which brings it here.
void ArchiveLoadingOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_cancel) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// No layout ties the overlay to its parent, so resizes are followed here; the event itself still
// reaches the parent.
bool ArchiveLoadingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ArchiveLoadingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An alpha of 77 out of 255 is about 30 percent black.
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
}
