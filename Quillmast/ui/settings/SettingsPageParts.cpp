#include "Quillmast/ui/settings/SettingsPageParts.h"

#include "Quillmast/ui/theme/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>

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
    label->setBuddy(control);
    row->addWidget(label);
    row->addWidget(control);
    row->addStretch();
    return holder;
}

}  // namespace settingsparts
