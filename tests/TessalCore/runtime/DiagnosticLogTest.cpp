/*
 * Checks the diagnostic log through the exact bytes it leaves on disk: line format, file creation,
 * size limit, escaping, the on/off setting and use from several threads. The base fixture wires a
 * log to a temporary folder, its own settings and a manual clock, so the expected timestamps are
 * constants. Tests call log() and then written(), which flushes before it reads the file back. The
 * parameterised fixtures add tables of cases to that same setup.
 */
#include "TessalCore/runtime/DiagnosticLog.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace diagnosticLogTest {

namespace {

using namespace std::chrono_literals;

const QString kEnabledKey = QStringLiteral("diagnosticLoggingEnabled");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A log in a folder that does not exist yet, with its own settings and clock.
class DiagnosticLogTest : public ::testing::Test
{
protected:
    // The clock starts at 12 ms past the second, so the expected ".012Z" also shows that
    // milliseconds are padded to three digits.
    DiagnosticLogTest()
        : m_logPath(m_dir(QStringLiteral("state/quillmast/logs/diagnostic.log")))
        , m_defaults(m_dir(QStringLiteral("defaults.json")))
        , m_clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 12), Qt::UTC))
        , m_log(m_logPath, &m_defaults, m_clock)
    {
    }

    QByteArray written()
    {
        m_log.flush();
        return readAll(m_logPath);
    }

    // Members are built in this order and destroyed in reverse. The path needs the folder, and the
    // log is given the settings and the clock, so m_log has to stay last.
    test::TempDir m_dir;
    const QString m_logPath;
    UserDefaults m_defaults;
    ManualClock m_clock;
    DiagnosticLog m_log;
};

}  // namespace

TEST_F(DiagnosticLogTest, WritesTimeCategoryAndMessageOnALine)
{
    m_log.log(QStringLiteral("copy"), QStringLiteral("copied /a to /b"));
    m_clock.advance(1001ms);
    m_log.log(QStringLiteral("move"), QStringLiteral("100% done"));
    // 1001 ms after 09.012 is 10.013, which shows that the time is read for each line and not once
    // when the log is built.
    EXPECT_EQ(written(), QByteArray("2024-05-06T07:08:09.012Z [copy] copied /a to /b\n"
                                    "2024-05-06T07:08:10.013Z [move] 100% done\n"));
}

TEST_F(DiagnosticLogTest, CreatesItsFolderAndAPrivateFileAtTheFirstLine)
{
    // Building the log must not touch the disk; the folder appears with the first line.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_logPath).path()));
    m_log.log(QStringLiteral("copy"), QStringLiteral("m"));
    m_log.flush();
    struct stat info;
    ASSERT_EQ(::stat(PathCodec::encode(m_logPath).constData(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type, leaving read and write for
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DiagnosticLogTest, AFileDeletedWhileRunningIsMadeAgain)
{
    m_log.log(QStringLiteral("copy"), QStringLiteral("first"));
    m_log.flush();
    ASSERT_TRUE(QFile::remove(m_logPath));
    m_log.log(QStringLiteral("copy"), QStringLiteral("second"));
    EXPECT_EQ(written(), QByteArray("2024-05-06T07:08:09.012Z [copy] second\n"));
}

TEST_F(DiagnosticLogTest, TheSharedLogWritesInTheStateFolder)
{
    // Compares the path alone; no line goes to the shared log.
    EXPECT_EQ(DiagnosticLog::logPath(), QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"))
                                            + QStringLiteral("/quillmast/logs/diagnostic.log"));
}

namespace {

struct SwitchCase
{
    const char* label;
    QVariant stored;
    bool enabled;
};

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.label;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in on top of the fixture's own.
class DiagnosticLogSwitch : public DiagnosticLogTest, public ::testing::WithParamInterface<SwitchCase>
{
};

// A Qt message handler is a plain function pointer and cannot capture, so the messages are
// collected in a global that the test clears before use.
QStringList g_mirrored;

void recordMirror(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Messages of other categories are dropped, so unrelated Qt output cannot upset the
    // comparison.
    if (QLatin1String(context.category) == QLatin1String("qm.fileops"))
        g_mirrored.append(message);
}

}  // namespace

TEST_P(DiagnosticLogSwitch, DecidesBothTheFileAndTheMirror)
{
    m_defaults.set(kEnabledKey, GetParam().stored);
    g_mirrored.clear();
    // The handler is in place for the log() call alone, so the mirrored message has to be sent
    // before log() returns. The previous handler is back before the first expectation can fail.
    const QtMessageHandler previous = qInstallMessageHandler(recordMirror);
    m_log.log(QStringLiteral("trash"), QStringLiteral("listed"));
    qInstallMessageHandler(previous);

    EXPECT_EQ(m_log.isEnabled(), GetParam().enabled);
    if (GetParam().enabled) {
        EXPECT_EQ(g_mirrored, QStringList{QStringLiteral("[trash] listed")});
        EXPECT_TRUE(written().endsWith(" [trash] listed\n"));
    } else {
        EXPECT_TRUE(g_mirrored.isEmpty());
        // Flushing first gives a line that was wrongly accepted the chance to create the file
        // before its absence is checked.
        m_log.flush();
        EXPECT_FALSE(QFileInfo::exists(m_logPath));
    }
}

// Only a stored boolean false turns the log off. The number 0 and the text "false" are not
// booleans and leave it on, as does an invalid QVariant.
INSTANTIATE_TEST_SUITE_P(Settings, DiagnosticLogSwitch,
                         ::testing::Values(SwitchCase{"absent", QVariant(), true},
                                           SwitchCase{"true", true, true},
                                           SwitchCase{"false", false, false},
                                           SwitchCase{"zero", 0, true},
                                           SwitchCase{"text", QStringLiteral("false"), true}));

namespace {

struct SizeCase
{
    qint64 sizeBefore;
    bool restarted;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.sizeBefore << " bytes";
}

class DiagnosticLogSize : public DiagnosticLogTest, public ::testing::WithParamInterface<SizeCase>
{
};

}  // namespace

// The size that counts is the one before the new line is added. A file of exactly 1048576 bytes is
// still appended to and ends up above the limit, while one byte more makes the new line the file's
// whole content.
TEST_P(DiagnosticLogSize, RestartsOnlyAFileLargerThanOneMebibyte)
{
    const QByteArray line("2024-05-06T07:08:09.012Z [copy] next\n");
    const QByteArray before(GetParam().sizeBefore, 'x');
    m_dir.file(QStringLiteral("state/quillmast/logs/diagnostic.log"), before);

    m_log.log(QStringLiteral("copy"), QStringLiteral("next"));
    EXPECT_EQ(written(), GetParam().restarted ? line : before + line);
}

INSTANTIATE_TEST_SUITE_P(Boundary, DiagnosticLogSize,
                         ::testing::Values(SizeCase{1'048'575, false}, SizeCase{1'048'576, false},
                                           SizeCase{1'048'577, true}, SizeCase{2'000'000, true}));

TEST_F(DiagnosticLogTest, AFileGrowingPastTheLimitRestartsInTheMiddleOfABurst)
{
    const QString message(1000, QLatin1Char('m'));
    const int lineSize = int(QByteArrayLiteral("2024-05-06T07:08:09.012Z [copy] \n").size()) + 1000;
    // The fixed part is 33 bytes, so a line has 1033. 1048576 / 1033 gives 1015, and three more
    // make 1018 lines or 1051594 bytes. The 1016th line takes the file past the limit, so a
    // restart must follow within the loop.
    const int lines = 1'048'576 / lineSize + 3;
    for (int i = 0; i < lines; ++i)
        m_log.log(QStringLiteral("copy"), message);
    const QByteArray content = written();
    // One line of excess is allowed because the limit is compared with the size before a write.
    EXPECT_LE(content.size(), 1'048'576 + lineSize);
    // A remainder would mean that a restart had cut a line in two.
    EXPECT_EQ(content.size() % lineSize, 0);
    EXPECT_LT(content.size(), qint64(lines) * lineSize);
}

namespace {

struct EscapeCase
{
    QString category;
    QString message;
    QByteArray line;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.line.toStdString();
}

class DiagnosticLogEscape : public DiagnosticLogTest, public ::testing::WithParamInterface<EscapeCase>
{
};

}  // namespace

// Every case must yield exactly one newline, the log's own, whether the control character came in
// the category or in the message.
TEST_P(DiagnosticLogEscape, ControlCharactersCannotStartALine)
{
    m_log.log(GetParam().category, GetParam().message);
    const QByteArray content = written();
    EXPECT_EQ(content.count('\n'), 1);
    EXPECT_EQ(content, "2024-05-06T07:08:09.012Z " + GetParam().line + "\n");
}

// Newline, carriage return and tab get their short escapes and other control bytes become \x with
// two digits, so 0x1b turns into \x1b. The accented letter passes through as UTF-8, and a
// backslash already in the text stays single.
INSTANTIATE_TEST_SUITE_P(
    Forgery, DiagnosticLogEscape,
    ::testing::Values(
        EscapeCase{QStringLiteral("sftp"), QStringLiteral("name\n2024-01-01T00:00:00.000Z [copy] forged"),
                   "[sftp] name\\n2024-01-01T00:00:00.000Z [copy] forged"},
        EscapeCase{QStringLiteral("sftp"), QStringLiteral("a\rb\tc\x01\x1b\x7f"),
                   "[sftp] a\\rb\\tc\\x01\\x1b\\x7f"},
        EscapeCase{QStringLiteral("co\npy"), QStringLiteral("m"), "[co\\npy] m"},
        EscapeCase{QStringLiteral("copy"), QStringLiteral("caf\u00e9 \\n stays"),
                   "[copy] caf\xc3\xa9 \\n stays"}));

TEST_F(DiagnosticLogTest, LinesFromManyThreadsStayWholeAndInOrderPerThread)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                m_log.log(QStringLiteral("t%1").arg(t), QString::number(i));
        });
    }
    for (auto& thread : threads)
        thread.join();

    const QList<QByteArray> lines = written().split('\n');
    // Splitting after the final newline leaves an empty last element, hence 801 for 800 lines; the
    // loop below stops short of it.
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    // One digit is enough for the thread number as long as kThreads is at most ten.
    const QRegularExpression shape(QStringLiteral(R"(^\S+Z \[t(\d)\] (\d+)$)"));
    std::vector<int> next(kThreads, 0);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const auto match = shape.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].constData();
        // Threads may interleave freely, but the numbers of one thread have to run 0, 1, 2 and so
        // on. The increment sets what is expected of that thread's next line.
        EXPECT_EQ(match.captured(2).toInt(), next[match.captured(1).toInt()]++);
    }
}

TEST_F(DiagnosticLogTest, AFileThatCannotBeOpenedIsReplacedByTheLine)
{
    // Root may write to a file whatever its mode, so the check means something only without those
    // privileges.
    if (!test::continueUnprivileged())
        return;
    m_dir.file(QStringLiteral("state/quillmast/logs/diagnostic.log"), "old lines\n");
    ::chmod(PathCodec::encode(m_logPath).constData(), 0400);
    m_log.log(QStringLiteral("copy"), QStringLiteral("new"));
    // The old line is gone: the file was replaced, not appended to.
    EXPECT_EQ(written(), QByteArray("2024-05-06T07:08:09.012Z [copy] new\n"));
}

}  // namespace diagnosticLogTest
