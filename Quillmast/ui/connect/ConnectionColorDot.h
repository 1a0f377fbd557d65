#pragma once

#include "Quillmast/model/connections/ConnectionColorLabel.h"

#include <QColor>
#include <QPixmap>

// How a connection's colour label looks: the desktop's colour of its name,
// and the dot that shows it in lists and pop-ups.
namespace ConnectionColorDot {

QColor color(ConnectionColorLabel label);
// diameter × diameter logical pixels: a disc in the label's colour, one
// pixel in from every side, on a transparent ground.
QPixmap image(ConnectionColorLabel label, int diameter);

}  // namespace ConnectionColorDot
