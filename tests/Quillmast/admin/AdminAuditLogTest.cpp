/*
 * Checks the admin audit log through the file it leaves behind: how lines link by their MACs, what
 * verification reports for edited files, and what a locked keyring or an unusable folder does.
 * Writes are queued, so a test calls verify first, which finishes after the lines recorded before
 * it, and only then reads the file. Several tests close one log and open another on the same path,
 * so the chain has to continue from the file and the key from the keychain. The last test uses the
 * shared keychain and a Secret Service peer in place of the in-memory one.
 */
#include "Quillmast/model/admin/AdminAuditLog.h"

#include "Quillmast/model/platform/Keychain.h"
#include "tests/Quillmast/admin/MemoryKeychain.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>

namespace {

class AdminAuditLogTest : public ::testing::Test
{
protected:
    QString logPath() const { return m_dir(QStringLiteral("logs/admin.log")); }

    AdminAuditLog::Verification verify(AdminAuditLog& log) { return QCoro::waitFor(log.verify()); }

    // The file's lines, once everything recorded so far is written.
    QList<QByteArray> lines(AdminAuditLog& log)
    {
        // Called for its wait, not its result: reading straight after record could miss lines that
        // are still queued.
        verify(log);
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> result = file.readAll().split('\n');
        // The newline that ends the last line leaves one empty piece: "a\nb\n" splits into "a",
        // "b" and "". Only that piece goes, so an unexpected blank line inside the file would
        // still change the count.
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }
    static QJsonObject object(const QByteArray& line) { return QJsonDocument::fromJson(line).object(); }

    void rewrite(const QList<QByteArray>& kept)
    {
        // A failed ASSERT in here leaves only this helper; the calling test carries on and fails
        // at its own checks.
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QByteArray& line : kept)
            file.write(line + '\n');
    }

    test::TempDir m_dir;
    // Owned by the fixture, so a second log in the same test finds the key that the first one
    // stored.
    test::MemoryKeychain m_keychain;
};

TEST_F(AdminAuditLogTest, LinesChainThroughTheirMacsAcrossARestart)
{
    {
        // Nothing waits for the writes before this scope closes, so both lines must still reach
        // the file as the log is destroyed. The next log can then take its first "prev" only from
        // what is on disk.
        AdminAuditLog log(logPath(), m_keychain);
        log.record("copy", {"/a", "/b"}, AdminAuditLog::Outcome::ok());
        log.record("move", {"/c", "/d"}, AdminAuditLog::Outcome::err("Operation failed: Move failed"));
    }
    AdminAuditLog log(logPath(), m_keychain);
    log.record("remove", {"/e"}, AdminAuditLog::Outcome::ok());
    const QList<QByteArray> written = lines(log);
    ASSERT_EQ(written.size(), 3);

    const QJsonObject first = object(written.at(0));
    // QJsonObject returns its keys sorted, so this checks which members exist, not their order in
    // the file.
    EXPECT_EQ(first.keys(), (QStringList{"args", "mac", "op", "prev", "result", "t"}));
    EXPECT_EQ(first.value("prev").toString(), QString());
    EXPECT_EQ(first.value("args").toString(), QStringLiteral("/a | /b"));
    EXPECT_EQ(first.value("result").toString(), QStringLiteral("ok"));
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                    .match(first.value("t").toString())
                    .hasMatch())
        << first.value("t").toString().toStdString();
    EXPECT_EQ(first.value("mac").toString().size(), 64);
    const QJsonObject second = object(written.at(1));
    EXPECT_EQ(second.value("prev"), first.value("mac"));
    EXPECT_EQ(second.value("result").toString(), QStringLiteral("err: Operation failed: Move failed"));
    EXPECT_EQ(object(written.at(2)).value("prev"), second.value("mac"));

    // The key was made once, 32 bytes, and reused.
    ASSERT_TRUE(m_keychain.key());
    EXPECT_EQ(m_keychain.key()->size(), 32);
    EXPECT_EQ(m_keychain.stores(), 1);
    const AdminAuditLog::Verification result = verify(log);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 3);
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(AdminAuditLogTest, ValuesAreEscapedCanonicallyAndStillVerify)
{
    AdminAuditLog log(logPath(), m_keychain);
    // The control character is appended on its own because in one literal "\x01d" would take the d
    // as a further hex digit.
    const QString awkward = QStringLiteral("q\"b\\n\nc\r\nt\tx") + QChar(0x01) + QStringLiteral("d\u00e9j\u00e0");
    log.record("mkdir", {awkward}, AdminAuditLog::Outcome::ok());
    const QList<QByteArray> written = lines(log);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.at(0).startsWith(
        QStringLiteral(R"({"args":"q\"b\\n\nc\r\nt\tx\u0001d)").toUtf8() + "\xc3\xa9j\xc3\xa0\",\"mac\":\""))
        << written.at(0).constData();
    EXPECT_TRUE(verify(log).ok);
    // The members are given as b, a and must come out as a, b without spaces: one set of values
    // has one text, whatever order it was passed in.
    EXPECT_EQ(AdminAuditLog::canonicalJSON({{"b", "2"}, {"a", "1"}}), QStringLiteral(R"({"a":"1","b":"2"})"));
    EXPECT_EQ(AdminAuditLog::escape(QString(QChar(0x1b))), QStringLiteral("\\u001b"));
}

struct TamperCase
{
    const char* name;
    // Takes the written lines by value and returns the ones to put back in the file.
    std::function<QList<QByteArray>(QList<QByteArray>)> tamper;
    bool ok;
    // With ok true, the number of lines verified; with ok false, the position of the first broken
    // line, counted from 1.
    int count;
};

class AdminAuditTamperTest : public AdminAuditLogTest, public ::testing::WithParamInterface<TamperCase>
{
};

TEST_P(AdminAuditTamperTest, VerifyFindsTheFirstBrokenLine)
{
    QList<QByteArray> written;
    {
        AdminAuditLog log(logPath(), m_keychain);
        for (const char* op : {"copy", "move", "remove", "mkdir"})
            log.record(op, {QStringLiteral("/x")}, AdminAuditLog::Outcome::ok());
        written = lines(log);
    }
    rewrite(GetParam().tamper(written));
    AdminAuditLog log(logPath(), m_keychain);
    const AdminAuditLog::Verification result = verify(log);
    EXPECT_EQ(result.ok, GetParam().ok);
    EXPECT_EQ(result.count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AdminAuditTamperTest,
    ::testing::Values(
        TamperCase{"intact", [](auto l) { return l; }, true, 4},
        TamperCase{"secondDeleted", [](auto l) { l.removeAt(1); return l; }, false, 2},
        TamperCase{"lastDeleted", [](auto l) { l.removeLast(); return l; }, true, 3},
        TamperCase{"reordered", [](auto l) { l.swapItemsAt(1, 2); return l; }, false, 2},
        TamperCase{"characterChanged",
                   [](auto l) { l[2].replace("\"op\":\"remove\"", "\"op\":\"remave\""); return l; }, false, 3},
        TamperCase{"memberAdded",
                   [](auto l) { l[0].replace("{\"args\"", "{\"x\":\"y\",\"args\""); return l; }, false, 1},
        TamperCase{"notJson", [](auto l) { l[3] = "garbage"; return l; }, false, 4},
        TamperCase{"blankLinesSkipped", [](auto l) { l.insert(1, QByteArray()); return l; }, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminAuditLogTest, AnUnreadableLastLineStartsANewChain)
{
    {
        AdminAuditLog log(logPath(), m_keychain);
        log.record("copy", {"/a"}, AdminAuditLog::Outcome::ok());
        lines(log);
    }
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("{\"op\":\"no mac\"}\n");
    file.close();
    AdminAuditLog log(logPath(), m_keychain);
    log.record("move", {"/b"}, AdminAuditLog::Outcome::ok());
    const QList<QByteArray> written = lines(log);
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(object(written.at(2)).value("prev").toString(), QString());
    const AdminAuditLog::Verification result = verify(log);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 2);
}

TEST_F(AdminAuditLogTest, AMissingLogVerifiesEmptyWithoutMakingAKey)
{
    AdminAuditLog log(logPath(), m_keychain);
    const AdminAuditLog::Verification result = verify(log);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 0);
    EXPECT_FALSE(m_keychain.key());
}

TEST_F(AdminAuditLogTest, ALockedKeyringNeverReplacesTheKeySoEarlierLinesStayVerifiable)
{
    AdminAuditLog log(logPath(), m_keychain);
    log.record("copy", {"/a"}, AdminAuditLog::Outcome::ok());
    log.record("copy", {"/b"}, AdminAuditLog::Outcome::ok());
    // Both lines must be written before the lock, or they would meet the locked keyring too.
    verify(log);
    const std::optional<QByteArray> key = m_keychain.key();
    m_keychain.setLocked(true);
    log.record("copy", {"/c"}, AdminAuditLog::Outcome::ok());
    // Makes sure /c is handled while the keyring is still locked.
    verify(log);
    m_keychain.setLocked(false);
    log.record("copy", {"/d"}, AdminAuditLog::Outcome::ok());

    // The line recorded under the lock is written all the same; it is the third line, the one
    // verification reports below.
    EXPECT_EQ(lines(log).size(), 4);
    EXPECT_EQ(m_keychain.key(), key);
    EXPECT_EQ(m_keychain.stores(), 1);
    const AdminAuditLog::Verification result = verify(log);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 3);
}

TEST_F(AdminAuditLogTest, AnUnwritableFolderLosesTheLinesQuietly)
{
    // A plain file takes the folder's name, so the log's folder cannot be made. The result is the
    // same as for a missing log: ok with 0 lines.
    m_dir.file(QStringLiteral("logs"), "a file where the folder should be");
    AdminAuditLog log(logPath(), m_keychain);
    log.record("copy", {"/a"}, AdminAuditLog::Outcome::ok());
    const AdminAuditLog::Verification result = verify(log);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 0);
}

TEST_F(AdminAuditLogTest, AVerifyDuringQueuedWritesFindsNoBrokenLine)
{
    AdminAuditLog log(logPath(), m_keychain);
    for (int i = 0; i < 200; ++i)
        log.record("copy", {QString::number(i)}, AdminAuditLog::Outcome::ok());
    // The check covers what was recorded before it was asked for, so the count is exactly 200 even
    // though 200 more lines are queued while it is pending.
    auto checking = log.verify();
    for (int i = 200; i < 400; ++i)
        log.record("copy", {QString::number(i)}, AdminAuditLog::Outcome::ok());
    const AdminAuditLog::Verification result = QCoro::waitFor(checking);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 200);
}

TEST(AdminAuditLogKeychainTest, TheKeyLivesInTheSecretServiceAndAStoppedOneLeavesEarlierLinesVerifiable)
{
    test::SecretServicePeer& peer = test::SecretServicePeer::shared();
    ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
    // The peer is shared, so a key left by an earlier test is removed first.
    peer.clearItems(AdminAuditLog::keyService);
    test::TempDir dir;
    AdminAuditLog log(dir(QStringLiteral("admin.log")), Keychain::shared());
    log.record("copy", {"/a"}, AdminAuditLog::Outcome::ok());
    ASSERT_TRUE(QCoro::waitFor(log.verify()).ok);
    EXPECT_TRUE(peer.labels(AdminAuditLog::keyService).contains(AdminAuditLog::keyAccount));

    peer.stopKeyring();
    log.record("copy", {"/b"}, AdminAuditLog::Outcome::ok());
    QCoro::waitFor(log.verify());
    peer.startKeyring();
    log.record("copy", {"/c"}, AdminAuditLog::Outcome::ok());
    const AdminAuditLog::Verification result = QCoro::waitFor(log.verify());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 2);
}

}  // namespace
