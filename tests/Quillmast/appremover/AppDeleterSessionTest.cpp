/*
 * Drives a whole removal, from the scan for associated files to the Trash, the flatpak program and
 * the administrator's helper. A test makes applications and leftovers in a sandbox, opens a
 * session on them, changes the checked rows, queues the answers to the alerts and then runs
 * deleteClicked to its end. The prompter, the helper and flatpak are replaced by fakes that record
 * what they were asked, while the moves to the Trash happen on real files. Answers have to be
 * queued before deleteClicked, because it asks while it runs.
 */
#include "Quillmast/model/appremover/AppDeleterSession.h"

#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/app/WindowContext.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/appremover/AppSandbox.h"
#include "tests/Quillmast/batch/FakeAdminClient.h"
#include "tests/support/Unprivileged.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using Outcome = AppDeleterSession::DeleteOutcome;

class AppDeleterSessionTest : public ::testing::Test
{
protected:
    // Waits for the scan, so the rows are there when the session is returned. The session gets a
    // pointer to the fixture's context and so must end before the fixture, as a local of the test
    // body does. The flatpak path is passed even when no such program was installed there.
    std::unique_ptr<AppDeleterSession> open(const QStringList& apps)
    {
        auto session = std::make_unique<AppDeleterSession>(
            apps, AppDeleterServices{&m_context, m_box.outside() + "/fake-flatpak", {}});
        QCoro::waitFor(session->findAssociatedFiles());
        return session;
    }

    // A stand-in of flatpak that writes its arguments, one a line, beside the home.
    void installFakeFlatpak(int exitCode = 0)
    {
        // The script finds its own folder through $0, so the record lands beside it whatever the
        // working directory is. It complains on its error output even when it exits with 0, and
        // only the exit code tells success from failure.
        QFile script(m_box.outside() + "/fake-flatpak");
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname "
                     "\"$0\")/flatpak-args\"\n"
                     "echo 'error: refused' >&2\nexit "
                     + QByteArray::number(exitCode) + "\n");
        // Closing writes out the buffered text before anything runs the script.
        script.close();
        ::chmod(QFile::encodeName(script.fileName()).constData(), 0755);
    }

    // In the Trash, info/<name>.trashinfo belongs to the item files/<name>, so the record shows
    // that an item was trashed and not just deleted.
    QString record(const QString& name) const { return m_box.data() + "/Trash/info/" + name + ".trashinfo"; }

    test::AppSandbox m_box;
    test::ScriptedPrompter m_prompter;
    test::FakeAdminClient m_admin;
    // The context points to the two fakes above, which are declared first so that they are built
    // before it and destroyed after it.
    WindowContext m_context{.prompter = &m_prompter, .admin = &m_admin};
};

TEST_F(AppDeleterSessionTest, MoveToTrashSendsTheCheckedRowsAndUninstallsTheFlatpak)
{
    installFakeFlatpak();
    const QString entry = m_box.userEntry("org.x.Foo", "Foo");
    m_box.file(m_box.cache() + "/org.x.Foo/c", 10);
    m_box.file(m_box.config() + "/Foo/keep", 10);
    m_box.file(m_box.outside() + "/target/t", 30);
    // QFile::link makes no folders, unlike the file helper of the sandbox.
    QDir().mkpath(m_box.state());
    ASSERT_TRUE(QFile::link(m_box.outside() + "/target", m_box.state() + "/org.x.Foo"));
    const QString flatpak = m_box.flatpak("org.x.Paint", "Paint");
    m_box.file(m_box.home() + "/.var/app/org.x.Paint/d", 5);

    const auto session = open({entry, flatpak});
    ASSERT_TRUE(session->isLoaded());
    const QList<AssociatedFile>& rows = session->associatedFiles();
    // The row is looked up by its path, as the order of the rows is not fixed here. If it were
    // missing, keep would equal rows.size() and the assertion below would stop the test before a
    // wrong index is used.
    const int keep = int(std::find_if(rows.begin(), rows.end(),
                                      [](const AssociatedFile& f) { return f.path.endsWith("/.config/Foo"); })
                         - rows.begin());
    ASSERT_LT(keep, rows.size());
    session->setSelected(keep, false);

    // Buttons count from 0 in the order of buttonTitles, so 0 is "Move to Trash" and 1 is
    // "Cancel".
    m_prompter.expect("Move to Trash?", AlertAnswer::button(0));
    EXPECT_EQ(QCoro::waitFor(session->deleteClicked()), Outcome::ran);
    // The count covers the checked rows only: with six rows and one unchecked, the text would say
    // 5.
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral(
                  "Are you sure you want to move %1 item(s) to the Trash? The Flatpak app org.x.Paint is "
                  "uninstalled with flatpak and cannot be put back from the Trash.")
                  .arg(rows.size() - 1));
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), (QStringList{"Move to Trash", "Cancel"}));
    EXPECT_EQ(m_prompter.asked().size(), 1);

    // The cache folder and the link in the state folder are both called org.x.Foo, and the Trash
    // cannot hold two items of one name. That is why the link is sought below by its kind and not
    // by its name.
    for (const QString& name : {QStringLiteral("org.x.Foo.desktop"), QStringLiteral("org.x.Foo")}) {
        EXPECT_TRUE(QFileInfo::exists(record(name))) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(QFileInfo::exists(m_box.cache() + "/org.x.Foo"));
    EXPECT_FALSE(QFileInfo::exists(m_box.home() + "/.var/app/org.x.Paint"));
    // The link went as the link; what it led to is as it was.
    const QFileInfoList inTrash
        = QDir(m_box.data() + "/Trash/files")
              .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // Exactly one link shows that it was moved itself; following it would have put the target's
    // folder here instead.
    EXPECT_EQ(
        std::count_if(inTrash.begin(), inTrash.end(), [](const QFileInfo& info) { return info.isSymLink(); }),
        1);
    QFile target(m_box.outside() + "/target/t");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray(30, 'x'));
    EXPECT_TRUE(QFileInfo::exists(m_box.config() + "/Foo/keep"));
    // flatpak uninstalls; its own folder is not moved.
    EXPECT_TRUE(QFileInfo::exists(flatpak));
    QFile args(m_box.outside() + "/flatpak-args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The double dash ends the options, so the identifier after it is taken as a name even if it
    // began with a dash.
    EXPECT_EQ(args.readAll(), "uninstall\n--user\n--noninteractive\n--\norg.x.Paint\n");
}

TEST_F(AppDeleterSessionTest, AFailedUninstallIsReportedWithItsPath)
{
    installFakeFlatpak(1);
    const auto session = open({m_box.flatpak("org.x.Paint", "Paint")});
    // The second alert comes only after the run, so its answer is queued behind the
    // confirmation's.
    m_prompter.expect("Move to Trash?", AlertAnswer::button(0)).expect("Some files could not be deleted", {});
    // A failed item does not change the outcome; it shows only in the alert.
    EXPECT_EQ(QCoro::waitFor(session->deleteClicked()), Outcome::ran);
    // The text joins the path, with the home shortened to ~, and what the program wrote to its
    // error output, without the final newline.
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              "~/.local/share/flatpak/app/org.x.Paint: error: refused");
}

TEST_F(AppDeleterSessionTest, NothingCheckedClosesWithoutAsking)
{
    const auto session = open({m_box.userEntry("a", "A")});
    session->deselectAllFiles();
    EXPECT_EQ(session->totalText(), "Total: Zero KB");
    // With no row checked there is nothing to confirm, so the session reports that it closed
    // without a run and no answer has to be queued.
    EXPECT_EQ(QCoro::waitFor(session->deleteClicked()), Outcome::closedWithoutRun);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(AppDeleterSessionTest, DecliningTheQuestionChangesNothing)
{
    const QString entry = m_box.userEntry("a", "A");
    const auto session = open({entry});
    m_prompter.expect("Move to Trash?", AlertAnswer::button(1));
    // Declining is told apart from having nothing to do: the session stays open and the rows can
    // still be changed.
    EXPECT_EQ(QCoro::waitFor(session->deleteClicked()), Outcome::keptOpen);
    EXPECT_TRUE(QFileInfo::exists(entry));
}

TEST_F(AppDeleterSessionTest, HeadingAndTotalFollowTheRows)
{
    // Sizes use decimal units, so 2500000 bytes are 2.5 MB. The entry itself is under 1000 bytes
    // and is still shown as 1 KB once the cache row is unchecked.
    m_box.file(m_box.cache() + "/A/big", 2500000);
    const QString a = m_box.userEntry("a", "A");
    const auto one = open({a});
    EXPECT_EQ(one->heading(), "Delete a.desktop");
    EXPECT_EQ(one->totalText(), "Total: 2.5 MB");
    one->setSelected(1, false);
    EXPECT_EQ(one->totalText(), "Total: 1 KB");
    // There are only two rows, so index 7 is out of range and has to be ignored.
    one->setSelected(7, true);
    one->selectAllFiles();
    EXPECT_EQ(one->totalText(), "Total: 2.5 MB");
    // With more than one application the heading gives their number instead of a file name; it
    // counts applications, not rows.
    EXPECT_EQ(open({a, m_box.userEntry("b", "B")})->heading(), "Delete 2 Applications");
}

enum class AdminAnswer { unavailable, skip, useAdmin, cancelled, failed };

struct PermissionCase
{
    const char* label;
    // Stands for both the state of the helper and the button pressed, from which the test sets up
    // the fakes.
    AdminAnswer answer;
    // The alerts asked after the confirmation, by title.
    QStringList alerts;
    // The start of the last alert's text. Empty means that the run must not end with the failure
    // alert.
    QString failureText;
    // True wherever the helper is called, whatever comes of it, so the cancelled and failed cases
    // have it too.
    bool removedWithAdmin;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second Test base.
class AppDeleterPermissionTest : public AppDeleterSessionTest,
                                 public ::testing::WithParamInterface<PermissionCase>
{
};

TEST_P(AppDeleterPermissionTest, ARefusedRowFollowsTheAnswer)
{
    // Root is not held back by a folder's mode, so the chmod below would refuse nothing to it.
    if (!test::continueUnprivileged())
        return;
    const PermissionCase& c = GetParam();
    const QString entry = m_box.userEntry("org.x.Locked", "Locked");
    const QString locked = m_box.file(m_box.cache() + "/org.x.Locked/c", 10);
    const auto session = open({entry});
    // The cache folder itself may not be changed, so its item cannot be moved out.
    ::chmod(QFile::encodeName(m_box.cache()).constData(), 0555);
    // Without a helper the question about administrator rights is not asked, and the refused row
    // goes straight to the failure alert.
    m_admin.available = c.answer != AdminAnswer::unavailable;
    if (c.answer == AdminAnswer::cancelled)
        m_admin.failure = AdminError::userCancelled();
    if (c.answer == AdminAnswer::failed)
        m_admin.failure = AdminError::operationFailed("helper broke");
    m_prompter.expect("Move to Trash?", AlertAnswer::button(0));
    // Button 1 is "Skip" and is pressed only in that case. All others press 0, which is "Use
    // Admin" or the first button of the failure alert.
    for (const QString& title : c.alerts)
        m_prompter.expect(title, AlertAnswer::button(c.answer == AdminAnswer::skip ? 1 : 0));

    // The mode is put back right after this, since nothing inside a 0555 folder can be removed
    // when the sandbox is cleared.
    EXPECT_EQ(QCoro::waitFor(session->deleteClicked()), Outcome::ran);
    ::chmod(QFile::encodeName(m_box.cache()).constData(), 0755);
    // The entry lies in another folder and goes to the Trash in every case, so one refused row
    // does not hold up the others.
    EXPECT_FALSE(QFileInfo::exists(entry));
    // The file is still there even after "Use Admin", because the fake only records the call.
    EXPECT_TRUE(QFileInfo::exists(locked));
    // One call names the whole org.x.Locked folder, which is the row, and not the file inside it.
    EXPECT_EQ(m_admin.calls,
              c.removedWithAdmin ? QStringList{"remove " + m_box.cache() + "/org.x.Locked"} : QStringList{});
    if (c.alerts.contains("Permission Denied")) {
        // Index 0 is the confirmation, so the question about the refused row is at 1.
        const Alert& asked = m_prompter.asked().at(1);
        EXPECT_EQ(
            asked.informativeText,
            "You don't have permission to delete \"~/.cache/org.x.Locked\".\n\nWould you like to retry with "
            "administrator privileges? You will be prompted for your password.\n\nNote: files removed this "
            "way are deleted permanently and cannot be recovered from the Trash.");
        EXPECT_EQ(asked.buttonTitles(), (QStringList{"Use Admin", "Skip"}));
    }
    // Only the start is compared, because without a helper the case fixes the path but not the
    // reason that follows it.
    if (!c.failureText.isEmpty())
        EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith(c.failureText))
            << m_prompter.asked().last().informativeText.toStdString();
    else
        EXPECT_NE(m_prompter.asked().last().title, "Some files could not be deleted");
}

// Cancelling the password and a failing helper both reach the remove call, but only the failure is
// reported afterwards; a cancel ends without a further alert.
INSTANTIATE_TEST_SUITE_P(
    Answers, AppDeleterPermissionTest,
    ::testing::Values(PermissionCase{"noHelper",
                                     AdminAnswer::unavailable,
                                     {"Some files could not be deleted"},
                                     "~/.cache/org.x.Locked: ",
                                     false},
                      PermissionCase{"skip", AdminAnswer::skip, {"Permission Denied"}, {}, false},
                      PermissionCase{"useAdmin", AdminAnswer::useAdmin, {"Permission Denied"}, {}, true},
                      PermissionCase{"cancelled", AdminAnswer::cancelled, {"Permission Denied"}, {}, true},
                      PermissionCase{"failed",
                                     AdminAnswer::failed,
                                     {"Permission Denied", "Some files could not be deleted"},
                                     "~/.cache/org.x.Locked: Operation failed: helper broke",
                                     true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
