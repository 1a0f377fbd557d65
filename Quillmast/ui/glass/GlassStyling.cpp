/*
 * Makes a panel draggable by its background through an event filter, sets auto-raise on a tool
 * button and forwards two system colours; the remaining functions do nothing. The filter is a
 * named child of its panel, so it dies with the panel and marks it as already configured.
 */
#include "Quillmast/ui/glass/GlassStyling.h"

#include "Quillmast/ui/theme/SystemColors.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace GlassStyling {

namespace {

const QString moverName = QStringLiteral("glassPanelMover");

// Starts a window-manager move when the panel's own background is pressed.
class BackgroundMover : public QObject
{
public:
    explicit BackgroundMover(QWidget* panel)
        : QObject(panel)
        , m_panel(panel)
    {
        setObjectName(moverName);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel && event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // windowHandle is null until the window has a native window, and startSystemMove
            // returns false where the platform cannot do it; the press then reaches the panel as
            // usual.
            if (QWindow* window = m_panel->window()->windowHandle(); window && window->startSystemMove())
                return true;
        }
        return false;
    }

private:
    QWidget* m_panel;
};

}  // namespace

void configureLiquidGlass(QWidget*)
{
    // The system glass would restyle the title bar; none exists here.
}

void configureProminentGlass(QToolButton*, std::optional<QColor>) { }

void removeGlassEffect(QToolButton* item)
{
    if (item)
        item->setAutoRaise(true);
}

void configureGlassPanel(QWidget* panel)
{
    if (!panel || panel->findChild<QObject*>(moverName, Qt::FindDirectChildrenOnly))
        return;
    panel->installEventFilter(new BackgroundMover(panel));
}

void configureSidebarGlass(QSplitter*) { }

void configureSidebarGlass(QTreeView*) { }

QColor glassLabel()
{
    return systemColor(SystemColor::label);
}

QColor glassSecondaryLabel()
{
    return systemColor(SystemColor::secondaryLabel);
}

}  // namespace GlassStyling
