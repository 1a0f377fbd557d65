/*
 * Steps through the manager's list of paths and reports its own visibility back to the manager.
 * The manager's signals present, close or reload the window, while reload and both buttons go
 * through showIndex, which hands one path to the view. Keys other than Escape and Space are sent
 * on to the manager's source view.
 */
#include "Quillmast/ui/viewer/QuickLookWindow.h"

#include "Quillmast/model/viewer/QuickLookPreviewManager.h"
#include "Quillmast/ui/viewer/QuickLookView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QuickLookWindow::QuickLookWindow(QuickLookPreviewManager& manager, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_manager(manager)
    , m_view(new QuickLookView(this))
    , m_previous(new QToolButton(this))
    , m_next(new QToolButton(this))
    , m_position(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Quick Look"));
    resize(640, 480);
    setFocusPolicy(Qt::StrongFocus);
    m_previous->setArrowType(Qt::LeftArrow);
    m_next->setArrowType(Qt::RightArrow);
    // Without this a clicked button would take the focus, and Space would press it again instead
    // of reaching keyPressEvent.
    for (QToolButton* button : {m_previous, m_next})
        button->setFocusPolicy(Qt::NoFocus);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_previous);
    bar->addWidget(m_position);
    bar->addWidget(m_next);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    connect(m_previous, &QToolButton::clicked, this, [this] { showIndex(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showIndex(m_index + 1); });
    connect(&m_manager, &QuickLookPreviewManager::presentRequested, this, &QuickLookWindow::present);
    connect(&m_manager, &QuickLookPreviewManager::closeRequested, this, &QWidget::close);
    connect(&m_manager, &QuickLookPreviewManager::itemsChanged, this, &QuickLookWindow::reload);
}

QuickLookWindow::~QuickLookWindow()
{
    // By the time the QWidget destructor runs, the hideEvent override no longer applies, so the
    // manager is told here.
    m_manager.setVisible(false);
}

bool QuickLookWindow::hasNavigation() const
{
    return m_manager.previewItems().size() > 1;
}

void QuickLookWindow::reload()
{
    showIndex(m_manager.currentIndex());
}

void QuickLookWindow::showIndex(int index)
{
    const QStringList& items = m_manager.previewItems();
    // With three items, index 3 becomes 2 and -1 becomes 0. With none, the upper bound is raised
    // from -1 to 0, which keeps the clamp valid, and the view gets an empty path.
    m_index = std::clamp(index, 0, std::max(0, int(items.size()) - 1));
    m_view->setPath(items.isEmpty() ? QString() : items[m_index]);
    const bool several = hasNavigation();
    m_previous->setVisible(several);
    m_next->setVisible(several);
    m_position->setVisible(several);
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < items.size());
    m_position->setText(QStringLiteral("%1 of %2").arg(m_index + 1).arg(items.size()));
}

void QuickLookWindow::present()
{
    show();
    raise();
    activateWindow();
}

void QuickLookWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        return;
    }
    auto* pane = qobject_cast<QWidget*>(m_manager.sourceView());
    if (!pane || !pane->window()) {
        QWidget::keyPressEvent(event);
        return;
    }
    pane->window()->activateWindow();
    // sendEvent delivers this stack copy synchronously, so the pane has handled the key before
    // present() takes the front back.
    QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                    ushort(event->count()));
    QApplication::sendEvent(pane, &again);
    present();
}

void QuickLookWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_manager.setVisible(true);
}

void QuickLookWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_manager.setVisible(false);
    // The empty path stops playback and outdates a probe still running, so it cannot start a film
    // in the hidden window.
    m_view->setPath({});
}
