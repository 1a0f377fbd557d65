/*
 * Checks a settings store that answers reads from memory and brings its changes to a JSON file
 * later. Many tests change values through one object, end or flush it, and open a second one on
 * the same path, so that the values they check came from the disk. Other tests start from damaged
 * files, which are moved aside when loaded, or from disks that refuse writes, where values stay in
 * memory and a handler hears the reason. The last ones let writes run against a reader and against
 * a process that is killed halfway.
 */
#include "TessalCore/platform/UserDefaults.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/CoalescingFileWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsVolume.h"
#include "tests/support/Unprivileged.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>

namespace {

using StoredType = UserDefaults::StoredType;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty. The test with the racing reader relies on this to tell that
    // nothing has been written yet.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// What comes back may differ in type from what went in: an int of 1 returns as a qlonglong, and a
// float of 0.5 as a double.
struct RoundTripCase
{
    const char* label;
    QVariant stored;
    StoredType type;
    QVariant readBack;
};

// Lets a failing case print its label instead of its raw bytes. GoogleTest finds this by the
// argument's namespace, so it must stay in the same one as the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.label;
}

// One value of each simple kind, already in the types that reading gives back, so the same list
// serves as input and as expected result.
const QVariantList kMixedList{qlonglong(1), 1.5, true, QStringLiteral("x")};

class UserDefaultsRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

}  // namespace

TEST_P(UserDefaultsRoundTrip, KeepsTheValueAndItsTypeAcrossARestart)
{
    const RoundTripCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir(QStringLiteral("config/defaults.json"));
    // The object ends with this statement and so writes its file, and the next one loads it. The
    // config folder does not exist before that write.
    UserDefaults(path).set(QStringLiteral("key"), c.stored);

    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.typeOf(QStringLiteral("key")), c.type);
    const QVariant value = reloaded.value(QStringLiteral("key"));
    // Types are compared separately because QVariant finds numbers of different types equal: an
    // integer 1 equals a real 1.0.
    EXPECT_EQ(value.typeId(), c.readBack.typeId());
    EXPECT_EQ(value, c.readBack);
}

// The harder cases each guard against a loss. 9007199254740993 is 2^53 + 1, which a double would
// round to ...992; infinity has no number in JSON; the data holds a zero byte, a byte that is not
// UTF-8, a line break and a brace. The int inside the dictionary must widen to a qlonglong just as
// one at the top level does.
INSTANTIATE_TEST_SUITE_P(
    Types, UserDefaultsRoundTrip,
    ::testing::Values(
        RoundTripCase{"true", true, StoredType::boolean, true},
        RoundTripCase{"false", false, StoredType::boolean, false},
        RoundTripCase{"int one", 1, StoredType::integer, qlonglong(1)},
        RoundTripCase{"double one", 1.0, StoredType::real, 1.0},
        RoundTripCase{"float", 0.5f, StoredType::real, 0.5},
        RoundTripCase{"negative", -7, StoredType::integer, qlonglong(-7)},
        RoundTripCase{"beyond double precision", qlonglong(9007199254740993), StoredType::integer,
                      qlonglong(9007199254740993)},
        RoundTripCase{"largest", std::numeric_limits<qlonglong>::max(), StoredType::integer,
                      std::numeric_limits<qlonglong>::max()},
        RoundTripCase{"unsigned", 42u, StoredType::integer, qlonglong(42)},
        RoundTripCase{"tenth", 0.1, StoredType::real, 0.1},
        RoundTripCase{"infinity", std::numeric_limits<double>::infinity(), StoredType::real,
                      std::numeric_limits<double>::infinity()},
        RoundTripCase{"string", QStringLiteral("päth/ü"), StoredType::string, QStringLiteral("päth/ü")},
        RoundTripCase{"empty string", QStringLiteral(""), StoredType::string, QStringLiteral("")},
        RoundTripCase{"data", QByteArray("\x00\xff\n{", 4), StoredType::data, QByteArray("\x00\xff\n{", 4)},
        RoundTripCase{"array", kMixedList, StoredType::array, kMixedList},
        RoundTripCase{"string list", QStringList{QStringLiteral("a"), QStringLiteral("b")}, StoredType::array,
                      QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        RoundTripCase{
            "dictionary", QVariantMap{{QStringLiteral("n"), 2}, {QStringLiteral("list"), kMixedList}},
            StoredType::dictionary,
            QVariantMap{{QStringLiteral("n"), qlonglong(2)}, {QStringLiteral("list"), kMixedList}}}));

TEST(UserDefaults, NestedValuesKeepTheirTypes)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    UserDefaults(path).set(QStringLiteral("k"), QVariantList{1, 1.0, true});

    const QVariantList list = UserDefaults(path).value(QStringLiteral("k")).toList();
    // Stops the test if the list is too short, since the lines below index into it.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[1].typeId(), QMetaType::Double);
    EXPECT_EQ(list[2].typeId(), QMetaType::Bool);
}

TEST(UserDefaults, NotANumberSurvivesARestart)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    // This has a test of its own because NaN is not equal to itself, so the comparison in the
    // table above would fail even for a correct value.
    UserDefaults(path).set(QStringLiteral("k"), std::numeric_limits<double>::quiet_NaN());
    const auto value = UserDefaults(path).doubleValue(QStringLiteral("k"));
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
}

TEST(UserDefaults, TypedReadersAnswerOnlyForTheirOwnType)
{
    test::TempDir dir;
    // The values are picked to tempt a conversion: true, 1, 1.0, "true" and the byte "1" could
    // easily pass for one another.
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("bool"), true);
    defaults.set(QStringLiteral("int"), 1);
    defaults.set(QStringLiteral("double"), 1.0);
    defaults.set(QStringLiteral("string"), QStringLiteral("true"));
    defaults.set(QStringLiteral("data"), QByteArray("1"));

    EXPECT_EQ(defaults.boolValue(QStringLiteral("bool")), true);
    // A value of another type gives nothing, so a caller can tell it from a stored false.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("int")), std::nullopt);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("string")), std::nullopt);
    EXPECT_EQ(defaults.integer(QStringLiteral("int")), 1);
    EXPECT_EQ(defaults.integer(QStringLiteral("double")), std::nullopt);
    EXPECT_EQ(defaults.integer(QStringLiteral("bool")), std::nullopt);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("double")), 1.0);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("int")), std::nullopt);
    EXPECT_EQ(defaults.string(QStringLiteral("string")), QStringLiteral("true"));
    EXPECT_EQ(defaults.string(QStringLiteral("data")), std::nullopt);
    EXPECT_EQ(defaults.data(QStringLiteral("data")), QByteArray("1"));
    EXPECT_EQ(defaults.data(QStringLiteral("string")), std::nullopt);
}

TEST(UserDefaults, AnAbsentOrForeignBooleanReadsFalse)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("int"), 1);
    // boolForKey() turns both a missing key and a value of another type into false, where
    // boolValue() would answer nothing.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("int")));
    EXPECT_EQ(defaults.typeOf(QStringLiteral("missing")), StoredType::absent);
    EXPECT_FALSE(defaults.contains(QStringLiteral("missing")));
    EXPECT_FALSE(defaults.value(QStringLiteral("missing")).isValid());
}

TEST(UserDefaults, RemoveAndAnInvalidValueForgetTheKeyOnDisk)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    {
        // The inner scope ends this object, and so writes its file, before the second one loads
        // it.
        UserDefaults defaults(path);
        defaults.set(QStringLiteral("a"), 1);
        defaults.set(QStringLiteral("b"), 2);
        defaults.set(QStringLiteral("c"), 3);
        defaults.remove(QStringLiteral("a"));
        // Setting an invalid QVariant has the same effect as remove().
        defaults.set(QStringLiteral("b"), QVariant());
    }
    const UserDefaults reloaded(path);
    EXPECT_FALSE(reloaded.contains(QStringLiteral("a")));
    EXPECT_FALSE(reloaded.contains(QStringLiteral("b")));
    // This key proves that a file was written at all; without one, the two checks above would pass
    // as well.
    EXPECT_EQ(reloaded.integer(QStringLiteral("c")), 3);
}

TEST(UserDefaults, ATypeItCannotKeepIsRefusedByKeyAndChangesNothing)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    // A good value is stored first, to show below that a refused set leaves it in place.
    defaults.set(QStringLiteral("point"), 1);
    try {
        defaults.set(QStringLiteral("point"), QPointF(1, 2));
        FAIL() << "a point cannot be stored";
    } catch (const std::invalid_argument& error) {
        // The message must hold the key in quotes, so that the caller at fault can be found.
        EXPECT_NE(std::string(error.what()).find("\"point\""), std::string::npos) << error.what();
    }
    // The elements of a list are checked too, and one bad element refuses the whole list.
    EXPECT_THROW(defaults.set(QStringLiteral("list"), QVariantList{QPointF()}), std::invalid_argument);
    // Integers are kept as signed 64-bit numbers. The largest unsigned one does not fit and is
    // refused rather than wrapped to -1, while the 42u in the table above fits.
    EXPECT_THROW(defaults.set(QStringLiteral("huge"), std::numeric_limits<qulonglong>::max()),
                 std::invalid_argument);
    EXPECT_EQ(defaults.integer(QStringLiteral("point")), 1);
    EXPECT_FALSE(defaults.contains(QStringLiteral("list")));
}

TEST(UserDefaults, TheFileIsReadableByTheUserOnly)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    UserDefaults(path).set(QStringLiteral("k"), true);
    struct stat info;
    ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(UserDefaults, TheStandardDefaultsLiveInTheConfigFolder)
{
    // The variable has to be set for the test run, since the expected path is built straight from
    // it.
    const QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(UserDefaults::standard().filePath(), configHome + QStringLiteral("/quillmast/defaults.json"));
}

TEST(UserDefaults, SetsFromManyThreadsAllReachTheFile)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    {
        UserDefaults defaults(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value, because the loop goes on changing it while
            // the thread runs.
            threads.emplace_back([&defaults, t] {
                // Each thread has keys of its own, "k0.0" to "k3.24" in all, so a change lost
                // between threads shows up as one of 100 keys missing or wrong.
                for (int i = 0; i < 25; ++i)
                    defaults.set(QStringLiteral("k%1.%2").arg(t).arg(i), i);
            });
        }
        // The threads use the store by reference, so they must be done before the scope ends it.
        for (auto& thread : threads)
            thread.join();
    }
    const UserDefaults reloaded(path);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(reloaded.integer(QStringLiteral("k%1.%2").arg(t).arg(i)), i);
    }
}

namespace {

// The parameter is the damaged file's exact bytes.
class UserDefaultsDamagedFile : public ::testing::TestWithParam<QByteArray>
{
};

}  // namespace

TEST_P(UserDefaultsDamagedFile, IsKeptAsideAndReadsAsEmpty)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("defaults.json"), GetParam());
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
        // The file is moved while the object is being made, so the new path is known before
        // anything is set.
        EXPECT_EQ(defaults.setAsidePath(), path + QStringLiteral(".corrupt"));
        defaults.set(QStringLiteral("b"), 2);
    }
    // The set-aside file keeps its bytes unchanged, and the value set afterwards goes into a new
    // file.
    EXPECT_EQ(readAll(path + QStringLiteral(".corrupt")), GetParam());
    const UserDefaults reloaded(path);
    // The file written in its place is whole, so loading it sets nothing aside.
    EXPECT_EQ(reloaded.setAsidePath(), std::nullopt);
    EXPECT_EQ(reloaded.integer(QStringLiteral("b")), 2);
    EXPECT_FALSE(reloaded.contains(QStringLiteral("a")));
}

// Each case breaks a different rule: JSON that ends early, no bytes at all, a root that is not an
// object, a fraction stored as an integer, an unknown type name, invalid base64, a bare value
// without its type, and the same inside an array. One bad entry is enough for the whole file to be
// set aside.
INSTANTIATE_TEST_SUITE_P(
    Damage, UserDefaultsDamagedFile,
    ::testing::Values(QByteArray("{\"a\": {\"type\": \"integer\", \"value\": 1"),  // cut short
                      QByteArray(""), QByteArray("[1, 2]"),
                      QByteArray(R"({"a": {"type": "integer", "value": 1.5}})"),
                      QByteArray(R"({"a": {"type": "colour", "value": "red"}})"),
                      QByteArray(R"({"a": {"type": "data", "value": "not base64!"}})"),
                      QByteArray(R"({"a": 1})"), QByteArray(R"({"a": {"type": "array", "value": [1]}})")));

TEST(UserDefaults, ASecondDamagedFileDoesNotReplaceTheFirstOneKept)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("defaults.json"), "first");
    // The braces matter: with parentheses this line would declare a variable named path instead of
    // making and ending a store.
    UserDefaults{path};
    dir.file(QStringLiteral("defaults.json"), "second");
    UserDefaults{path};
    EXPECT_EQ(readAll(path + QStringLiteral(".corrupt")), QByteArray("first"));
    // The plain name is taken by the first file, so numbering starts at 2.
    EXPECT_EQ(readAll(path + QStringLiteral(".corrupt-2")), QByteArray("second"));
}

TEST(UserDefaults, AFileItCannotMoveAsideIsNeverOverwritten)
{
    // A read-only folder would not stop root from moving the file, so the test needs to run
    // without that privilege.
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("config/defaults.json"), "damaged");
    ::chmod(PathCodec::encode(dir(QStringLiteral("config"))).constData(), 0500);

    UserDefaults defaults(path);
    // Setting and flushing do not throw even though nothing can be saved; the value stays in
    // memory for readers.
    defaults.set(QStringLiteral("k"), 1);
    defaults.flush();
    EXPECT_EQ(defaults.integer(QStringLiteral("k")), 1);
    // The damaged bytes are the only copy, so they must still be there after the flush.
    EXPECT_EQ(readAll(path), QByteArray("damaged"));
    ::chmod(PathCodec::encode(dir(QStringLiteral("config"))).constData(), 0700);
}

TEST(UserDefaults, AFailedWriteKeepsTheValueForThisRun)
{
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("config"));
    ::chmod(PathCodec::encode(folder).constData(), 0500);

    UserDefaults defaults(folder + QStringLiteral("/defaults.json"));
    defaults.set(QStringLiteral("k"), 1);
    defaults.flush();
    // A try that fails is counted as well, which tells it apart from a write that never started.
    EXPECT_EQ(defaults.writeCount(), 1) << "the write was tried";
    EXPECT_EQ(defaults.integer(QStringLiteral("k")), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/defaults.json")));
    ::chmod(PathCodec::encode(folder).constData(), 0700);
}

TEST(UserDefaults, AFileSetAsideIsNamedWithTheNumberItGot)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("defaults.json"), "first");
    dir.file(QStringLiteral("defaults.json.corrupt"), "kept before");
    // The plain ".corrupt" name is in use, so the path reported must be the one really given and
    // not just the usual one.
    EXPECT_EQ(UserDefaults(path).setAsidePath(), path + QStringLiteral(".corrupt-2"));
    // An absent file is not a damaged one, although an empty file is.
    EXPECT_EQ(UserDefaults(dir(QStringLiteral("absent.json"))).setAsidePath(), std::nullopt);
}

namespace {

// A disk that fills up and empties at the test's word; the writes it
// lets through go to the real file.
class FillingDisk
{
public:
    UserDefaults::FileReplace replace()
    {
        return [this](const QString& path, const QByteArray& contents) {
            // The lock covers the flag and the counter but not the real write, so a test can
            // change the flag while a write is going on.
            std::unique_lock lock(m_mutex);
            if (m_full)
                throw PlatformException(PlatformError::fromErrno(ENOSPC, path));
            lock.unlock();
            CoalescingFileWriter::replaceAtomically(path, contents);
            lock.lock();
            // Counted only after the file is in place, so a test that waited for this write can
            // read the file at once.
            ++m_writes;
            m_wrote.notify_all();
        };
    }
    void setFull(bool full)
    {
        std::lock_guard lock(m_mutex);
        m_full = full;
    }
    bool waitForWrites(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_wrote.wait_for(lock, std::chrono::seconds(60), [&] { return m_writes >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wrote;
    bool m_full = false;
    int m_writes = 0;
};

// The reasons a handler was told, from whichever thread.
class ToldReasons
{
public:
    UserDefaults::SaveFailureHandler handler()
    {
        // Keeps a pointer to this object, so the handler must be taken out of the store before the
        // object goes away, unless the store ends first.
        return [this](const QString& reason) {
            std::lock_guard lock(m_mutex);
            m_reasons << reason;
        };
    }
    QStringList reasons() const
    {
        std::lock_guard lock(m_mutex);
        return m_reasons;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_reasons;
};

}  // namespace

TEST(UserDefaults, AFailingSaveIsToldOncePerRunAndItsChangesReachTheFileOnceThereIsRoom)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    // The disk and the first log are declared before the store and therefore outlive it, which
    // matters because the store may still write while it ends.
    FillingDisk disk;
    ToldReasons told;
    UserDefaults defaults(path, std::chrono::milliseconds(1), disk.replace());
    defaults.setSaveFailureHandler(told.handler());
    disk.setFull(true);
    defaults.set(QStringLiteral("theme"), QStringLiteral("dark"));
    defaults.flush();
    defaults.set(QStringLiteral("theme"), QStringLiteral("light"));
    defaults.flush();
    // Both flushes failed, and retries may have failed between them, but the reason was told just
    // once.
    EXPECT_EQ(told.reasons(), QStringList{QStringLiteral("No space left on device")});
    EXPECT_EQ(defaults.string(QStringLiteral("theme")), QStringLiteral("light"));

    // A handler set while saving fails hears of it at once.
    ToldReasons late;
    defaults.setSaveFailureHandler(late.handler());
    EXPECT_EQ(late.reasons(), QStringList{QStringLiteral("No space left on device")});

    disk.setFull(false);
    // There is no set or flush after the disk has room again, so this write comes from the store's
    // own retry.
    ASSERT_TRUE(disk.waitForWrites(1)) << "tried again without a further change";
    // The retry saves the values as they are now: "light", not the "dark" that failed first.
    EXPECT_EQ(UserDefaults(path).string(QStringLiteral("theme")), QStringLiteral("light"));

    disk.setFull(true);
    defaults.set(QStringLiteral("theme"), QStringLiteral("retro"));
    defaults.flush();
    // The first entry is the notice given when the handler was set, and the second is for this new
    // failure after a success.
    EXPECT_EQ(late.reasons().size(), 2) << "a new run of failures is told again";
    // This log was declared after the store and is destroyed before it, so the handler is taken
    // out first.
    defaults.setSaveFailureHandler({});
    disk.setFull(false);
}

TEST(UserDefaults, AFullVolumeIsToldInTheSystemsWordsAndTheChangesAreSavedOnceThereIsRoom)
{
    test::TempDir dir;
    // The volume holds 64 KiB, which the loop below can fill in at most 16 blocks. Where no such
    // volume can be had, the test ends without failing.
    test::TmpfsVolume volume(dir.path(), 64 * 1024);
    if (!volume.isUsable())
        return;
    const QString path = volume.path() + QStringLiteral("/defaults.json");
    const QString filler = volume.path() + QStringLiteral("/filler");
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // QFile buffers what it is given, so a write can seem to succeed on a full volume.
        // Flushing after each block brings the failure out and ends the loop.
        while (fill.write(block) == block.size() && fill.flush()) { }
    }
    ToldReasons told;
    // With a delay this long no retry runs by itself, so each write below comes from a flush.
    UserDefaults defaults(path, std::chrono::hours(24));
    defaults.setSaveFailureHandler(told.handler());
    defaults.set(QStringLiteral("theme"), QStringLiteral("dark"));
    defaults.flush();
    EXPECT_EQ(told.reasons(), QStringList{QStringLiteral("No space left on device")});
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(QFile::remove(filler));
    // Nothing was set since the failure. The flush still writes, because the failed change stays
    // pending.
    defaults.flush();
    EXPECT_EQ(UserDefaults(path).string(QStringLiteral("theme")), QStringLiteral("dark"));
    defaults.setSaveFailureHandler({});
}

namespace {

// A write delay no test outlives: only a flush or the end writes.
constexpr auto kNever = std::chrono::hours(24);

// The integer a settings file holds under key, or nothing when the bytes
// are not a whole settings file.
std::optional<qint64> storedInteger(const QByteArray& bytes, const QString& key)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Looking into a document that did not parse is harmless: it gives an empty object and then
    // undefined values. A file holding {"counter": {"type": "integer", "value": 7}} gives 7 for
    // the key "counter".
    const QJsonValue value = document.object().value(key).toObject().value(QStringLiteral("value"));
    if (error.error != QJsonParseError::NoError || !value.isDouble())
        return std::nullopt;
    return value.toInteger();
}

}  // namespace

TEST(UserDefaults, ABurstOfSetsIsOneWriteOfTheLastValues)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    UserDefaults defaults(path, kNever);
    // Each round makes four changes, so 4000 of them end up in a single write. The key "c" is
    // removed and set again each time, and being set last it must be in the file.
    for (int i = 1; i <= 1000; ++i) {
        defaults.set(QStringLiteral("a"), i);
        defaults.set(QStringLiteral("b"), QString::number(i));
        defaults.remove(QStringLiteral("c"));
        defaults.set(QStringLiteral("c"), true);
    }
    EXPECT_EQ(defaults.integer(QStringLiteral("a")), 1000) << "reads see each set at once";
    EXPECT_EQ(defaults.writeCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));

    defaults.flush();
    EXPECT_EQ(defaults.writeCount(), 1);
    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.integer(QStringLiteral("a")), 1000);
    EXPECT_EQ(reloaded.string(QStringLiteral("b")), QStringLiteral("1000"));
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("c")), true);
}

TEST(UserDefaults, AFlushedValueIsOnDiskWhileItsObjectLives)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    UserDefaults defaults(path);
    defaults.set(QStringLiteral("k"), 1);
    defaults.flush();
    // A second object reads the file while the first is still alive, so the value cannot have come
    // from a write at its end.
    EXPECT_EQ(UserDefaults(path).integer(QStringLiteral("k")), 1);
    defaults.remove(QStringLiteral("k"));
    defaults.flush();
    EXPECT_FALSE(UserDefaults(path).contains(QStringLiteral("k")));
}

TEST(UserDefaults, ReadingAndRemovingAnAbsentKeyLeaveTheFileUntouched)
{
    test::TempDir dir;
    // Written by hand, so that the byte comparison at the end can show whether the store rewrote
    // the file.
    const QByteArray stored = R"({"k": {"type": "integer", "value": 1}})";
    const QString path = dir.file(QStringLiteral("defaults.json"), stored);
    {
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.integer(QStringLiteral("k")), 1);
        // Removing a key that is not there is no change, so the flush after it has nothing to
        // write.
        defaults.remove(QStringLiteral("missing"));
        defaults.flush();
        EXPECT_EQ(defaults.writeCount(), 0);
    }
    // Compared after the object has ended, so a needless write at that point would be seen too.
    EXPECT_EQ(readAll(path), stored);
}

TEST(UserDefaults, AReaderNeverSeesAPartialFileNorAnOlderOne)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    const qint64 last = 50;
    UserDefaults defaults(path, std::chrono::milliseconds(0));
    std::atomic<bool> done = false;
    std::thread setter([&] {
        // Padding makes each write long enough for the reader to land inside
        // it; the flush makes each value a write of its own. The counter goes
        // first: with no delay the writer may snapshot between the two sets,
        // and every file it writes must hold a counter.
        const QString padding(64 * 1024, QLatin1Char('x'));
        for (qint64 i = 1; i <= last; ++i) {
            defaults.set(QStringLiteral("counter"), i);
            defaults.set(QStringLiteral("padding"), padding);
            defaults.flush();
        }
        // Set after the last flush, so the reader goes on for as long as writes can happen.
        done = true;
    });

    qint64 seen = 0;
    int reads = 0;
    while (!done) {
        const QByteArray bytes = readAll(path);
        // Before the first write there is no file, which reads as empty. Once a counter was seen
        // the file must always be there, so an empty read is then treated as a failure. The
        // counter starts at 1, which leaves 0 free to mean nothing seen.
        if (bytes.isEmpty() && seen == 0)
            continue;
        const std::optional<qint64> counter = storedInteger(bytes, QStringLiteral("counter"));
        if (!counter) {
            // An assertion that returned here would destroy a thread still running and end the
            // whole program, so the failure is only noted and the loop left for the join below.
            ADD_FAILURE() << "read " << reads << " saw " << bytes.size() << " bytes that are not whole";
            break;
        }
        // Equal values are fine, since the reader may see the same file more than once.
        EXPECT_GE(*counter, seen) << "an older file replaced a newer one";
        seen = *counter;
        ++reads;
    }
    setter.join();
    defaults.flush();
    EXPECT_EQ(storedInteger(readAll(path), QStringLiteral("counter")), last);
}

namespace {

// The variable does two jobs: being set marks the process as the child, and its value is the path
// to write to.
constexpr char kWriterChild[] = "QM_TEST_SETTINGS_WRITER";

// The child's side: keeps setting a counter until it is killed, and says
// when the value 100 is surely on disk.
void setUntilKilled(const QString& path)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // From here on the child dies with its parent, so a test that is broken off leaves no process
    // writing. Having no delay keeps writes going on throughout the loop, so the kill can land
    // inside one.
    UserDefaults defaults(path, std::chrono::milliseconds(0));
    const QString padding(64 * 1024, QLatin1Char('x'));
    for (qint64 i = 1; i < 10'000'000; ++i) {
        defaults.set(QStringLiteral("padding"), padding);
        defaults.set(QStringLiteral("counter"), i);
        if (i == 100) {
            // The line may be printed only after the flush, because the parent takes it as proof
            // that 100 is on disk.
            defaults.flush();
            std::printf("flushed\n");
            // Output to a pipe is buffered, so without this the parent could wait for a line that
            // is still held in the child.
            std::fflush(stdout);
        }
    }
}

}  // namespace

TEST(UserDefaults, AKilledWriterLeavesTheLastFlushedFileOrANewerWholeOne)
{
    // The test starts its own program again for this one test, and the variable decides which side
    // runs. The child must leave here, or it would start a child in turn.
    if (qEnvironmentVariableIsSet(kWriterChild)) {
        setUntilKilled(qEnvironmentVariable(kWriterChild));
        return;
    }
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    // The variable goes into a copy of the environment meant for the child, so the parent's own
    // stays as it is.
    environment.insert(QString::fromLatin1(kWriterChild), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))});
    QByteArray output;
    // Output may arrive in pieces and mixed with GoogleTest's own lines, so it is collected until
    // the word turns up. A child that ends early or stays silent for 60 seconds ends the loop, and
    // the check below then fails.
    while (!output.contains("flushed\n") && child.waitForReadyRead(60000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("flushed\n")) << output.constData();
    // The child cannot catch this signal, so no destructor runs and no pending write is finished.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    // A normal exit would mean the child was done before the kill, and the test would have proved
    // nothing.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "killed during its burst";

    const std::optional<qint64> counter = storedInteger(readAll(path), QStringLiteral("counter"));
    ASSERT_TRUE(counter) << "the file is whole";
    // The value 100 was flushed before the kill. Later values may have reached the disk too, so
    // anything from 100 up is right.
    EXPECT_GE(*counter, 100);
    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.integer(QStringLiteral("counter")), counter);
    // The store itself must accept the file as well: had it been found damaged, loading would have
    // moved it to this name.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".corrupt")));
}
