#include "Quillmast/ui/tags/TagsEditorWindow.h"

#include "TessalCore/core/FileItem.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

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

    // The editor fills once the files' tags are read on a worker.
    static void waitForTags(const TagsEditorWindow& editor)
    {
        ASSERT_TRUE(QTest::qWaitFor([&editor] { return editor.hasReadTags(); }));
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
    ASSERT_NO_FATAL_FAILURE(waitForTags(editor));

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
    ASSERT_NO_FATAL_FAILURE(waitForTags(editor));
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

TEST_F(TagsEditorWindowTest, ActsOnNothingUntilTheTagsAreReadAndThenShowsThem)
{
    int applied = 0;
    TagsEditorWindow editor({m_a}, [&](const QStringList&, FinderTags::Transform) { ++applied; });
    QSignalSpy read(&editor, &TagsEditorWindow::tagsRead);
    editor.show();

    // An Apply now would remove from the file every tag the list does not show yet.
    EXPECT_EQ(editor.list()->count(), 0);
    EXPECT_FALSE(editor.applyButton()->isEnabled());
    QTest::keyClick(&editor, Qt::Key_Return);
    editor.newTagField()->setText("Early");
    editor.addNewTag();
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(editor.isVisible());

    ASSERT_TRUE(read.wait());
    EXPECT_EQ(row(editor, "Red")->checkState(), Qt::Checked);
    EXPECT_EQ(row(editor, "Trip")->checkState(), Qt::Checked);
    EXPECT_EQ(row(editor, "Early"), nullptr);
    EXPECT_TRUE(editor.applyButton()->isEnabled());
    editor.applyButton()->click();
    EXPECT_EQ(applied, 1);
}

}  // namespace
