#pragma once

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// The layout the Activity and Operation Log windows share: the table, its
// empty-state text centred over it, and one button at the bottom right.
void layOutTableWindow(QWidget& window, QTableWidget& table, QLabel& emptyLabel, QPushButton& button);
