#pragma once

#include "Quillmast/model/items/PermissionsPrompter.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;

// The permissions of the chosen items: Read, Write and Execute for owner,
// group and others as check boxes, the mode in octal beside them, owner and
// group for information, and "Apply to enclosed items" when a folder is
// among the items. Ticking a box rewrites the octal field from the boxes
// alone; Apply takes the field when it reads as an octal mode, else the boxes.
class PermissionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PermissionsDialog(const PermissionsRequest& request, QWidget* parent = nullptr);

    // What Apply would give now.
    PermissionsChoice choice() const;

    QCheckBox* checkBox(int row, int column) const { return m_boxes[row][column]; }
    QLineEdit* octalField() const { return m_octal; }
    // Null when no folder is among the items.
    QCheckBox* recursiveBox() const { return m_recursive; }

private:
    quint16 modeOfBoxes() const;

    std::array<std::array<QCheckBox*, 3>, 3> m_boxes{};
    QLineEdit* m_octal = nullptr;
    QCheckBox* m_recursive = nullptr;
};
