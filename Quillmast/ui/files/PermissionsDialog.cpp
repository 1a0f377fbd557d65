/*
 * Builds the permissions form from a request and turns its state back into a choice. Toggled boxes
 * flow into the octal field, but edits to the field do not flow back, so the two may differ until
 * choice() settles which one counts.
 */
#include "Quillmast/ui/files/PermissionsDialog.h"

#include "Quillmast/model/items/PermissionMode.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both label arrays are indexed like PermissionMode::grid, so their order has to match its rows
// and columns.
const char* const kRows[] = {"Owner:", "Group:", "Others:"};
const char* const kPermissionColumns[] = {"Read", "Write", "Execute"};

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    return label;
}

}  // namespace

PermissionsDialog::PermissionsDialog(const PermissionsRequest& request, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(request.title, this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto* grid = new QGridLayout;
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(rowLabel(QString::fromLatin1(kRows[row]), this), row, 0);
        for (int column = 0; column < 3; ++column) {
            auto* box = new QCheckBox(QString::fromLatin1(kPermissionColumns[column]), this);
            // Set before the signal is connected: the handler writes to m_octal, which is not
            // created until the grid is filled.
            box->setChecked(request.mode & PermissionMode::grid[row][column]);
            connect(box, &QCheckBox::toggled, this,
                    [this] { m_octal->setText(PermissionMode::octalText(modeOfBoxes())); });
            m_boxes[row][column] = box;
            grid->addWidget(box, row, column + 1);
        }
    }
    grid->addWidget(rowLabel(QStringLiteral("Octal:"), this), 3, 0);
    // Starts from the full requested mode, so bits that no box stands for stay in the field until
    // a box is toggled and the text is rebuilt.
    m_octal = new QLineEdit(PermissionMode::octalText(request.mode), this);
    m_octal->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_octal->setMaximumWidth(80);
    grid->addWidget(m_octal, 3, 1, 1, 3, Qt::AlignLeft);
    layout->addLayout(grid);

    auto* owner = new QLabel(
        QStringLiteral("Owner: ") + request.owner + QStringLiteral("  Group: ") + request.group, this);
    owner->setTextFormat(Qt::PlainText);
    owner->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(owner);
    // Without the offer m_recursive stays null, which choice() reads as not recursive.
    if (request.offersRecursion) {
        m_recursive = new QCheckBox(QStringLiteral("Apply to enclosed items"), this);
        layout->addWidget(m_recursive);
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Combines the grid bits of the ticked boxes: Owner Read and Group Read alone give grid[0][0] |
// grid[1][0]. With no box ticked the mode is 0.
quint16 PermissionsDialog::modeOfBoxes() const
{
    quint16 mode = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (m_boxes[row][column]->isChecked())
                mode |= PermissionMode::grid[row][column];
        }
    }
    return mode;
}

PermissionsChoice PermissionsDialog::choice() const
{
    PermissionsChoice choice;
    // The field wins because it may have been typed in after the last toggle. Text that does not
    // parse falls back to the boxes, so a choice always has a mode.
    choice.mode = PermissionMode::fromOctalText(m_octal->text()).value_or(modeOfBoxes());
    choice.recursive = m_recursive && m_recursive->isChecked();
    return choice;
}
