#pragma once

class QPoint;
class QWidget;

// Moves panel so its centre lies at centre, or on the primary screen's
// centre when none is given, then shows it in front with the focus.
void showPanelCentred(QWidget& panel, const QPoint* centre = nullptr);
