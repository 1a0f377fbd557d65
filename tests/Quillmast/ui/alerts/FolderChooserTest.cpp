/*
 * Drives the folder chooser by keyboard over a small temporary tree and checks the folder it
 * answers with. Listings can arrive late, so the tests wait for a row count or for the folderShown
 * signal before they read names or send the next key. The tree holds a folder whose name is not
 * valid UTF-8, and the chooser must hand back exactly those bytes.
 */
#include "Quillmast/ui/alerts/FolderChooser.h"

#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/ui/ShownWindow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QListWidget* listOf(FolderChooser* chooser)
{
    return chooser->findChild<QListWidget*>();
}

QStringList shownNames(FolderChooser* chooser)
{
    QStringList names;
    for (int row = 0; row < listOf(chooser)->count(); ++row)
        names << listOf(chooser)->item(row)->text();
    return names;
}

// Presses key in the folder list and waits for the folder it leads to,
// which may be listed before the press returns.
void pressAndWait(FolderChooser* chooser, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The spy is attached before the key press, because a signal sent during keyClick would
    // otherwise be missed and the wait would run into its timeout.
    QSignalSpy shown(chooser, &FolderChooser::folderShown);
    QTest::keyClick(listOf(chooser), key, modifiers);
    ASSERT_TRUE(!shown.isEmpty() || shown.wait());
}

class FolderChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.mkdir(QStringLiteral("start/b folder"));
        m_latin = m_dir.mkdir(QStringLiteral("start/") + PathCodec::decode("caf\xe9"));
        // mkdir takes a path below m_dir, so the root and its slash are cut off: with the root
        // "/tmp/x", six characters long, mid(7) starts at "start/".
        m_dir.mkdir(m_latin.mid(m_dir.path().size() + 1) + QStringLiteral("/inner"));
        // A plain file, which the chooser must leave out of its list.
        m_dir.file(QStringLiteral("start/a file"));
    }

    test::TempDir m_dir;
    QString m_latin;
    WidgetPrompter m_prompter;
};

TEST_F(FolderChooserTest, AFolderWhoseNameIsNotUtf8ComesBackAsItsExactBytes)
{
    auto chosen = m_prompter.chooseFolder({QStringLiteral("Pick"), m_dir(QStringLiteral("start")), nullptr});
    FolderChooser* chooser = test::shownWindow<FolderChooser>();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([chooser] { return listOf(chooser)->count() == 2; }));
    EXPECT_EQ(shownNames(chooser),
              (QStringList{QStringLiteral("b folder"), PathCodec::displayText(PathCodec::decode("caf\xe9"))}))
        << "folders only, in name order";

    // The list starts on its first row, so one Down reaches the second folder and Return enters
    // it.
    QTest::keyClick(listOf(chooser), Qt::Key_Down);
    pressAndWait(chooser, Qt::Key_Return);
    EXPECT_EQ(chooser->folder(), m_latin);
    EXPECT_EQ(shownNames(chooser), QStringList{QStringLiteral("inner")});
    // Plain Return enters the folder under the cursor, while Ctrl+Return chooses the folder being
    // shown, so the answer is not "inner".
    QTest::keyClick(listOf(chooser), Qt::Key_Return, Qt::ControlModifier);

    const std::optional<QString> folder = QCoro::waitFor(chosen);
    ASSERT_TRUE(folder);
    EXPECT_EQ(PathCodec::encode(*folder), PathCodec::encode(m_dir.path()) + "/start/caf\xe9");
}

TEST_F(FolderChooserTest, LeftGoesUpToTheFolderItCameFromAndEscapeChoosesNothing)
{
    auto chosen = m_prompter.chooseFolder({QStringLiteral("Pick"), m_latin, nullptr});
    FolderChooser* chooser = test::shownWindow<FolderChooser>();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([chooser] { return listOf(chooser)->count() == 1; }));

    pressAndWait(chooser, Qt::Key_Left);
    EXPECT_EQ(chooser->folder(), m_dir(QStringLiteral("start")));
    // Going up must leave the cursor on the folder just left.
    ASSERT_NE(listOf(chooser)->currentItem(), nullptr);
    EXPECT_EQ(listOf(chooser)->currentItem()->text(), PathCodec::displayText(PathCodec::decode("caf\xe9")));
    QTest::keyClick(listOf(chooser), Qt::Key_Escape);

    EXPECT_EQ(QCoro::waitFor(chosen), std::nullopt);
}

TEST_F(FolderChooserTest, AFolderThatCannotBeListedSaysSoNamingIt)
{
    FolderChooser chooser(QStringLiteral("Pick"), QStringLiteral("Open"), m_dir(QStringLiteral("missing")));

    // The folder's own line shows its path alone; the failure names it in a sentence.
    EXPECT_TRUE(QTest::qWaitFor([this, &chooser] {
        const QList<QLabel*> labels = chooser.findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [this](const QLabel* label) {
            // The chooser is never shown here, so isVisible would be false for its labels;
            // isHidden tells whether a label itself was hidden. The label must hold more than the
            // bare path to count as the message.
            return !label->isHidden() && label->text().contains(m_dir(QStringLiteral("missing")))
                && label->text() != m_dir(QStringLiteral("missing"));
        });
    }));
    EXPECT_EQ(listOf(&chooser)->count(), 0);
}

}  // namespace
