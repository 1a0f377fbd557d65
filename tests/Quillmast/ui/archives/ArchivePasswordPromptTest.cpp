/*
 * Drives the password prompt and the loading overlay as a user would. Each prompt test starts
 * promptForPassword, finds the dialog it has already shown, acts on it, and only then waits for
 * the answer; waiting first would block with nobody to press a button. The overlay test follows
 * one overlay from hidden through shown and resized to hidden again.
 */
#include "Quillmast/model/archives/ArchivePasswordDialog.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/archives/ArchiveLoadingOverlay.h"

#include "tests/Quillmast/ui/ShownWindow.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QLineEdit* passwordField(AlertDialog& dialog)
{
    return dialog.findChild<QLineEdit*>();
}

TEST(ArchivePasswordPromptTest, TheFieldIsMaskedAndOkHandsBackWhatWasTyped)
{
    WidgetPrompter prompter;
    auto answer = ArchivePasswordDialog::promptForPassword(prompter, "secret.7z", nullptr);
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* field = passwordField(*dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), "Enter password");
    field->setText("se same");
    dialog->buttons().at(0)->click();

    EXPECT_EQ(QCoro::waitFor(answer), std::optional<QString>("se same"));
}

TEST(ArchivePasswordPromptTest, AnEmptyPasswordIsAnAnswerAndEscapeDropsWhatWasTyped)
{
    WidgetPrompter prompter;
    auto empty = ArchivePasswordDialog::promptForPassword(prompter, "a.zip", nullptr);
    AlertDialog* first = test::shownWindow<AlertDialog>();
    ASSERT_NE(first, nullptr);
    first->buttons().at(0)->click();
    // The optional holds a value here: confirming an untouched field counts as an answer, unlike
    // the nullopt that Escape gives below.
    EXPECT_EQ(QCoro::waitFor(empty), std::optional<QString>(""));

    auto cancelled = ArchivePasswordDialog::promptForPassword(prompter, "a.zip", nullptr);
    AlertDialog* second = test::shownWindow<AlertDialog>();
    ASSERT_NE(second, nullptr);
    // Text goes in first, so the nullopt shows that Escape discards it.
    passwordField(*second)->setText("typed");
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(cancelled), std::nullopt);
}

TEST(ArchiveLoadingOverlayTest, CoversItsParentWhileShownAndStopsItsSpinnerWhenHidden)
{
    QWidget window;
    window.resize(640, 480);
    // Declared after its parent, the overlay is destroyed first and leaves the child list; the
    // other order would have the window delete a stack object.
    ArchiveLoadingOverlay overlay(&window);
    window.show();
    // Showing a parent also shows children not explicitly hidden, so the overlay must have hidden
    // itself.
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.message(), ArchiveLoadingOverlay::initialMessage);

    overlay.showLoading("Opening data.zip...");
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.isAnimating());
    EXPECT_EQ(overlay.message(), "Opening data.zip...");
    EXPECT_EQ(overlay.geometry(), window.rect());
    window.resize(800, 600);
    // Waiting runs the event loop, so the overlay may catch up with 800 by 600 after resize
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.geometry() == window.rect(); }));

    overlay.hideLoading();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isAnimating());
}

}  // namespace
