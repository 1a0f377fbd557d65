#include "Quillmast/ui/tags/TagsEditorWindow.h"

#include "TessalCore/core/FileItem.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class TagsEditorWindowTest : public ::testing::Test
{
protected:
    TagsEditorWindowTest()
    {
        for (const QString& path : {m_a, m_b})
            QFile(path).open(QIODevice::WriteOnly);
        FileItem::writeTagEntries({{"Red", 6}, {"Trip", 0}}, m_a);
        FileItem::writeTagEntries({{"Blue", 4}, {"Red", 6}}, m_b);
    }

    QListWidgetItem* row(const TagsEditorWindow& editor, const QString& tag) const
    {
        const QList<QListWidgetItem*> found = editor.list()->findItems(tag, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    test::TempDir m_dir;
    QString m_a = m_dir.path() + "/a.txt";
    QString m_b = m_dir.path() + "/b b.txt";
};

TEST_F(TagsEditorWindowTest, ChecksShowWhatAllSomeOrNoneOfTheFilesCarry)
{
    TagsEditorWindow editor({m_a, m_b}, {});

    EXPECT_EQ(editor.list()->count(), 8);
    EXPECT_EQ(row(editor, "Red")->checkState(), Qt::Checked);
    EXPECT_EQ(row(editor, "Blue")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(row(editor, "Green")->checkState(), Qt::Unchecked);
    EXPECT_EQ(editor.list()->item(7)->text(), "Trip");
    EXPECT_EQ(row(editor, "Trip")->checkState(), Qt::PartiallyChecked);
}

TEST_F(TagsEditorWindowTest, ApplyAddsCheckedRemovesUncheckedAndLeavesPartlyCheckedAlone)
{
    QStringList appliedTo;
    FinderTags::Transform applied;
    TagsEditorWindow editor({m_a, m_b}, [&](const QStringList& paths, FinderTags::Transform transform) {
        appliedTo = paths;
        applied = std::move(transform);
    });
    row(editor, "Red")->setCheckState(Qt::Unchecked);
    row(editor, "Green")->setCheckState(Qt::Checked);
    editor.newTagField()->setText("  New\nOne ");
    editor.addButton()->click();
    editor.newTagField()->setText("Green");
    editor.addButton()->click();

    editor.applyButton()->click();

    EXPECT_EQ(appliedTo, (QStringList{m_a, m_b}));
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied({"Red", "Trip"}), (QStringList{"Trip", "Green", "New One"}));
    EXPECT_EQ(applied({"Blue", "Red"}), (QStringList{"Blue", "Green", "New One"}));
    EXPECT_EQ(editor.list()->count(), 9);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

}  // namespace
