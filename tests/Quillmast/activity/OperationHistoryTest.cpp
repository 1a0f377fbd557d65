/*
 * Checks how OperationHistoryManager turns ended activities into entries, stores them as a JSON
 * array and reads them back. Tests build an ActivityItem with fixed values, record it, flush, and
 * then look at the raw file, at a second manager opened on the same path, or at the in-memory
 * entries. Other tests go the opposite way and hand-write a file before the manager is
 * constructed. A last group feeds text straight to decode, where one bad value must make the whole
 * log unreadable.
 */
#include "Quillmast/model/activity/ActivityItem.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"

#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but does not
// stop the calling test by itself. The file is closed on return, so the data is there for a
// manager constructed next.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class OperationHistoryTest : public ::testing::Test
{
protected:
    // Sets no end time: the manager takes that from its clock when recording. Counts are left
    // partial, 3 of 10 files, so that a swap of processed and total values would show.
    ActivityItem ended(ActivityStatus status, const std::optional<QString>& destination = std::nullopt,
                       const std::optional<QString>& error = std::nullopt)
    {
        ActivityItem item;
        // A fixed id in lower case, which lets the format test check that the stored form is upper
        // case and has no braces.
        item.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        item.operation = QStringLiteral("Copy");
        item.source = QStringLiteral("/home/u/a");
        item.destination = destination;
        item.totalFiles = 10;
        item.processedFiles = 3;
        item.totalBytes = 2048;
        item.processedBytes = 1024;
        item.status = status;
        item.error = error;
        // One and a half seconds past the start of 2001 in UTC. Stored dates count seconds from
        // that moment, so this becomes 1.5, and the fraction shows that milliseconds are kept.
        item.startTime = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
        return item;
    }

    QString path() const { return m_dir("history.json"); }

    test::TempDir m_dir;
    // One minute past the same moment, which is stored as an end time of 60.0.
    ManualClock m_clock{QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC)};
    NotificationCenter m_notifications;
};

TEST_F(OperationHistoryTest, writesTheStoredFormat)
{
    OperationHistoryManager history(path(), m_clock, &m_notifications);
    history.record(ended(ActivityStatus::cancelled, QStringLiteral("/dest/x"), QStringLiteral("Stopped")));
    // Flushing before the read makes the check independent of when the manager would write on its
    // own.
    history.flush();

    const QByteArray stored = readAll(path());
    // None of the recorded values contains a space, so a space in the file could only come from
    // indented or padded JSON.
    EXPECT_FALSE(stored.contains(' ')) << stored.constData();
    // Compared on the raw bytes because a parser turns the escaped slash back into a plain one and
    // would hide the difference.
    EXPECT_TRUE(stored.contains(R"("destination":"\/dest\/x")")) << stored.constData();
    const QJsonArray array = QJsonDocument::fromJson(stored).array();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject object = array.first().toObject();
    EXPECT_EQ(object.value("id").toString(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(object.value("operation").toString(), QStringLiteral("Copy"));
    EXPECT_EQ(object.value("status").toString(), QStringLiteral("Cancelled"));
    EXPECT_EQ(object.value("processedFiles").toInteger(), 3);
    EXPECT_EQ(object.value("totalFiles").toInteger(), 10);
    EXPECT_EQ(object.value("error").toString(), QStringLiteral("Stopped"));
    EXPECT_DOUBLE_EQ(object.value("startTime").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(object.value("endTime").toDouble(), 60.0);
}

TEST_F(OperationHistoryTest, absentDestinationAndErrorAreLeftOutAndReadBackAbsent)
{
    {
        // The inner scope ends this manager before another one opens the same file, so the second
        // one can know the entry only from disk.
        OperationHistoryManager history(path(), m_clock);
        history.record(ended(ActivityStatus::completed));
        history.flush();
    }
    const QByteArray stored = readAll(path());
    EXPECT_FALSE(stored.contains("destination"));
    // An absent value leaves out the key itself, not just its content, so no null is written.
    EXPECT_FALSE(stored.contains("error"));

    OperationHistoryManager reread(path(), m_clock);
    ASSERT_EQ(reread.entries().size(), 1);
    EXPECT_EQ(reread.entries().first().destination, std::nullopt);
    EXPECT_EQ(reread.entries().first().error, std::nullopt);
    // The half second must survive the trip through the file, not just the whole seconds.
    EXPECT_EQ(reread.entries().first().startTime, ended(ActivityStatus::completed).startTime);
}

TEST_F(OperationHistoryTest, nullOptionalsReadAsAbsent)
{
    // Nulls are accepted on reading although writing omits the keys. The unknown key at the end
    // must not make the record unreadable either.
    writeAll(path(),
             R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"Move","source":"s",)"
             R"("destination":null,"error":null,"totalFiles":1,"processedFiles":1,"totalBytes":0,)"
             R"("processedBytes":0,"status":"Completed","startTime":0,"endTime":1.25,"extra":true}])");
    OperationHistoryManager history(path(), m_clock);
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().first().destination, std::nullopt);
    EXPECT_EQ(history.entries().first().operation, QStringLiteral("Move"));
}

TEST_F(OperationHistoryTest, activeItemsAreNotRecorded)
{
    OperationHistoryManager history(path(), m_clock, &m_notifications);
    int posts = 0;
    const NotificationToken token
        = m_notifications.addObserver(QStringLiteral("Quillmast.operationHistoryDidChange"), nullptr,
                                      [&posts](const Notification&) { ++posts; });

    // These three statuses are the ones an activity can still leave, so recording them must
    // neither add an entry nor post.
    for (ActivityStatus status : {ActivityStatus::running, ActivityStatus::paused, ActivityStatus::queued})
        history.record(ended(status));

    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_EQ(posts, 0);
}

TEST_F(OperationHistoryTest, keepsTheNewest500)
{
    OperationHistoryManager history(path(), m_clock);
    ActivityItem item = ended(ActivityStatus::completed);
    QUuid first;
    // 501 records go in, one over the limit. The newest is at the front, and the first one
    // recorded falls off the back.
    for (int i = 0; i < 501; ++i) {
        // A fresh id per round lets the ends of the list be told apart, since the other fields are
        // the same.
        item.id = QUuid::createUuid();
        if (i == 0)
            first = item.id;
        history.record(item);
    }
    EXPECT_EQ(history.entries().size(), 500);
    EXPECT_EQ(history.entries().first().id, item.id);
    EXPECT_NE(history.entries().last().id, first);
}

TEST_F(OperationHistoryTest, clearWritesAnEmptyArrayAndPosts)
{
    OperationHistoryManager history(path(), m_clock, &m_notifications);
    // Recorded before the observer is added, so the single post counted below belongs to the
    // clear.
    history.record(ended(ActivityStatus::failed));
    int posts = 0;
    const NotificationToken token
        = m_notifications.addObserver(QStringLiteral("Quillmast.operationHistoryDidChange"), nullptr,
                                      [&posts](const Notification&) { ++posts; });

    history.clear();
    history.flush();

    // Clearing leaves a valid empty log behind instead of deleting the file.
    EXPECT_EQ(readAll(path()), QByteArray("[]"));
    EXPECT_EQ(posts, 1);
}

TEST_F(OperationHistoryTest, anUnreadableLogStartsEmptyAndIsKeptAside)
{
    // Well-formed JSON whose record has no end time. Unlike destination and error, that field is
    // required.
    const QByteArray broken
        = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"Copy","source":"s",)"
          R"("totalFiles":1,"processedFiles":1,"totalBytes":0,"processedBytes":0,)"
          R"("status":"Completed","startTime":0}])";
    writeAll(path(), broken);

    OperationHistoryManager history(path(), m_clock);
    EXPECT_TRUE(history.entries().isEmpty());
    // Recording writes a new log at the original path, so this also shows that the old bytes were
    // put aside and not overwritten.
    history.record(ended(ActivityStatus::completed));
    history.flush();

    EXPECT_EQ(readAll(path() + ".corrupt"), broken);
    EXPECT_EQ(OperationHistoryManager::decode(readAll(path()))->size(), 1);
}

struct UnreadableCase
{
    // Becomes part of the test name, where GoogleTest accepts only letters, digits and
    // underscores, so it holds no spaces or dashes.
    const char* name;
    const char* json;
};

class UnreadableHistoryTest : public ::testing::TestWithParam<UnreadableCase>
{
};

TEST_P(UnreadableHistoryTest, makesTheWholeValueUnreadable)
{
    // The result is no value at all, which differs from an empty list: an empty log decodes to a
    // list with nothing in it.
    EXPECT_EQ(OperationHistoryManager::decode(GetParam().json), std::nullopt);
}

// The first two cases break the outer shape: an object instead of an array, and cut-off text. In
// the others the record is complete except for one bad field, so a failure points at that field's
// check. The counts and dates given as text are not converted, a size of -5 is refused, and -1e300
// is a valid JSON number that passes a type check but fits no date.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableHistoryTest,
    ::testing::Values(
        UnreadableCase{"notAnArray", R"({"id":"x"})"}, UnreadableCase{"notJson", "[{"},
        UnreadableCase{
            "dateAsText",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"C","source":"s","totalFiles":1,)"
            R"("processedFiles":1,"totalBytes":0,"processedBytes":0,"status":"Completed",)"
            R"("startTime":"2001-01-01","endTime":0}])"},
        UnreadableCase{
            "countAsText",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"C","source":"s","totalFiles":"1",)"
            R"("processedFiles":1,"totalBytes":0,"processedBytes":0,"status":"Completed",)"
            R"("startTime":0,"endTime":0}])"},
        UnreadableCase{
            "negativeSize",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"C","source":"s","totalFiles":1,)"
            R"("processedFiles":1,"totalBytes":-5,"processedBytes":0,"status":"Completed",)"
            R"("startTime":0,"endTime":0}])"},
        // Beyond what 64 bits hold: refused rather than converted to whatever the machine makes of it.
        UnreadableCase{
            "sizeBeyond64Bits",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"C","source":"s","totalFiles":1,)"
            R"("processedFiles":1,"totalBytes":1e300,"processedBytes":0,"status":"Completed",)"
            R"("startTime":0,"endTime":0}])"},
        UnreadableCase{
            "dateBeyondTheCalendar",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"C","source":"s","totalFiles":1,)"
            R"("processedFiles":1,"totalBytes":0,"processedBytes":0,"status":"Completed",)"
            R"("startTime":-1e300,"endTime":0}])"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
