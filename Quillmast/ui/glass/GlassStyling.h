#pragma once

#include <QColor>

#include <optional>

class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;

// One-call glass styling of windows, panels, tool buttons, split views and
// outlines. Without a system glass each takes its plain branch: most change
// nothing, since the title bar and its style belong to the window manager.
namespace GlassStyling {

// Nothing without glass.
void configureLiquidGlass(QWidget* window);
// Changes nothing on any desktop.
void configureProminentGlass(QToolButton* item, std::optional<QColor> tintColor);
// The button draws no frame until the pointer is over it.
void removeGlassEffect(QToolButton* item);
// Movable by its background: a press on the panel itself (not on a child)
// starts a move of its window by the window manager. Its colours and flags
// stay as they are.
void configureGlassPanel(QWidget* panel);
// Nothing without glass.
void configureSidebarGlass(QSplitter* splitView);
void configureSidebarGlass(QTreeView* outline);

// The desktop's label and secondary label colours.
QColor glassLabel();
QColor glassSecondaryLabel();

}  // namespace GlassStyling
