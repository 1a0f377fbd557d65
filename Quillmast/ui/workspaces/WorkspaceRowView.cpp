/*
 * Builds a table row from a name label and a two-line detail label. The full locations stay in
 * m_detailText, and elideDetail derives the shown text from them again at every resize, so a row
 * that grows wider regains the characters it had lost.
 */
#include "Quillmast/ui/workspaces/WorkspaceRowView.h"

#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/ui/theme/Theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFont sized(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

QLabel* makeLabel(const QFont& font, QColor color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

WorkspaceRowView::WorkspaceRowView(const Workspace& workspace, const Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_name(makeLabel(sized(theme.font(), 14), theme.foregroundColor(), this))
    , m_detailText(QStringLiteral("Left: ") + workspace.left.locationText() + QStringLiteral("\nRight: ")
                   + workspace.right.locationText())
{
    QColor detailColor = theme.foregroundColor();
    // Sets the alpha outright, whatever the theme colour's own alpha was.
    detailColor.setAlphaF(0.6f);
    m_detail = makeLabel(sized(theme.font(), 11), detailColor, this);
    m_name->setText(workspace.name);
    // The row's width decides, not the length of a path.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Clicks select and open the table's row under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 0);
    layout->setSpacing(2);
    layout->addWidget(m_name);
    layout->addWidget(m_detail);
    layout->addStretch();
    // The labels have not been laid out yet, so this first shortening is provisional; resizeEvent
    // repeats it at the real width.
    elideDetail();
}

void WorkspaceRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideDetail();
}

void WorkspaceRowView::elideDetail()
{
    const QFontMetrics metrics(m_detail->font());
    // Keeps the width positive even when the label has been squeezed to nothing.
    const int width = qMax(1, m_detail->width());
    // Each line is shortened separately, since elidedText treats its input as a single line; mid
    // caps the label at two lines.
    QStringList lines = m_detailText.split(QLatin1Char('\n')).mid(0, 2);
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, width);
    m_detail->setText(lines.join(QLatin1Char('\n')));
}
