/*
 * Checks the transfers page against a defaults store in a temporary directory. Values stored
 * before the page is built must show in its controls, and a change to a control must be in the
 * store as soon as the call returns, with no step for applying it. Controls are mostly looked up
 * by object name, so those names are part of what the tests rely on. The last test does the same
 * for the editor of allowed FTP hosts inside the page.
 */
#include "Quillmast/ui/settings/TransfersSettingsPage.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/ui/settings/FtpCredentialHostsEditor.h"
#include "TessalCore/ftp/FTPCredentialGuard.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TransfersSettingsPageTest : public ::testing::Test
{
protected:
    // Called by each test and not by the fixture, so that a test can first store the values the
    // new page is to read.
    std::unique_ptr<TransfersSettingsPage> build()
    {
        return std::make_unique<TransfersSettingsPage>(m_defaults);
    }

    // Looks the control up by type and object name together, so a control that changes its class
    // is reported as missing under its name.
    template <typename Control> static Control* control(const TransfersSettingsPage& page, const char* name)
    {
        auto* found = page.findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // What the user's pick does: the item becomes current and fires.
    static void choose(QComboBox* popup, const QString& text)
    {
        // A missing item ends only this helper, not the test that called it; the failure is
        // recorded with the text that was looked for.
        const int index = popup->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        popup->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, so setCurrentIndex alone would
        // not reach code that listens for it.
        Q_EMIT popup->activated(index);
    }

    test::TempDir m_dir;
    // Has to come after m_dir, which supplies the path of its file.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
};

TEST_F(TransfersSettingsPageTest, NothingStoredShowsTheDefaults)
{
    auto page = build();
    EXPECT_EQ(control<QComboBox>(*page, "fileConflictPolicy")->currentText(), "Ask");
    EXPECT_EQ(control<QComboBox>(*page, "folderConflictPolicy")->currentText(), "Ask");
    EXPECT_FALSE(control<QCheckBox>(*page, "resumeInterrupted")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*page, "normalizeUploadNames")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*page, "autoRetry")->isChecked());
    EXPECT_EQ(page->maxRetriesPopup()->currentText(), "3");
    // The number of retries means nothing while automatic retry is off, so its popup starts
    // disabled.
    EXPECT_FALSE(page->maxRetriesPopup()->isEnabled());
    EXPECT_EQ(control<QComboBox>(*page, "maxSimultaneous")->currentText(), "Unlimited");
    EXPECT_EQ(control<QComboBox>(*page, "uploadLimit")->currentText(), "Unlimited");
    EXPECT_EQ(control<QComboBox>(*page, "downloadLimit")->currentText(), "Unlimited");
    // Showing the defaults must not store them: the key stays absent until the user chooses
    // something.
    EXPECT_FALSE(m_defaults.contains(TransferSettings::fileConflictPolicyKey));
}

TEST_F(TransfersSettingsPageTest, EachControlWritesItsKeyAtOnce)
{
    auto page = build();
    choose(control<QComboBox>(*page, "fileConflictPolicy"), "Replace if newer");
    choose(control<QComboBox>(*page, "folderConflictPolicy"), "Merge");
    control<QCheckBox>(*page, "resumeInterrupted")->setChecked(true);
    control<QCheckBox>(*page, "normalizeUploadNames")->setChecked(false);
    choose(control<QComboBox>(*page, "maxSimultaneous"), "4");
    choose(control<QComboBox>(*page, "uploadLimit"), "5 MB/s");
    choose(control<QComboBox>(*page, "downloadLimit"), "250 MB/s");

    EXPECT_EQ(m_defaults.string(TransferSettings::fileConflictPolicyKey), "replaceIfNewer");
    EXPECT_EQ(m_defaults.string(TransferSettings::folderConflictPolicyKey), "merge");
    EXPECT_EQ(m_defaults.boolValue(TransferSettings::resumeInterruptedKey), true);
    EXPECT_EQ(m_defaults.boolValue(TransferSettings::normalizeUploadNamesKey), false);
    EXPECT_EQ(m_defaults.integer(TransferSettings::maxSimultaneousKey), 4);
    // Limits are stored in bytes per second with 1 MB as 1024 * 1024: 5 MB/s gives 5242880, and
    // 250 MB/s gives 262144000.
    EXPECT_EQ(m_defaults.integer(TransferSettings::uploadLimitKey), 5242880);
    EXPECT_EQ(m_defaults.integer(TransferSettings::downloadLimitKey), 262144000);
    EXPECT_TRUE(m_defaults.boolForKey(TransferSettings::limitsMigratedKey));
}

TEST_F(TransfersSettingsPageTest, AutomaticRetryEnablesTheRetriesPopup)
{
    auto page = build();
    auto* autoRetry = control<QCheckBox>(*page, "autoRetry");
    autoRetry->setChecked(true);
    EXPECT_TRUE(page->maxRetriesPopup()->isEnabled());
    choose(page->maxRetriesPopup(), "7");
    // Switching retry off disables the popup but keeps the number, so the 7 is still stored.
    autoRetry->setChecked(false);

    EXPECT_FALSE(page->maxRetriesPopup()->isEnabled());
    EXPECT_EQ(m_defaults.boolValue(TransferSettings::autoRetryKey), false);
    EXPECT_EQ(m_defaults.integer(TransferSettings::maxRetriesKey), 7);
}

TEST_F(TransfersSettingsPageTest, OutOfRangeAndUnlistedValuesShowAsKept)
{
    // Above the highest value on offer, so the popup shows 10.
    m_defaults.set(TransferSettings::maxSimultaneousKey, qint64(25));
    m_defaults.set(TransferSettings::folderConflictPolicyKey, QStringLiteral("sideways"));
    m_defaults.set(TransferSettings::limitsMigratedKey, true);
    // 3 MB/s is not among the popup's own choices. With the migrated flag set above, the number is
    // taken as it stands, 3145728 bytes.
    m_defaults.set(TransferSettings::uploadLimitKey, qint64(3 * 1024 * 1024));
    auto page = build();

    EXPECT_EQ(control<QComboBox>(*page, "maxSimultaneous")->currentText(), "10");
    EXPECT_EQ(control<QComboBox>(*page, "folderConflictPolicy")->currentText(), "Ask");
    auto* upload = control<QComboBox>(*page, "uploadLimit");
    // A limit that is not on the list gets an item of its own at the end, so the user sees the
    // value in force and not a neighbouring one.
    EXPECT_EQ(upload->currentIndex(), upload->count() - 1);
    EXPECT_TRUE(upload->currentText().endsWith("/s"));
    EXPECT_EQ(upload->currentData().toLongLong(), 3 * 1024 * 1024);
    // "Ask" is only what the page shows for an unknown policy; the stored text is left as it was.
    EXPECT_EQ(m_defaults.string(TransferSettings::folderConflictPolicyKey), "sideways");

    choose(control<QComboBox>(*page, "maxSimultaneous"), "Unlimited");
    // Unlimited is stored as the number 0 and not by removing the key.
    EXPECT_EQ(m_defaults.integer(TransferSettings::maxSimultaneousKey), 0);
}

TEST_F(TransfersSettingsPageTest, TheQueueNoteNamesTheActivityKeyAsThisDesktopWritesIt)
{
    auto page = build();
    QStringList notes;
    // Gathers the text of all labels on the page, because the note is recognised by its wording
    // and not by a name. Exactly one label may contain it.
    for (const QLabel* label : page->findChildren<QLabel*>())
        notes << label->text();
    const QString expected = "show as Queued in the Activity panel (Ctrl+Alt+A), where they can be cancelled";
    EXPECT_EQ(notes.filter(expected).size(), 1) << notes.join('\n').toStdString();
}

TEST_F(TransfersSettingsPageTest, PlainFtpServersAreAllowedAndRemovedAtOnce)
{
    m_defaults.set(FTPCredentialGuard::allowedHostsKey, QVariantList{QStringLiteral("old.example")});
    auto page = build();
    auto* editor = page->findChild<FtpCredentialHostsEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->hostList()->count(), 1);
    // With an empty field there is no host to allow.
    EXPECT_FALSE(editor->allowButton()->isEnabled());

    // The blanks are trimmed and the letter case is kept. The same host is then entered again with
    // Return in place of the button, and the list must not gain a second copy, though the field is
    // emptied as after any entry.
    QTest::keyClicks(editor->hostField(), "  ftp.Example.org ");
    QTest::mouseClick(editor->allowButton(), Qt::LeftButton);
    QTest::keyClicks(editor->hostField(), "ftp.Example.org");
    QTest::keyClick(editor->hostField(), Qt::Key_Return);
    EXPECT_EQ(FTPCredentialGuard::allowedHosts(m_defaults), (QStringList{"old.example", "ftp.Example.org"}));
    EXPECT_TRUE(editor->hostField()->text().isEmpty());

    // Row 0 is the host stored before the page was built; once it is removed, the remaining host
    // moves up to row 0 for the second round.
    editor->hostList()->item(0)->setSelected(true);
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    EXPECT_EQ(FTPCredentialGuard::allowedHosts(m_defaults), QStringList{"ftp.Example.org"});
    editor->hostList()->item(0)->setSelected(true);
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    // Removing the last host removes the key itself and does not leave an empty list behind.
    EXPECT_FALSE(m_defaults.contains(FTPCredentialGuard::allowedHostsKey));
}

}  // namespace
