/*
 * Arranges widgets the caller has already created into one window and makes the table read-only
 * with whole-row selection.
 */
#include "Quillmast/ui/feedback/TableWindowLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

void layOutTableWindow(QWidget& window, QTableWidget& table, QLabel& emptyLabel, QPushButton& button)
{
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    emptyLabel.setAlignment(Qt::AlignCenter);
    emptyLabel.setForegroundRole(QPalette::PlaceholderText);
    auto* stack = new QGridLayout;
    stack->addWidget(&table, 0, 0);
    // Shares grid cell 0,0 with the table, so the text lies over it; showing and hiding it is left
    // to the caller.
    stack->addWidget(&emptyLabel, 0, 0, Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&button);
    // Installs itself on the window, which must not have a layout yet, and makes the widgets its
    // children.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(stack);
    layout->addLayout(buttons);
}
