#include "Quillmast/model/admin/AdminModeManager.h"

#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/admin/AdminWire.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/admin/FakeHelper.h"
#include "tests/Quillmast/admin/MemoryKeychain.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::FakeHelper;

// Used for two purposes that differ in the recursive flag: retiring an old helper's files sends
// false, a removeItem operation sends true.
const QString removeSelector = QStringLiteral("removeItemWithPath:recursive:reply:");

// A manager over a private defaults file, center and audit log, with a
// pkexec stand-in that records its arguments and exits as told.
class AdminModeManagerTest : public ::testing::Test
{
protected:
    AdminModePaths paths(const QString& socket) const
    {
        AdminModePaths paths;
        paths.socket = socket;
        // No file exists here until pkexecExits writes one, so a test that skips that call runs
        // without pkexec.
        paths.pkexec = m_dir(QStringLiteral("pkexec"));
        paths.shippedHelper = QStringLiteral("/usr/libexec/quillmast/quillmast-helper");
        paths.client = QStringLiteral("/usr/bin/quillmast");
        return paths;
    }
    std::unique_ptr<AdminModeManager> manager(const QString& socket)
    {
        auto made = std::make_unique<AdminModeManager>(
            AdminModeServices{{&m_defaults, &m_center}, &m_audit, paths(socket)});
        // Waiting here keeps the check's own requests and connection out of what a test does next.
        // It is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&made] { return made->isChecked(); }, 10000));
        return made;
    }
    // pkexec exits with code after writing its arguments to "pkexec.log" and text to standard error.
    void pkexecExits(int code, const QString& text = {})
    {
        // QString::arg replaces only numbered markers, so the shell's own '%s' survives. The text
        // ends up between single quotes and must not contain one. Arguments are appended with >>,
        // giving one line per run for pkexecRuns to count.
        const QString script = m_dir.file(
            QStringLiteral("pkexec"),
            QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nprintf '%s' '%2' >&2\nexit %3\n")
                .arg(m_dir(QStringLiteral("pkexec.log")), text)
                .arg(code)
                .toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
    }
    // One entry per run, its arguments joined by spaces. A log file that was never made gives an
    // empty list, which means pkexec did not run.
    QStringList pkexecRuns() const
    {
        QFile log(m_dir(QStringLiteral("pkexec.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QList<QJsonObject> auditLines()
    {
        // Waits for queued lines to be written; the verification result itself does not matter
        // here.
        QCoro::waitFor(m_audit.verify());
        QFile file(m_audit.path());
        QList<QJsonObject> lines;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }
    int changesPosted() const { return m_changes; }
    // The error a task ends with; none when it succeeds. (QCoro::waitFor
    // would wait for ever on a task that ended before it was asked.)
    static std::optional<AdminError> failureOf(QCoro::Task<> task)
    {
        std::optional<AdminError> failure;
        bool ended = false;
        // The coroutine gets what it needs as parameters, which live in its own frame, rather than
        // as captures, which would go with the temporary lambda. Only AdminError is caught:
        // another exception would leave ended false and show up as a failed wait after 30 seconds.
        auto awaiting = [](QCoro::Task<> task, std::optional<AdminError>& failure, bool& ended) -> QCoro::Task<> {
            try {
                co_await task;
            } catch (const AdminError& error) {
                failure = error;
            }
            ended = true;
        }(std::move(task), failure, ended);
        // The flag is tested before any waiting, so a task that finished at once is noticed. While
        // it waits, qWaitFor runs the event loop that the task needs to go on.
        EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
        return failure;
    }

    // The order of these members matters. The folder comes first because the defaults and the
    // audit log take their paths from it, and the keychain comes before the log that uses it. The
    // observer is last, so it is destroyed before the center it is registered with and the counter
    // it increments.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    test::MemoryKeychain m_keychain;
    AdminAuditLog m_audit{m_dir(QStringLiteral("logs/admin.log")), m_keychain};
    int m_changes = 0;
    NotificationToken m_observer = m_center.addObserver(AdminModeManager::adminModeDidChangeNotification, nullptr,
                                                        [this](const Notification&) { ++m_changes; });
};

// --- the installation check ---

struct VersionCase
{
    const char* name;
    // None: no helper answers.
    std::optional<QString> version;
    // Whether the manager should count this helper as installed once the check is over.
    bool installed;
    // The requests expected after the version request, in order.
    QStringList selectorsAfterVersion;
    // The removal the old helper refuses, if any.
    int refusedRemoval;
    // The version followed by the paths that were really removed; empty when no audit line is
    // expected.
    QStringList auditArgs;
};

const QStringList retired = AdminModeManager::retiredPaths();
const QString execute = QStringLiteral("executeWithCommand:arguments:workingDirectory:reply:");

class AdminVersionCheckTest : public AdminModeManagerTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(AdminVersionCheckTest, OldHelpersAreRetiredAndOnlyTheCurrentOneCounts)
{
    const VersionCase& c = GetParam();
    std::unique_ptr<FakeHelper> helper;
    QString socket = m_dir(QStringLiteral("nothing.sock"));
    if (c.version) {
        helper = std::make_unique<FakeHelper>(*c.version);
        socket = helper->socketPath();
        // Set before the manager is built, because the manager asks for the version on its own as
        // soon as the event loop runs.
        helper->setScript([&c](const QCborValue& id, const FakeHelper::Request& request) -> std::optional<QByteArray> {
            if (request.selector == QLatin1String("getVersionWithReply:"))
                return AdminWire::reply(id, {*c.version});
            const QString path = QString::fromUtf8(request.arguments.at(0).toByteArray());
            // The test for -1 comes first, so the list is never read with a negative index. The
            // execute request passes through here too and gets a plain success, as its case
            // refuses nothing.
            const bool refused = c.refusedRemoval >= 0 && path == retired.at(c.refusedRemoval);
            return refused ? AdminWire::reply(id, {false, QStringLiteral("refused")})
                           : AdminWire::reply(id, {true, QCborValue(QCborValue::Null)});
        });
    }
    const auto made = manager(socket);

    EXPECT_EQ(made->isHelperInstalled(), c.installed);
    if (helper) {
        // The legacy command is sent without waiting: wait for it to arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return helper->requests().size() == c.selectorsAfterVersion.size() + 1; }, 10000));
        // mid(1) skips the version request, which comes first.
        EXPECT_EQ(helper->selectors().mid(1), c.selectorsAfterVersion);
        for (const FakeHelper::Request& request : helper->requests()) {
            if (request.selector == removeSelector)
                EXPECT_EQ(request.arguments.at(1).toBool(), false);
            if (request.selector == execute)
                EXPECT_EQ(request.arguments.at(1).toArray().toVariantList(),
                          (QVariantList{"disable", "--now", "com.quillmast.helper.socket"}));
        }
    }
    const QList<QJsonObject> lines = auditLines();
    if (c.auditArgs.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty());
    } else {
        // A retirement is recorded as one line, however many paths it removed, and the result is
        // "ok" even when one removal was refused.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.at(0).value("op").toString(), QStringLiteral("retire-helper"));
        EXPECT_EQ(lines.at(0).value("args").toString(), c.auditArgs.join(QStringLiteral(" | ")));
        EXPECT_EQ(lines.at(0).value("result").toString(), QStringLiteral("ok"));
    }
}

const QStringList threeRemovals{removeSelector, removeSelector, removeSelector};

// 1.0.9 gets the three removals and the command that disables its socket; 1.1.4 gets the removals
// alone. Only 1.2.0 counts as installed. Newer helpers are left untouched but do not count either,
// and 1.10.0 is newer because 10 is above 2 by value. In the last case the path at index 1 is
// refused: the third removal is still sent, and the audit line names only the paths at 0 and 2.
INSTANTIATE_TEST_SUITE_P(
    Versions, AdminVersionCheckTest,
    ::testing::Values(
        VersionCase{"insecure", "1.0.9", false, threeRemovals + QStringList{execute}, -1, QStringList{"1.0.9"} + retired},
        VersionCase{"outdated", "1.1.4", false, threeRemovals, -1, QStringList{"1.1.4"} + retired},
        VersionCase{"current", "1.2.0", true, {}, -1, {}},
        VersionCase{"newer", "1.3.0", false, {}, -1, {}},
        VersionCase{"newerByDigitRun", "1.10.0", false, {}, -1, {}},
        VersionCase{"none", std::nullopt, false, {}, -1, {}},
        VersionCase{"refusedRemoval", "1.1.4", false, threeRemovals, 1,
                    QStringList{"1.1.4", retired.at(0), retired.at(2)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdminVersionOrderTest, DigitRunsCompareByValueAndAPrefixIsBelow)
{
    // Compared as text, "1.10.0" would come first, since '1' sorts before '9'; as numbers, 9 is
    // below 10.
    EXPECT_TRUE(AdminModeManager::isBelow("1.9.9", "1.10.0"));
    EXPECT_FALSE(AdminModeManager::isBelow("1.10.0", "1.9.9"));
    // The shorter text runs out first and so counts as lower, although the missing part is only a
    // zero.
    EXPECT_TRUE(AdminModeManager::isBelow("1.2", "1.2.0"));
    EXPECT_FALSE(AdminModeManager::isBelow("1.2.0", "1.2.0"));
    EXPECT_TRUE(AdminModeManager::isBelow("1.0.9", "1.1.0"));
    // Outdated means from 1.1.0 up to but not including 1.2.0. 1.0.9 is older still and falls
    // outside the range; the version table above shows it getting the extra command.
    EXPECT_FALSE(AdminModeManager::isOutdatedHelper("1.0.9"));
    EXPECT_TRUE(AdminModeManager::isOutdatedHelper("1.1.0"));
    EXPECT_TRUE(AdminModeManager::isOutdatedHelper("1.1.9"));
    EXPECT_FALSE(AdminModeManager::isOutdatedHelper("1.2.0"));
}

// --- operations ---

struct OperationCase
{
    const char* name;
    // Starts the operation on paths below the folder it is given, which in the test is the link
    // and not the real folder.
    std::function<QCoro::Task<>(AdminModeManager&, const QString& folder)> run;
    QString selector;
    // The arguments sent, with "@" standing for the folder.
    QList<QVariant> arguments;
    QString auditOp;
    // What the log's "args" should hold before joining, again with "@" for the folder.
    QStringList auditArgs;
};

class AdminOperationTest : public AdminModeManagerTest, public ::testing::WithParamInterface<OperationCase>
{
protected:
    static QVariant expand(const QVariant& value, const QString& folder)
    {
        // Text in the table is expected on the wire as UTF-8 bytes, so it is converted here;
        // numbers and booleans are compared as they are. The copy is needed because replace
        // changes the string it is called on.
        if (value.typeId() == QMetaType::QString)
            return QVariant(QString(value.toString()).replace(QLatin1Char('@'), folder).toUtf8());
        return value;
    }
};

TEST_P(AdminOperationTest, OneRequestWithItsArgumentsAndOneAuditLine)
{
    const OperationCase& c = GetParam();
    FakeHelper helper;
    const auto made = manager(helper.socketPath());
    // Linked, so the parent folder is sent resolved.
    const QString folder = QFileInfo(m_dir.path()).canonicalFilePath();
    // The link lies in the folder it points to, so link/a and a are the same entry. The operation
    // is given the first form, and the helper and the audit log must both show the second.
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(m_dir(QStringLiteral("link"))).constData()), 0);

    EXPECT_FALSE(failureOf(c.run(*made, m_dir(QStringLiteral("link")))));

    // The last request is taken because the version check has already sent one.
    const FakeHelper::Request sent = helper.requests().last();
    EXPECT_EQ(sent.selector, c.selector);
    QVariantList expected;
    for (const QVariant& value : c.arguments)
        expected.append(expand(value, folder));
    // Integers come back from CBOR as 64-bit values while the table holds int; QVariant compares
    // numbers by value, so the types need not match.
    EXPECT_EQ(sent.arguments.toVariantList(), expected);
    const QList<QJsonObject> lines = auditLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0).value("op").toString(), c.auditOp);
    QStringList args;
    for (const QString& arg : c.auditArgs)
        args.append(QString(arg).replace(QLatin1Char('@'), folder));
    EXPECT_EQ(lines.at(0).value("args").toString(), args.join(QStringLiteral(" | ")));
    EXPECT_EQ(lines.at(0).value("result").toString(), QStringLiteral("ok"));
}

// Commas inside the call are protected by its own parentheses, so the whole call arrives as one
// macro argument.
#define OP(call) [](AdminModeManager& m, const QString& f) { return m.call; }

// A symlink's target is sent as typed; only the path of the link itself is resolved. Owner text is
// split at the colon and empty pieces are dropped, so ":20" gives uid 20 and gid 0, just as "501"
// gives 501 and 0. Modes are read as octal, and the audit line shows the value in at least four
// digits: "+755" becomes 0755. Chown and chmod record a third argument, "recursive" or an empty
// text, so their argument lists keep the same length.
INSTANTIATE_TEST_SUITE_P(
    Operations, AdminOperationTest,
    ::testing::Values(
        OperationCase{"copy", OP(copyItem(f + "/a", f + "/b", true)),
                      "copyItemWithSource:destination:overwrite:reply:", {"@/a", "@/b", true}, "copy", {"@/a", "@/b"}},
        OperationCase{"move", OP(moveItem(f + "/a", f + "/b", false)),
                      "moveItemWithSource:destination:overwrite:reply:", {"@/a", "@/b", false}, "move", {"@/a", "@/b"}},
        OperationCase{"remove", OP(removeItem(f + "/a")), "removeItemWithPath:recursive:reply:", {"@/a", true},
                      "remove", {"@/a"}},
        OperationCase{"mkdir", OP(createDirectory(f + "/new")),
                      "createDirectoryWithPath:permissions:recursive:reply:", {"@/new", 0755, true}, "mkdir",
                      {"@/new"}},
        OperationCase{"symlink", OP(createSymlink("../target", f + "/l")),
                      "createSymlinkWithSource:destination:reply:", {"../target", "@/l"}, "symlink",
                      {"../target", "@/l"}},
        OperationCase{"chownRecursive", OP(chown(f + "/a", "501:20", true)),
                      "chownWithPath:uid:gid:recursive:reply:", {"@/a", 501, 20, true}, "chown",
                      {"@/a", "501:20", "recursive"}},
        OperationCase{"chownUserOnly", OP(chown(f + "/a", "501", false)), "chownWithPath:uid:gid:recursive:reply:",
                      {"@/a", 501, 0, false}, "chown", {"@/a", "501:0", ""}},
        OperationCase{"chownEmptyPieceDropped", OP(chown(f + "/a", ":20", false)),
                      "chownWithPath:uid:gid:recursive:reply:", {"@/a", 20, 0, false}, "chown", {"@/a", "20:0", ""}},
        OperationCase{"chmod", OP(chmod(f + "/a", "755", false)), "chmodWithPath:permissions:recursive:reply:",
                      {"@/a", 0755, false}, "chmod", {"@/a", "0755", ""}},
        OperationCase{"chmodSticky", OP(chmod(f + "/a", "1777", true)), "chmodWithPath:permissions:recursive:reply:",
                      {"@/a", 01777, true}, "chmod", {"@/a", "1777", "recursive"}},
        OperationCase{"chmodPlus", OP(chmod(f + "/a", "+755", false)), "chmodWithPath:permissions:recursive:reply:",
                      {"@/a", 0755, false}, "chmod", {"@/a", "0755", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdminPermissionTextTest, UnreadableTextsGiveTheDefaultMode)
{
    // 9 and a are not octal digits, 200000 is one above the 16-bit limit of 177777, and a minus
    // sign or a leading space makes the text unreadable too. Each of these falls back to 0644.
    for (const char* text : {"", "9", "7a", "200000", "-5", " 755"})
        EXPECT_EQ(AdminModeManager::permissionBits(text), 0644) << text;
    // A minus sign alone does not disqualify the text: minus zero is still zero, which is a mode
    // of its own and not the default.
    EXPECT_EQ(AdminModeManager::permissionBits("-0"), 0);
    EXPECT_EQ(AdminModeManager::permissionBits("177777"), 0177777);
    // Pieces after the second are ignored.
    EXPECT_EQ(AdminModeManager::ownerIds("501:20:7"), std::pair(501u, 20u));
    // An id that is not a number, or is negative, becomes 0.
    EXPECT_EQ(AdminModeManager::ownerIds("x:-1"), std::pair(0u, 0u));
}

struct FailureCase
{
    const char* name;
    // Receives the request's id because the answer has to carry it; closeConnection stands in for
    // an answer when the helper should hang up.
    std::function<std::optional<QByteArray>(const QCborValue& id)> answer;
    AdminError::Kind kind;
    QString description;
};

class AdminFailureTest : public AdminModeManagerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(AdminFailureTest, AFailureThatReachedTheHelperIsThrownAndRecorded)
{
    const FailureCase& c = GetParam();
    FakeHelper helper;
    const auto made = manager(helper.socketPath());
    // Set after the manager's check, so the version request got the helper's usual answer. Had the
    // script been there earlier, the check would have met the failure instead of the move.
    helper.setScript([&c](const QCborValue& id, const FakeHelper::Request&) { return c.answer(id); });

    const std::optional<AdminError> failure = failureOf(made->moveItem("/a", "/b", false));

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), c.kind);
    EXPECT_EQ(failure->errorDescription(), c.description);
    const QList<QJsonObject> lines = auditLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0).value("result").toString(), QStringLiteral("err: ") + c.description);
}

// A false reply without a message falls back to a text that names the operation, "Move failed".
// Refusals are sorted by their code: "dismissed" becomes a cancellation, "denied" an authorization
// failure and "invalid" an ordinary operation failure. A connection closed before the reply is a
// failure of its own kind. Each of them leaves an audit line, the cancellation included, because
// the request had already been sent.
INSTANTIATE_TEST_SUITE_P(
    Answers, AdminFailureTest,
    ::testing::Values(
        FailureCase{"noMessage",
                    [](const QCborValue& id) { return AdminWire::reply(id, {false, QCborValue(QCborValue::Null)}); },
                    AdminError::Kind::operationFailed, "Operation failed: Move failed"},
        FailureCase{"message",
                    [](const QCborValue& id) { return AdminWire::reply(id, {false, QStringLiteral("No such file")}); },
                    AdminError::Kind::operationFailed, "Operation failed: No such file"},
        FailureCase{"dismissed",
                    [](const QCborValue& id) { return AdminWire::refusal(id, "dismissed", "The prompt was dismissed"); },
                    AdminError::Kind::userCancelled, "Authorization was cancelled"},
        FailureCase{"denied",
                    [](const QCborValue& id) { return AdminWire::refusal(id, "denied", "Not authorised"); },
                    AdminError::Kind::authorizationFailed, "Authorization failed: Not authorised"},
        FailureCase{"invalid",
                    [](const QCborValue& id) { return AdminWire::refusal(id, "invalid", "Bad request"); },
                    AdminError::Kind::operationFailed, "Operation failed: Bad request"},
        FailureCase{"closedBeforeTheReply",
                    [](const QCborValue&) { return std::optional(FakeHelper::closeConnection); },
                    AdminError::Kind::connectionFailed, "Failed to connect to privileged helper"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminModeManagerTest, ASuccessWithAMessageIsASuccess)
{
    FakeHelper helper;
    const auto made = manager(helper.socketPath());
    helper.setScript([](const QCborValue& id, const FakeHelper::Request&) {
        // The flag alone decides: a message beside true becomes neither an error nor part of the
        // audit result.
        return std::optional(AdminWire::reply(id, {true, QStringLiteral("note")}));
    });
    EXPECT_FALSE(failureOf(made->removeItem("/a")));
    EXPECT_EQ(auditLines().at(0).value("result").toString(), QStringLiteral("ok"));
}

TEST_F(AdminModeManagerTest, OperationsShareOneConnectionUntilTheHelperGoes)
{
    FakeHelper helper;
    const auto made = manager(helper.socketPath());
    ASSERT_EQ(helper.connections(), 1);  // the check's own

    EXPECT_FALSE(failureOf(made->removeItem("/a")));
    EXPECT_FALSE(failureOf(made->removeItem("/b")));
    EXPECT_EQ(helper.connections(), 2);
    // The next operation has to open a new connection without failing. The count goes from 1 for
    // the check to 2 for /a and /b together, then 3 for /c.
    helper.dropConnections();
    EXPECT_FALSE(failureOf(made->removeItem("/c")));
    EXPECT_EQ(helper.connections(), 3);
    EXPECT_EQ(helper.requests().last().connection, 3);
    EXPECT_EQ(auditLines().size(), 3);
}

TEST_F(AdminModeManagerTest, WithAdminOperationsForbiddenNothingIsAskedOrRecorded)
{
    FakeHelper helper;
    // A pkexec that would succeed is in place, so an empty run list shows that the setting stopped
    // the installation, not a missing program.
    pkexecExits(0);
    m_defaults.set(AdminModeManager::allowedKey, false);
    const auto made = manager(helper.socketPath());
    // Taken after the check, so that only requests made by the operations below could change it.
    const int asked = helper.requests().size();

    AdminModeManager& m = *made;
    // Kept as functions because a QCoro task starts running as soon as it is made; this way each
    // one starts only when its turn comes.
    const std::vector<std::function<QCoro::Task<>()>> operations{
        [&m] { return m.copyItem("/a", "/b", false); }, [&m] { return m.removeItem("/a"); },
        [&m] { return m.createDirectory("/d"); }, [&m] { return m.installHelper(); }};
    for (const auto& operation : operations) {
        const std::optional<AdminError> failure = failureOf(operation());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorDescription(),
                  QStringLiteral("Authorization failed: Admin mode is disabled in Settings (Settings \u2192 "
                                 "General \u2192 Allow admin operations)."));
    }
    EXPECT_EQ(helper.requests().size(), asked);
    EXPECT_TRUE(pkexecRuns().isEmpty());
    EXPECT_TRUE(auditLines().isEmpty());
}

// --- installation ---

struct InstallCase
{
    const char* name;
    // None: no pkexec.
    std::optional<int> exitCode;
    QString standardError;
    // None means success. The expected installed state and the number of notifications both follow
    // from this.
    std::optional<AdminError::Kind> kind;
    QString description;
};

class AdminInstallTest : public AdminModeManagerTest, public ::testing::WithParamInterface<InstallCase>
{
};

TEST_P(AdminInstallTest, PkexecInstallsTheShippedHelperForThisProgram)
{
    const InstallCase& c = GetParam();
    if (c.exitCode)
        pkexecExits(*c.exitCode, c.standardError);
    // Nothing listens on this socket, so the manager starts out without a helper.
    const auto made = manager(m_dir(QStringLiteral("none.sock")));

    const std::optional<AdminError> failure = failureOf(made->installHelper());

    if (c.kind) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), *c.kind);
        EXPECT_EQ(failure->errorDescription(), c.description);
    } else {
        // The streamed text is evaluated only if the check fails, and in that case failure holds a
        // value.
        EXPECT_FALSE(failure) << failure->errorDescription().toStdString();
    }
    // Exit status 0 is enough to count as installed: even afterwards no helper answers on the
    // socket.
    EXPECT_EQ(made->isHelperInstalled(), !c.kind);
    EXPECT_EQ(changesPosted(), c.kind ? 0 : 1);
    // The recorded line also fixes the order of the arguments: the shipped helper, then --install,
    // then the client it is installed for.
    if (c.exitCode)
        EXPECT_EQ(pkexecRuns(), QStringList{"/usr/libexec/quillmast/quillmast-helper --install --client "
                                            "/usr/bin/quillmast"});
}

// 126 and 127 are pkexec's own statuses for a dismissed prompt and a missing authorization, so
// they get their own kinds. Another nonzero status is an installation failure described by what
// was written to standard error, or by "Unknown error" when that is empty. Without pkexec the same
// kind is used with a text that says so.
INSTANTIATE_TEST_SUITE_P(
    Exits, AdminInstallTest,
    ::testing::Values(InstallCase{"installed", 0, {}, std::nullopt, {}},
                      InstallCase{"dismissed", 126, {}, AdminError::Kind::userCancelled, "Authorization was cancelled"},
                      InstallCase{"notAuthorised", 127, {}, AdminError::Kind::authorizationFailed,
                                  "Authorization failed: Authorization failed with status: 127"},
                      InstallCase{"failedWithText", 1, "no systemd here", AdminError::Kind::installationFailed,
                                  "Helper installation failed: no systemd here"},
                      InstallCase{"failedSilently", 3, {}, AdminError::Kind::installationFailed,
                                  "Helper installation failed: Unknown error"},
                      InstallCase{"noPkexec", std::nullopt, {}, AdminError::Kind::installationFailed,
                                  "Helper installation failed: pkexec is not installed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminModeManagerTest, TwoOperationsAtOnceShareOneInstallation)
{
    pkexecExits(0);
    FakeHelper helper;
    // A helper that is not yet the current one: the first operations install.
    helper.setScript([](const QCborValue& id, const FakeHelper::Request& request) -> std::optional<QByteArray> {
        // A newer version does not count as installed but is not retired either, so no
        // retire-helper line is added to the two audit lines expected at the end.
        if (request.selector == QLatin1String("getVersionWithReply:"))
            return AdminWire::reply(id, {QStringLiteral("1.3.0")});
        return AdminWire::reply(id, {true, QCborValue(QCborValue::Null)});
    });
    const auto made = manager(helper.socketPath());
    ASSERT_FALSE(made->isHelperInstalled());

    // Both tasks start here, before either is waited for, so the second finds the first one's
    // installation still going and must join it rather than run pkexec again.
    auto first = made->createDirectory("/x");
    auto second = made->removeItem("/y");
    EXPECT_FALSE(failureOf(std::move(first)));
    EXPECT_FALSE(failureOf(std::move(second)));

    EXPECT_EQ(pkexecRuns().size(), 1);
    EXPECT_TRUE(made->isHelperInstalled());
    EXPECT_EQ(auditLines().size(), 2);
}

TEST_F(AdminModeManagerTest, ACancelledInstallationEndsTheOperationUnrecorded)
{
    pkexecExits(126);
    // With no helper answering, the copy has to install one first, and that is where it ends.
    const auto made = manager(m_dir(QStringLiteral("none.sock")));
    const std::optional<AdminError> failure = failureOf(made->copyItem("/a", "/b", false));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isCancel());
    // Unlike a prompt dismissed at the helper, which is recorded, this operation was never sent to
    // one.
    EXPECT_TRUE(auditLines().isEmpty());
}

// Where the program lies: /usr/bin (root's on any machine) or a folder of
// the test's own.
enum class ClientFolder { rootOnly, users, rootSticky, rootOpen };

struct AvailabilityCase
{
    const char* name;
    // Whether a helper answers on the socket when the manager makes its check.
    bool installed;
    bool pkexec;
    bool shippedHelper;
    ClientFolder clientFolder;
    // The expected answer of isAvailable.
    bool available;
};

class AdminAvailabilityTest : public AdminModeManagerTest, public ::testing::WithParamInterface<AvailabilityCase>
{
protected:
    QString clientIn(ClientFolder where)
    {
        if (where == ClientFolder::rootOnly)
            return QStringLiteral("/usr/bin/true");
        // Only the client's own folder differs from root's 0755 ones.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        const QString folder = m_dir.mkdir(QStringLiteral("client"));
        // Giving the folder away works only for root. Under another user the call changes nothing,
        // but the folder then belongs to that user and is still not root's, so the case holds
        // either way.
        if (where == ClientFolder::users)
            ::chown(QFile::encodeName(folder).constData(), 65534, 65534);
        else
            ::chmod(QFile::encodeName(folder).constData(), where == ClientFolder::rootSticky ? 01777 : 0777);
        const QString client = folder + QStringLiteral("/quillmast");
        EXPECT_TRUE(QFile::copy(QStringLiteral("/usr/bin/true"), client));
        return client;
    }
};

TEST_P(AdminAvailabilityTest, UseAdminIsOfferedWhenTheHelperIsOrCanBeInstalled)
{
    const AvailabilityCase& c = GetParam();
    // This is the one case where a folder made here must be accepted, which takes root as its
    // owner. The others give the same answer under any user.
    if (c.clientFolder == ClientFolder::rootSticky && ::geteuid() != 0)
        GTEST_SKIP() << "a client that root owns needs root to make";
    std::unique_ptr<FakeHelper> helper;
    if (c.installed)
        helper = std::make_unique<FakeHelper>();
    AdminModePaths chosen = paths(helper ? helper->socketPath() : m_dir(QStringLiteral("none.sock")));
    // /bin/true only has to exist as a program here, because this test never starts an
    // installation.
    chosen.pkexec = c.pkexec ? QStringLiteral("/bin/true") : m_dir(QStringLiteral("no-pkexec"));
    chosen.shippedHelper = c.shippedHelper ? QStringLiteral("/bin/true") : m_dir(QStringLiteral("no-helper"));
    chosen.client = clientIn(c.clientFolder);
    AdminModeManager made({{&m_defaults, &m_center}, &m_audit, chosen});
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made.isChecked(); }, 10000));
    EXPECT_EQ(made.isAvailable(), c.available)
        << AdminModeManager::clientRefusal(chosen.client).toStdString();
}

// An installed helper is enough on its own, even with the rest missing. Without one, pkexec, a
// shipped helper and an acceptable client folder are needed together; each refused case lacks just
// one of them.
INSTANTIATE_TEST_SUITE_P(
    Setups, AdminAvailabilityTest,
    ::testing::Values(
        AvailabilityCase{"installed", true, false, false, ClientFolder::users, true},
        AvailabilityCase{"installable", false, true, true, ClientFolder::rootOnly, true},
        AvailabilityCase{"noPkexec", false, false, true, ClientFolder::rootOnly, false},
        AvailabilityCase{"noShippedHelper", false, true, false, ClientFolder::rootOnly, false},
        AvailabilityCase{"clientInAUsersFolder", false, true, true, ClientFolder::users, false},
        // Others cannot move root's entries out of a sticky folder, as the helper holds.
        AvailabilityCase{"clientInARootStickyFolder", false, true, true, ClientFolder::rootSticky, true},
        AvailabilityCase{"clientInARootFolderAllMayWrite", false, true, true, ClientFolder::rootOpen, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the session switch ---

TEST_F(AdminModeManagerTest, TheSwitchTurnsItselfOffAfterTheStoredFractionOfASecond)
{
    FakeHelper helper;
    // A fraction has to survive: cut to whole seconds, 0.2 would become 0, which means no
    // countdown, and the wait below would run out.
    m_defaults.set(AdminModeManager::autoExitSecondsKey, 0.2);
    const auto made = manager(helper.socketPath());

    failureOf(made->setAlwaysUseAdmin(true));
    EXPECT_TRUE(made->alwaysUseAdminForSession());
    // One post for turning on; the countdown's own turning off brings the second.
    EXPECT_EQ(changesPosted(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&made] { return !made->alwaysUseAdminForSession(); }, 10000));
    EXPECT_EQ(changesPosted(), 2);
    EXPECT_FALSE(made->isAutoExitScheduled());
}

TEST_F(AdminModeManagerTest, AnOperationOrTurningOnAgainRestartsTheCountdown)
{
    FakeHelper helper;
    m_defaults.set(AdminModeManager::autoExitSecondsKey, 600);
    const auto made = manager(helper.socketPath());
    failureOf(made->setAlwaysUseAdmin(true));
    ASSERT_TRUE(made->isAutoExitScheduled());

    // A changed setting takes effect at the next restart: an operation's.
    m_defaults.set(AdminModeManager::autoExitSecondsKey, 0.2);
    // The operation replaces the 600 second countdown with one of 0.2 seconds. If it did not, the
    // switch would still be on when the 10 second wait ends.
    EXPECT_FALSE(failureOf(made->removeItem("/a")));
    ASSERT_TRUE(QTest::qWaitFor([&made] { return !made->alwaysUseAdminForSession(); }, 10000));

    // Turning on again while on posts again.
    m_defaults.set(AdminModeManager::autoExitSecondsKey, 600);
    failureOf(made->setAlwaysUseAdmin(true));
    failureOf(made->setAlwaysUseAdmin(true));
    // The posts so far are on, off by countdown, on, and on again; the explicit turning off below
    // makes five.
    EXPECT_EQ(changesPosted(), 4);
    failureOf(made->setAlwaysUseAdmin(false));
    EXPECT_FALSE(made->isAutoExitScheduled());
    EXPECT_EQ(changesPosted(), 5);
}

TEST_F(AdminModeManagerTest, NoCountdownRunsForZeroNegativeOrNever)
{
    FakeHelper helper;
    const auto made = manager(helper.socketPath());
    // Zero and negative values both mean that the switch stays on with no timer. It is not turned
    // off between the rounds, so the second one turns on a switch that is already on.
    for (const QVariant& seconds : {QVariant(0), QVariant(-5.5)}) {
        m_defaults.set(AdminModeManager::autoExitSecondsKey, seconds);
        failureOf(made->setAlwaysUseAdmin(true));
        EXPECT_TRUE(made->alwaysUseAdminForSession());
        EXPECT_FALSE(made->isAutoExitScheduled());
    }
    // Text that is not a number gives the default of 600 seconds, not the "no countdown" meaning
    // of zero.
    m_defaults.set(AdminModeManager::autoExitSecondsKey, QStringLiteral("soon"));
    EXPECT_EQ(AdminModeManager::autoExitSeconds(m_defaults), 600);
    // The text "no" is not the boolean false, so it does not forbid admin operations; the default,
    // allowed, stands.
    m_defaults.set(AdminModeManager::allowedKey, QStringLiteral("no"));
    EXPECT_TRUE(AdminModeManager::allowed(m_defaults));
}

TEST_F(AdminModeManagerTest, ACancelledPromptLeavesTheSwitchOffAndPostsNothing)
{
    // With no helper present, turning the switch on needs an installation first. As that is
    // cancelled, the state must not change, and so there is nothing to post.
    pkexecExits(126);
    const auto made = manager(m_dir(QStringLiteral("none.sock")));
    const std::optional<AdminError> failure = failureOf(made->setAlwaysUseAdmin(true));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AdminError::Kind::userCancelled);
    EXPECT_FALSE(made->alwaysUseAdminForSession());
    EXPECT_EQ(changesPosted(), 0);
}

}  // namespace
