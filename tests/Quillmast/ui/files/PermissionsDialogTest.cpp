/*
 * Checks how the permissions dialog keeps nine check boxes and an octal field in step, and which
 * of them decides the returned mode. Each test builds a request, constructs the dialog without
 * showing it, and reads choice() after changing a control. Modes are written in octal throughout.
 */
#include "Quillmast/ui/files/PermissionsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

namespace {

PermissionsRequest requestFor(quint16 mode, bool folders)
{
    PermissionsRequest request;
    request.title = QStringLiteral("Permissions for \"a.txt\"");
    request.mode = mode;
    request.owner = QStringLiteral("ann");
    request.group = QStringLiteral("staff");
    request.offersRecursion = folders;
    return request;
}

TEST(PermissionsDialogTest, TheBoxesAndTheFieldShowTheModeAndTheRecursionBoxOnlyForFolders)
{
    PermissionsDialog dialog(requestFor(0644, false));
    // Rows are owner, group and others; columns are read, write and execute. 0644 gives 6 = read +
    // write, then 4 = read twice.
    const bool expected[3][3] = {{true, true, false}, {true, false, false}, {true, false, false}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(dialog.checkBox(row, column)->isChecked(), expected[row][column]) << row << column;
    }
    EXPECT_EQ(dialog.octalField()->text(), "644");
    EXPECT_EQ(dialog.recursiveBox(), nullptr);
    EXPECT_EQ(dialog.choice(), (PermissionsChoice{0644, false}));

    PermissionsDialog folders(requestFor(0755, true));
    ASSERT_NE(folders.recursiveBox(), nullptr);
    EXPECT_EQ(folders.recursiveBox()->text(), "Apply to enclosed items");
    EXPECT_FALSE(folders.recursiveBox()->isChecked());
    folders.recursiveBox()->setChecked(true);
    EXPECT_TRUE(folders.choice().recursive);
}

TEST(PermissionsDialogTest, SpecialBitsStayUntilABoxIsToggledAndAnUnreadableFieldDefersToTheBoxes)
{
    PermissionsDialog dialog(requestFor(04755, false));
    EXPECT_EQ(dialog.octalField()->text(), "4755");
    EXPECT_EQ(dialog.choice().mode, 04755);

    // Clearing execute for others turns 755 into 754. The leading 4 goes too, because the mode is
    // now rebuilt from the nine boxes alone.
    dialog.checkBox(2, 2)->click();
    EXPECT_EQ(dialog.octalField()->text(), "754");
    EXPECT_EQ(dialog.choice().mode, 0754);

    // 9 is not an octal digit, so the boxes' 0754 stands.
    dialog.octalField()->setText("9");
    EXPECT_EQ(dialog.choice().mode, 0754);
    dialog.octalField()->clear();
    EXPECT_EQ(dialog.choice().mode, 0754);
    dialog.octalField()->setText("600");
    EXPECT_EQ(dialog.choice().mode, 0600);
}

}  // namespace
