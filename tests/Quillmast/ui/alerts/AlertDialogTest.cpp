/*
 * Drives alert dialogs with key presses, clicks and closing windows, and checks what they show and
 * which answer comes back. Tests that need an answer start the question through a prompter, find
 * the open dialog with shownWindow, end it and then wait on the pending answer. That order
 * matters, because waiting first would leave nobody to press a key. Other tests build an
 * AlertDialog directly, where no answer has to travel through a coroutine.
 */
#include "Quillmast/ui/alerts/AlertDialog.h"

#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/AlertLiveText.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/ui/ShownWindow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

FileItem item(const QString& name, bool folder = false, qint64 size = 0)
{
    FileItem file;
    file.setNameInFolder(QStringLiteral("/data"), name);
    file.setDirectory(folder);
    file.setSize(size);
    return file;
}

// Where a key press goes: the widget holding the focus, as for a user.
QWidget* keyTarget(AlertDialog* dialog)
{
    // Nothing in the dialog may have taken the focus yet; the key then goes to the dialog itself.
    return dialog->focusWidget() ? dialog->focusWidget() : dialog;
}

// One parameter of the letter test. The name becomes the end of the test's name, and make builds
// the alert inside the test body instead of while the suite is being registered.
struct AlertKind
{
    const char* name;
    std::function<Alert()> make;
};

class AlertLetterKeyTest : public ::testing::TestWithParam<AlertKind>
{
};

TEST_P(AlertLetterKeyTest, eachButtonsLetterPressesIt)
{
    Alert alert = GetParam().make();
    AlertLetterKeys::attach(alert);
    // An answered dialog is spent, so each button gets a prompter and a dialog of its own. Button
    // i must answer firstButtonResponse + i, so the third button, at index 2, answers
    // firstButtonResponse + 2.
    for (int i = 0; i < alert.buttons.size(); ++i) {
        SCOPED_TRACE(alert.buttons.at(i).title.toStdString());
        ASSERT_TRUE(alert.buttons.at(i).letter);
        WidgetPrompter prompter;
        auto answer = prompter.ask(alert);
        AlertDialog* dialog = test::shownWindow<AlertDialog>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(keyTarget(dialog), alert.buttons.at(i).letter->toLatin1());
        EXPECT_EQ(QCoro::waitFor(answer).response, Alert::firstButtonResponse + i);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AlertLetterKeyTest,
    ::testing::Values(
        AlertKind{"conflict", [] { return ConflictResolutionDialog::conflictAlert(item("a"), item("a")); }},
        AlertKind{"folderConflict",
                  [] { return ConflictResolutionDialog::conflictAlert(item("d", true), item("d", true)); }},
        AlertKind{"error",
                  [] {
                      return FileOperationErrorDialog::errorAlert(
                          std::make_exception_ptr(std::runtime_error("disk on fire")), item("f.txt"),
                          FileOperationType::copy);
                  }},
        AlertKind{"confirmation",
                  [] {
                      // The arguments must be ones that lead to an alert, because the result is
                      // dereferenced.
                      return *FileOperationConfirmationDialog::confirmationAlert(
                          FileOperationType::delete_, {item("a"), item("b")}, std::nullopt, "12 KB", false);
                  }},
        AlertKind{"extensionChange",
                  [] {
                      return *FileOperationConfirmationDialog::extensionChangeAlert(item("report.txt"),
                                                                                    "report.md", true);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// An alert with two buttons and a check box, with its letters attached. Stop answers to t and not
// to its initial, which it shares with Save, and the check box answers to a.
Alert twoButtons()
{
    Alert alert;
    alert.title = QStringLiteral("Save changes?");
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Stop"));
    alert.checkBox = AlertCheckBox{QStringLiteral("Apply to all conflicts")};
    AlertLetterKeys::attach(alert);
    return alert;
}

TEST(AlertDialogTest, theCheckBoxLetterTicksItAndTheAnswerCarriesIt)
{
    WidgetPrompter prompter;
    auto answer = prompter.ask(twoButtons());
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    // The letter ticks the box without ending the dialog, which must still be open for the next
    // key.
    QTest::keyClick(keyTarget(dialog), 'a');
    EXPECT_TRUE(dialog->checkBox()->isChecked());
    // A capital T typed with Shift has to work like t. Stop is the second button, so the answer is
    // firstButtonResponse + 1.
    QTest::keyClick(keyTarget(dialog), 'T', Qt::ShiftModifier);
    const AlertAnswer got = QCoro::waitFor(answer);
    EXPECT_EQ(got.response, Alert::firstButtonResponse + 1);
    EXPECT_TRUE(got.checkBoxChecked);
}

TEST(AlertDialogTest, chordsAndDisabledButtonsLeaveTheDialogOpen)
{
    AlertDialog dialog(twoButtons());
    dialog.show();
    // One dialog covers two cases: Ctrl+S is a chord and not a plain letter, and t belongs to
    // Stop, which is disabled before the key is sent. Neither may press a button, so the answer
    // stays at its dismissed value.
    dialog.buttons().at(1)->setEnabled(false);
    QTest::keyClick(&dialog, 's', Qt::ControlModifier);
    QTest::keyClick(&dialog, 't');
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.answer().response, AlertAnswer::dismissed().response);
}

TEST(AlertDialogTest, escapeDismisses)
{
    WidgetPrompter prompter;
    auto answer = prompter.ask(twoButtons());
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(answer).response, AlertAnswer::dismissed().response);
}

TEST(AlertDialogTest, lettersAreMarkedAsMnemonicsAndAmpersandsStayLiteral)
{
    // The mark goes before the first place where the letter occurs, here the t of "to" and not the
    // one of "Trash".
    EXPECT_EQ(AlertDialog::mnemonicTitle("Move to Trash", QChar('t')), "Move &to Trash");
    // A literal ampersand is doubled, since Qt reads a single one as the mark of a mnemonic. The
    // letter q finds the capital Q, so case does not matter.
    EXPECT_EQ(AlertDialog::mnemonicTitle("Save & Quit", QChar('q')), "Save && &Quit");
    EXPECT_EQ(AlertDialog::mnemonicTitle("Überall", std::nullopt), "Überall");
}

TEST(AlertDialogTest, textsAreShownAsPlainText)
{
    Alert alert = twoButtons();
    alert.informativeText = QStringLiteral("<b>not bold</b>");
    AlertDialog dialog(alert);
    // One label must both hold the exact text and be set to PlainText. The text alone would prove
    // nothing, because QLabel::text returns the source with its tags in either format.
    bool plain = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        plain |= label->text() == alert.informativeText && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(plain);
}

// The icon beside the texts, as the dialog shows it.
QImage iconShown(const Alert& alert)
{
    AlertDialog dialog(alert);
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Labels that hold text have a null pixmap, so the first label with a pixmap is taken for
        // the icon.
        if (!label->pixmap().isNull())
            return label->pixmap().toImage();
    }
    return {};
}

TEST(AlertDialogTest, anInformationalAlertThatAsksShowsTheQuestionIcon)
{
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    // Falls back to the style's own icon, which keeps the expectation usable where the icon theme
    // lacks the name.
    const auto themed = [extent](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback))
            .pixmap(extent, extent)
            .toImage();
    };
    Alert asking = Alert::message(AlertStyle::informational, "Replace?", "");
    // The added button turns the message into a question. The second alert gets none and keeps the
    // information icon.
    asking.addButton("Cancel");
    EXPECT_EQ(iconShown(asking), themed("dialog-question", QStyle::SP_MessageBoxQuestion));
    const Alert telling = Alert::message(AlertStyle::informational, "Done", "");
    EXPECT_EQ(iconShown(telling),
              QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(extent, extent).toImage());
}

TEST(AlertDialogTest, aDialogWhoseWindowClosesAnswersDismissed)
{
    auto* window = new QWidget;
    window->show();
    Alert alert = twoButtons();
    alert.parentWindow = window;
    WidgetPrompter prompter;
    auto answer = prompter.ask(alert);
    ASSERT_NE(test::shownWindow<AlertDialog>(), nullptr);
    // The dialog goes with its parent window and no button is pressed. The waiting coroutine must
    // still get an answer, or the next line would not return.
    delete window;
    EXPECT_EQ(QCoro::waitFor(answer).response, AlertAnswer::dismissed().response);
}

TEST(AlertDialogTest, aLiveTextChangesTheOpenDialogInPlace)
{
    Alert alert = *FileOperationConfirmationDialog::confirmationAlert(
        FileOperationType::copy, {item("d", true)}, QStringLiteral("/to/Target"),
        QStringLiteral("calculating…"), false);
    // The live text is held by a shared pointer and has to be in the alert before the dialog is
    // built from it; setText below then reaches the dialog that is already open.
    alert.liveText = std::make_shared<AlertLiveText>(alert.informativeText);
    AlertDialog dialog(alert);
    dialog.show();
    alert.liveText->setText(QStringLiteral("Destination: Target\nTotal size: 3 MB"));
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Destination: Target\nTotal size: 3 MB")));
    // The old text must be gone, which shows that the label was changed and not joined by a second
    // one.
    EXPECT_FALSE(texts.contains(alert.informativeText));
}

class NamePromptTest : public ::testing::Test
{
protected:
    // Declared first because the settings file lies in this folder: members are built in this
    // order and destroyed in reverse.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    WidgetPrompter m_prompter;
};

TEST_F(NamePromptTest, lettersReachTheFieldAndTheNameIsTrimmed)
{
    auto name = FileOperationConfirmationDialog::showNameInputDialog(
        m_prompter, FileOperationConfirmationDialog::mkdirAlert());
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->clear();
    ASSERT_EQ(keyTarget(dialog), dialog->nameField());
    // The letters must land in the field instead of pressing buttons, so the dialog stays open.
    // The spaces around "cr" are missing from the answer.
    QTest::keyClicks(keyTarget(dialog), "  cr ");
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(name), QStringLiteral("cr"));
}

TEST_F(NamePromptTest, anEmptyNameIsRefused)
{
    auto name = FileOperationConfirmationDialog::showNameInputDialog(
        m_prompter, FileOperationConfirmationDialog::newFileAlert());
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText("   ");
    // A button is clicked instead of pressing Escape, so the missing answer comes from the blank
    // name and not from a dismissal.
    dialog->buttons().at(0)->click();
    EXPECT_EQ(QCoro::waitFor(name), std::nullopt);
}

TEST_F(NamePromptTest, renameSelectsTheBaseNameSoTypingKeepsTheExtension)
{
    auto name = FileOperationConfirmationDialog::showRenameDialog(m_prompter, m_defaults, item("report.txt"));
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    // The selection can come after the window shows, so it is awaited. Typing then replaces
    // "report" and leaves ".txt" standing.
    ASSERT_TRUE(QTest::qWaitFor(
        [dialog] { return dialog->nameField()->selectedText() == QStringLiteral("report"); }, 5000));
    QTest::keyClicks(keyTarget(dialog), "summary");
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("summary.txt"));
    QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(name), QStringLiteral("summary.txt"));
}

// The warning is asked from the rename dialog's finish: it must come up as
// a dialog of its own once the first has gone.
TEST_F(NamePromptTest, anExtensionChangeAsksAgainAndKeepYieldsNothing)
{
    auto name = FileOperationConfirmationDialog::showRenameDialog(m_prompter, m_defaults, item("report.txt"));
    AlertDialog* rename = test::shownWindow<AlertDialog>();
    ASSERT_NE(rename, nullptr);
    rename->nameField()->setText("report.md");
    QTest::keyClick(rename->nameField(), Qt::Key_Return);
    // shownWindow gives null while no dialog is open, and null also ends this wait, so the warning
    // is looked up again and checked below.
    ASSERT_TRUE(QTest::qWaitFor([rename] { return test::shownWindow<AlertDialog>() != rename; }, 5000));
    AlertDialog* warning = test::shownWindow<AlertDialog>();
    ASSERT_NE(warning, nullptr);
    ASSERT_EQ(warning->buttons().size(), 2);
    EXPECT_EQ(warning->buttons().at(0)->text(), QStringLiteral("&Keep .txt"));
    // Keeping the extension gives up the whole rename, so the answer is nothing and not the old
    // name.
    QTest::keyClick(keyTarget(warning), 'k');
    EXPECT_EQ(QCoro::waitFor(name), std::nullopt);
}

}  // namespace
