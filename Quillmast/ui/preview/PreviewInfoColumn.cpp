/*
 * Builds a scrolling column of section titles and label/value rows. The layout ends in a stretch
 * that must stay last, so additions go in just before it and appear in call order. Each addition
 * is also recorded as text in m_entries, which doubles as the sign of whether a section is the
 * first.
 */
#include "Quillmast/ui/preview/PreviewInfoColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFont sizedFont(double points, QFont::Weight weight)
{
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

}  // namespace

PreviewInfoColumn::PreviewInfoColumn(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("previewInfo"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    m_column = new QVBoxLayout(document);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(6);
    // Takes up the spare height so that a few rows stay at the top instead of spreading out.
    // Inserting at count() - 1 keeps it last.
    m_column->addStretch(1);
    setWidget(document);
    viewport()->setAutoFillBackground(false);
}

void PreviewInfoColumn::setInsets(int horizontal, int vertical)
{
    m_column->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void PreviewInfoColumn::addSection(const QString& title)
{
    // Tested before this title is recorded, so the first section gets no gap above it.
    if (!m_entries.isEmpty()) {
        auto* spacer = new QWidget;
        spacer->setFixedHeight(8);
        m_column->insertWidget(m_column->count() - 1, spacer);
    }
    auto* label = new QLabel(title.toUpper());
    label->setFont(sizedFont(10, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    m_column->insertWidget(m_column->count() - 1, label);
    m_entries.append(title.toUpper());
}

void PreviewInfoColumn::addRow(const QString& label, const QString& value)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* name = new QLabel(label);
    name->setFont(sizedFont(11, QFont::Medium));
    name->setForegroundRole(QPalette::PlaceholderText);
    // The label keeps its natural width and the value gets the rest of the row.
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* shown = new QLabel(value);
    shown->setFont(sizedFont(11, QFont::Normal));
    shown->setWordWrap(true);
    // A value holding markup, such as a file name with angle brackets, is shown as written.
    shown->setTextFormat(Qt::PlainText);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The value's own width is disregarded, so a long path cannot push the column wider than the
    // view, which has no horizontal scroll bar.
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(name);
    row->addWidget(shown, 1);
    m_column->insertLayout(m_column->count() - 1, row);
    m_entries.append(label + QLatin1Char('\t') + value);
}
