/*
 * Wraps a ConnectionExtrasView, filled from a saved connection, in a dialog. Nothing is stored
 * here: Save only accepts the dialog, and whoever opened it must check the result and call
 * extras() while the dialog still exists.
 */
#include "Quillmast/ui/sidebar/ConnectionDetailsDialog.h"

#include "Quillmast/model/sidebar/ConnectionDetailsEditor.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names and addresses come from the user's data, so plain text keeps something like "<b>" visible
// instead of letting QLabel read it as markup.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ConnectionDetailsDialog::ConnectionDetailsDialog(const StoredCredential& connection,
                                                 const QStringList& groupNames, QWidget* parent)
    : QDialog(parent)
    , m_extras(new ConnectionExtrasView(labelWidth, this))
    , m_save(new QPushButton(QStringLiteral("Save"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    const QString title = ConnectionDetailsEditor::titleFor(connection);
    setWindowTitle(title);
    QLabel* heading = plainLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_extras->setGroupNames(groupNames);
    m_extras->load(connection);
    // Brings the layout up to date after load, before the grid is measured for the fixed size.
    m_extras->layout()->activate();
    const int fitting = m_extras->grid()->sizeHint().height();
    // If the grid gives no usable height, the rows are counted instead: six rows make six times
    // rowHeight.
    m_extras->setFixedSize(
        blockWidth, fitting > 0 ? fitting : m_extras->grid()->rowCount() * ConnectionExtrasView::rowHeight);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(connection.displayString(), this));
    layout->addWidget(m_extras);
    layout->addLayout(buttons);
    m_extras->groupField()->setFocus();
}

// Reads the fields as they are now, whichever button was pressed.
ConnectionExtras ConnectionDetailsDialog::extras() const
{
    return m_extras->extras();
}
