#pragma once

#include <QString>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class QWidget;
class UserDefaults;

// The pieces settings pages are built of, so they look alike.
namespace settingsparts {

// A bold 13-point heading, which the settings search takes as the section.
QLabel* sectionTitle(const QString& text);
// A wrapping 11-point label in the secondary text colour.
QLabel* note(const QString& text);
// A plain label with the control 8 points after it, on one row.
QWidget* labelled(const QString& text, QWidget* control);
// A row of the page: the label (none when empty), the control and a stretch;
// more controls go in before the stretch.
QHBoxLayout* row(QVBoxLayout* page, const QString& label, QWidget* control);
// A popup of a fixed width named after the setting it shows.
QComboBox* popup(const QString& name, int width);
// A 150-point slider with a tick at each whole step.
QSlider* tickedSlider(int minimum, int maximum, int value);
// The label beside a slider, found again by its tag.
QLabel* valueLabel(int tag, const QString& text);

// A stored number of any type; none when absent or not a number.
std::optional<double> storedNumber(const UserDefaults& defaults, const QString& key);
// The truncated value, none when it is not finite or beyond 64 bits.
std::optional<qint64> truncated(double value);

}  // namespace settingsparts
