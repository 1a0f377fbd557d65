/*
 * Starts a program choice as a coroutine, finds the dialog it opened among the parent's children,
 * answers it, and then waits for the result. Both kinds of request are covered: the application
 * chooser, closed without a pick, and the file dialog, given a real file. The dialog has to be
 * answered before the wait, which would otherwise not end.
 */
#include "Quillmast/ui/settings/ProgramChooser.h"

#include "Quillmast/ui/contextmenu/ApplicationChooser.h"
#include "tests/support/TempDir.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

TEST(ProgramChooserTest, AnApplicationChooserAnswersOnceClosedAndOffersAProgram)
{
    QWidget parent;
    // Cancelling and accepting share one parent, so the first chooser must be gone before the
    // second round expects to find exactly one.
    for (const bool accepting : {false, true}) {
        SCOPED_TRACE(accepting);
        auto choosing
            = ProgramChooser::choose({ProgramRequest::Kind::application,
                                      QStringLiteral("Choose the app that F4 opens files in"), &parent});
        const QList<ApplicationChooser*> choosers = parent.findChildren<ApplicationChooser*>();
        ASSERT_EQ(choosers.size(), 1);
        ApplicationChooser* chooser = choosers.first();
        EXPECT_EQ(chooser->windowTitle(), "Choose the app that F4 opens files in");
        const QList<QPushButton*> buttons = chooser->findChildren<QPushButton*>();
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                                [](QPushButton* b) { return b->text() == "Program..."; }));
        // Accepted with nothing picked, it answers none as a cancel does.
        accepting ? chooser->accept() : chooser->reject();
        EXPECT_EQ(QCoro::waitFor(std::move(choosing)), std::nullopt);
        // The chooser may be deleted only once the event loop runs again, so its removal is
        // polled.
        EXPECT_TRUE(QTest::qWaitFor(
            [&parent] { return parent.findChildren<ApplicationChooser*>().isEmpty(); }, 10000));
    }
}

TEST(ProgramChooserTest, AFileDialogAnswersTheChosenProgram)
{
    test::TempDir dir;
    const QString program = dir.file(QStringLiteral("tool"), "#!/bin/sh\n");
    QWidget parent;
    auto choosing = ProgramChooser::choose(
        {ProgramRequest::Kind::toolProgram, QStringLiteral("Select an application or executable"), &parent});
    const QList<QFileDialog*> dialogs = parent.findChildren<QFileDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->windowTitle(), "Select an application or executable");
    dialogs.first()->selectFile(program);
    // accept is protected in QFileDialog, so it is called by name through the meta-object system.
    QMetaObject::invokeMethod(dialogs.first(), "accept");
    EXPECT_EQ(QCoro::waitFor(std::move(choosing)), program);
}

}  // namespace
