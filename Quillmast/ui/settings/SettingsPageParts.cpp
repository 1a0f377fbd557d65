/*
 * Small factories for labels, rows, pop-ups and sliders, and two helpers for reading stored
 * numbers. The widgets are returned without a parent, so the caller owns them until a layout takes
 * them; row places its widgets on the page itself.
 */
#include "Quillmast/ui/settings/SettingsPageParts.h"

#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace settingsparts {

QLabel* sectionTitle(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(13);
    label->setFont(font);
    return label;
}

QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel, palette));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    return label;
}

QWidget* labelled(const QString& text, QWidget* control)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel(text);
    // The buddy gets the focus when the label's mnemonic is used.
    label->setBuddy(control);
    row->addWidget(label);
    row->addWidget(control);
    row->addStretch();
    return holder;
}

// The stretch is the last item, so a further control is inserted at index 2 when there is a label
// and at index 1 when there is none.
QHBoxLayout* row(QVBoxLayout* page, const QString& label, QWidget* control)
{
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    if (!label.isEmpty()) {
        auto* text = new QLabel(label);
        text->setBuddy(control);
        line->addWidget(text);
    }
    line->addWidget(control);
    line->addStretch();
    page->addWidget(holder);
    return line;
}

QComboBox* popup(const QString& name, int width)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFixedWidth(width);
    return box;
}

QSlider* tickedSlider(int minimum, int maximum, int value)
{
    auto* bar = new QSlider(Qt::Horizontal);
    bar->setFixedWidth(150);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    // Set after the range: a new slider spans 0 to 99 and would cut a value of 150 down to 99.
    bar->setValue(value);
    return bar;
}

QLabel* valueLabel(int tag, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::number(tag));
    label->setProperty("tag", tag);
    return label;
}

std::optional<double> storedNumber(const UserDefaults& defaults, const QString& key)
{
    // The integer reading is tried first and widened; the floating-point one is the fallback.
    if (const std::optional<qint64> integer = defaults.integer(key))
        return double(*integer);
    return defaults.doubleValue(key);
}

std::optional<qint64> truncated(double value)
{
    // The limit lies just under 2^63, about 9.223e18, because converting a double that qint64
    // cannot hold is undefined. Within it -2.7 gives -2.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return std::nullopt;
    return qint64(std::trunc(value));
}

}  // namespace settingsparts
