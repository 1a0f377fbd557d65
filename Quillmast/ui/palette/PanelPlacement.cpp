/*
 * Places a panel by its present geometry before showing it, so the panel needs its size first;
 * with neither a centre nor a primary screen it stays where it is.
 */
#include "Quillmast/ui/palette/PanelPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void showPanelCentred(QWidget& panel, const QPoint* centre)
{
    QRect frame = panel.geometry();
    if (centre)
        frame.moveCenter(*centre);
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    panel.move(frame.topLeft());
    panel.show();
    panel.raise();
    panel.activateWindow();
}
