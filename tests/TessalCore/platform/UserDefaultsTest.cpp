#include "TessalCore/platform/UserDefaults.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointF>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace {

using StoredType = UserDefaults::StoredType;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct RoundTripCase
{
    const char* label;
    QVariant stored;
    StoredType type;
    QVariant readBack;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.label;
}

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
    UserDefaults(path).set(QStringLiteral("key"), c.stored);

    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.typeOf(QStringLiteral("key")), c.type);
    const QVariant value = reloaded.value(QStringLiteral("key"));
    EXPECT_EQ(value.typeId(), c.readBack.typeId());
    EXPECT_EQ(value, c.readBack);
}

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
        RoundTripCase{"dictionary",
                      QVariantMap{{QStringLiteral("n"), 2}, {QStringLiteral("list"), kMixedList}},
                      StoredType::dictionary,
                      QVariantMap{{QStringLiteral("n"), qlonglong(2)},
                                  {QStringLiteral("list"), kMixedList}}}));

TEST(UserDefaults, NestedValuesKeepTheirTypes)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    UserDefaults(path).set(QStringLiteral("k"), QVariantList{1, 1.0, true});

    const QVariantList list = UserDefaults(path).value(QStringLiteral("k")).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[1].typeId(), QMetaType::Double);
    EXPECT_EQ(list[2].typeId(), QMetaType::Bool);
}

TEST(UserDefaults, NotANumberSurvivesARestart)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("defaults.json"));
    UserDefaults(path).set(QStringLiteral("k"), std::numeric_limits<double>::quiet_NaN());
    const auto value = UserDefaults(path).doubleValue(QStringLiteral("k"));
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
}

TEST(UserDefaults, TypedReadersAnswerOnlyForTheirOwnType)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("bool"), true);
    defaults.set(QStringLiteral("int"), 1);
    defaults.set(QStringLiteral("double"), 1.0);
    defaults.set(QStringLiteral("string"), QStringLiteral("true"));
    defaults.set(QStringLiteral("data"), QByteArray("1"));

    EXPECT_EQ(defaults.boolValue(QStringLiteral("bool")), true);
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
        UserDefaults defaults(path);
        defaults.set(QStringLiteral("a"), 1);
        defaults.set(QStringLiteral("b"), 2);
        defaults.set(QStringLiteral("c"), 3);
        defaults.remove(QStringLiteral("a"));
        defaults.set(QStringLiteral("b"), QVariant());
    }
    const UserDefaults reloaded(path);
    EXPECT_FALSE(reloaded.contains(QStringLiteral("a")));
    EXPECT_FALSE(reloaded.contains(QStringLiteral("b")));
    EXPECT_EQ(reloaded.integer(QStringLiteral("c")), 3);
}

TEST(UserDefaults, ATypeItCannotKeepIsRefusedByKeyAndChangesNothing)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("point"), 1);
    try {
        defaults.set(QStringLiteral("point"), QPointF(1, 2));
        FAIL() << "a point cannot be stored";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"point\""), std::string::npos) << error.what();
    }
    EXPECT_THROW(defaults.set(QStringLiteral("list"), QVariantList{QPointF()}), std::invalid_argument);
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
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 25; ++i)
                    defaults.set(QStringLiteral("k%1.%2").arg(t).arg(i), i);
            });
        }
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
        defaults.set(QStringLiteral("b"), 2);
    }
    EXPECT_EQ(readAll(path + QStringLiteral(".corrupt")), GetParam());
    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.integer(QStringLiteral("b")), 2);
    EXPECT_FALSE(reloaded.contains(QStringLiteral("a")));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, UserDefaultsDamagedFile,
    ::testing::Values(QByteArray("{\"a\": {\"type\": \"integer\", \"value\": 1"),  // cut short
                      QByteArray(""), QByteArray("[1, 2]"),
                      QByteArray(R"({"a": {"type": "integer", "value": 1.5}})"),
                      QByteArray(R"({"a": {"type": "colour", "value": "red"}})"),
                      QByteArray(R"({"a": {"type": "data", "value": "not base64!"}})"),
                      QByteArray(R"({"a": 1})"),
                      QByteArray(R"({"a": {"type": "array", "value": [1]}})")));

TEST(UserDefaults, ASecondDamagedFileDoesNotReplaceTheFirstOneKept)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("defaults.json"), "first");
    UserDefaults{path};
    dir.file(QStringLiteral("defaults.json"), "second");
    UserDefaults{path};
    EXPECT_EQ(readAll(path + QStringLiteral(".corrupt")), QByteArray("first"));
    EXPECT_EQ(readAll(path + QStringLiteral(".corrupt-2")), QByteArray("second"));
}

TEST(UserDefaults, AFileItCannotMoveAsideIsNeverOverwritten)
{
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("config/defaults.json"), "damaged");
    ::chmod(PathCodec::encode(dir(QStringLiteral("config"))).constData(), 0500);

    UserDefaults defaults(path);
    defaults.set(QStringLiteral("k"), 1);
    EXPECT_EQ(defaults.integer(QStringLiteral("k")), 1);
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
    EXPECT_EQ(defaults.integer(QStringLiteral("k")), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/defaults.json")));
    ::chmod(PathCodec::encode(folder).constData(), 0700);
}
