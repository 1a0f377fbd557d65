/*
 * Lays out shortcut sections in two columns that scroll together in a tool window. The constructor
 * builds all labels once from the given sections, so an open panel does not follow later changes.
 * Escape or F1 closes the panel, which also destroys it.
 */
#include "Quillmast/ui/palette/KeyboardShortcutsPanel.h"

#include "Quillmast/ui/palette/PanelPlacement.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

KeyboardShortcutsPanel::KeyboardShortcutsPanel(const QList<ShortcutSheet::Section>& sections, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_sections(sections)
{
    // Closing deletes the panel, so it has to be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    resize(820, 580);
    setMinimumSize(600, 400);

    auto* grid = new QWidget;
    auto* columns = new QHBoxLayout(grid);
    columns->setContentsMargins(12, 12, 12, 12);
    columns->setSpacing(24);
    columns->addWidget(buildColumn(0), 1, Qt::AlignTop);
    columns->addWidget(buildColumn(1), 1, Qt::AlignTop);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ShortcutSheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid follows the viewport's width, as there is no horizontal scroll bar to reach what
    // would stick out.
    scroll->setWidgetResizable(true);
    scroll->setWidget(grid);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(scroll);
}

// Sections alternate between the columns whatever their lengths.
QWidget* KeyboardShortcutsPanel::buildColumn(int first)
{
    auto* column = new QWidget;
    column->setObjectName(first == 0 ? QStringLiteral("LeftColumn") : QStringLiteral("RightColumn"));
    auto* rows = new QGridLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(5);
    rows->setVerticalSpacing(0);
    rows->setColumnMinimumWidth(0, 150);
    QFont keysFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    keysFont.setPointSizeF(11);
    keysFont.setWeight(QFont::Medium);
    int line = 0;
    // With five sections, the left column takes indexes 0, 2 and 4 and the right one 1 and 3; with
    // a single section the right column stays empty.
    for (int index = first; index < m_sections.size(); index += 2) {
        const ShortcutSheet::Section& section = m_sections[index];
        auto* header = new QLabel(section.title.toUpper(), column);
        header->setObjectName(QStringLiteral("SectionHeader"));
        QFont bold = header->font();
        bold.setBold(true);
        bold.setPointSizeF(11);
        header->setFont(bold);
        header->setForegroundRole(QPalette::PlaceholderText);
        // The layout has no vertical spacing, so the gap of 20 above each later section comes from
        // its header; the first sits flush with the top.
        header->setContentsMargins(0, line == 0 ? 0 : 20, 0, 4);
        rows->addWidget(header, line++, 0, 1, 2);
        for (const ShortcutSheet::Row& row : section.rows) {
            auto* keys = new QLabel(row.keys, column);
            keys->setFont(keysFont);
            keys->setForegroundRole(QPalette::Link);
            rows->addWidget(keys, line, 0);
            // Keys and name share a grid row, so the line advances only after the second label.
            rows->addWidget(new QLabel(row.name, column), line++, 1);
        }
    }
    rows->setColumnStretch(1, 1);
    return column;
}

void KeyboardShortcutsPanel::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape by itself, as a QDialog would.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyboardShortcutsPanel::showCentred()
{
    showPanelCentred(*this);
}
