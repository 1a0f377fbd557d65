/*
 * Shows the cursor item's name and details in two labels. applyTheme() decides whether the bar is
 * shown and sets the font, which showItem() then measures to cut the name, so a theme change calls
 * for another showItem().
 */
#include "Quillmast/ui/pane/CursorInfoBar.h"

#include "Quillmast/model/paneview/CursorInfoLine.h"
#include "Quillmast/model/paneview/DosTruncation.h"
#include "Quillmast/ui/theme/Theme.h"
#include "TessalCore/core/FileItem.h"

#include <QHBoxLayout>
#include <QLabel>

CursorInfoBar::CursorInfoBar(QWidget* parent)
    : QWidget(parent)
    , m_name(new QLabel(this))
    , m_details(new QLabel(this))
{
    hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_details, 0);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setMinimumWidth(0);
    // The name's full length must not set a minimum width for the pane; it takes what the details
    // leave.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CursorInfoBar::applyTheme(const Theme& theme)
{
    setVisible(theme.showsCursorInfoLine());
    for (QLabel* label : {m_name, m_details}) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, theme.foregroundColor());
        label->setPalette(colors);
        label->setFont(theme.statusFont());
    }
}

void CursorInfoBar::showItem(const std::optional<FileItem>& cursorItem)
{
    // isHidden() rather than !isVisible(): a bar whose window is not on screen yet is still
    // filled.
    if (isHidden())
        return;
    const CursorInfoLine line = CursorInfoLine::of(cursorItem, locale());
    const QFontMetricsF metrics(m_name->font());
    const int cells = DosTruncation::cellsIn(m_name->width(), metrics.horizontalAdvance(QLatin1Char('M')));
    // With no room for a cell the name is set uncut.
    m_name->setText(cells > 0 ? DosTruncation::visibleText(line.name, cells) : line.name);
    m_name->setToolTip(line.name);
    m_details->setText(line.details);
}

QString CursorInfoBar::text() const
{
    return m_name->toolTip() + QStringLiteral("  ") + m_details->text();
}
