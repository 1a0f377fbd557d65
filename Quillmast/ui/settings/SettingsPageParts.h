#pragma once

#include <QString>

class QLabel;
class QWidget;

// The pieces settings pages are built of, so they look alike.
namespace settingsparts {

// A bold 13-point heading, which the settings search takes as the section.
QLabel* sectionTitle(const QString& text);
// A wrapping 11-point label in the secondary text colour.
QLabel* note(const QString& text);
// A plain label with the control 8 points after it, on one row.
QWidget* labelled(const QString& text, QWidget* control);

}  // namespace settingsparts
