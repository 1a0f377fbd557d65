/*
 * Checks how a saved connection is written to and read from JSON, described in one line and mapped
 * to web addresses, and how its extra texts and NFS mount options are tidied up. Many tests start
 * from fullRecord() and change just the thing under test. Decoding, display texts and web
 * addresses run from tables: a parameter struct, an empty fixture class and a TEST_P body that
 * reads its current row through GetParam(). Each test builds its own records, so the order in
 * which they run does not matter.
 */
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/connections/ConnectionExtras.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Type = StoredCredential::CredentialType;
using DateForm = StoredCredential::DateForm;

// Sets the password and the sixteen other optional fields, so that one lost by toJson or fromJson
// shows up as a wrong key count or a failed comparison. The dates are whole seconds in UTC because
// the ISO form carries no fractions. A further optional field set here also raises the count
// expected in WritesEveryFieldButThePassword.
StoredCredential fullRecord()
{
    StoredCredential credential(Type::sftp, QStringLiteral("Build box"), QStringLiteral("build.example.com"),
                                2222, QStringLiteral("ci"));
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(8, 15, 0), Qt::UTC);
    credential.lastUsedAt = QDateTime(QDate(2025, 2, 1), QTime(9, 0, 30), Qt::UTC);
    credential.nickname = QStringLiteral("build");
    credential.password = QStringLiteral("hunter2");
    credential.privateKeyPath = QStringLiteral("/home/ci/.ssh/id_ed25519");
    credential.jumpHost = QStringLiteral("bastion");
    credential.jumpPort = 22;
    credential.jumpUsername = QStringLiteral("jump");
    credential.jumpKeyPath = QStringLiteral("/k");
    credential.initialPath = QStringLiteral("/srv");
    credential.group = QStringLiteral("Work");
    credential.colorLabel = QStringLiteral("blue");
    credential.note = QStringLiteral("note");
    credential.localPath = QStringLiteral("/tmp/x");
    credential.baseURL = QStringLiteral("https://example.com/");
    credential.baseURLRoot = QStringLiteral("/var/www");
    credential.region = QStringLiteral("eu-west-1");
    credential.bucket = QStringLiteral("b");
    credential.endpoint = QStringLiteral("https://s3.example.com");
    return credential;
}

TEST(StoredCredentialJson, WritesEveryFieldButThePassword)
{
    const QJsonObject object = fullRecord().toJson(DateForm::iso8601);
    // Eight keys stand in even a bare record: the five constructor arguments, the id and the two
    // dates. The sixteen optional fields from fullRecord() bring that to 24; the password is set
    // there too but must not be counted.
    EXPECT_EQ(object.size(), 24);
    EXPECT_FALSE(object.contains(QStringLiteral("password")));
    EXPECT_EQ(object.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2025-01-31T08:15:00Z"));
    EXPECT_EQ(object.value(QStringLiteral("port")).toDouble(), 2222);
    EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("sftp"));
    const QString id = object.value(QStringLiteral("id")).toString();
    // 32 hex digits and 4 hyphens make 36, so the id is written without the braces that QUuid adds
    // by default. Writing uses upper case, while reading also takes lower case, as the lowerCaseId
    // row shows.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
}

TEST(StoredCredentialJson, LeavesAbsentFieldsOut)
{
    const StoredCredential bare(Type::nfs, QStringLiteral("n"), QStringLiteral("h"), 2049, QString());
    // Absent optional fields get no key at all, not a null. The user name is empty here but is not
    // optional, so it still counts among the eight.
    EXPECT_EQ(bare.toJson(DateForm::iso8601).keys().size(), 8);
}

TEST(StoredCredentialJson, RoundTripsInBothDateForms)
{
    StoredCredential credential = fullRecord();
    // A quarter of a second tells the two forms apart: ISO text drops it and the number of seconds
    // keeps it. 0.25 has an exact binary value, so the comparison below needs no tolerance.
    credential.lastUsedAt = credential.lastUsedAt.addMSecs(250);
    for (DateForm form : {DateForm::iso8601, DateForm::referenceSeconds}) {
        const std::optional<StoredCredential> decoded
            = StoredCredential::fromJson(credential.toJson(form), form);
        ASSERT_TRUE(decoded);
        StoredCredential expected = credential;
        // The JSON holds no password, so the decoded record can only equal a copy whose password
        // has been cleared.
        expected.password.reset();
        if (form == DateForm::iso8601)  // whole seconds in the keychain's list
            expected.lastUsedAt = expected.lastUsedAt.addMSecs(-250);
        EXPECT_EQ(*decoded, expected);
    }
}

TEST(StoredCredentialJson, ReferenceDatesAreSecondsSince2001)
{
    StoredCredential credential = fullRecord();
    // One and a half seconds after midnight UTC on 1 January 2001, which must come out as 1.5:
    // fractions are kept and the count starts at that midnight.
    credential.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
    EXPECT_DOUBLE_EQ(
        credential.toJson(DateForm::referenceSeconds).value(QStringLiteral("createdAt")).toDouble(), 1.5);
}

// One edit to a valid record, and whether the result must still decode. The record is written and
// read in the same form, so a rejection can only come from the edit.
struct DecodeCase
{
    const char* name;
    std::function<void(QJsonObject&)> change;
    DateForm form;
    bool readable;
};

class StoredCredentialDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(StoredCredentialDecode, ReadsOrRejectsTheWholeRecord)
{
    const DecodeCase& c = GetParam();
    QJsonObject object = fullRecord().toJson(c.form);
    c.change(object);
    const std::optional<StoredCredential> decoded = StoredCredential::fromJson(object, c.form);
    // Decoding is all or nothing: a single bad field gives no record, rather than a record with a
    // default in its place.
    EXPECT_EQ(decoded.has_value(), c.readable);
    // This matters most for passwordKeyIgnored, where the JSON does hold a password key and the
    // decoded record must still come back without one.
    if (decoded)
        EXPECT_FALSE(decoded->password);
}

// Returns an edit that adds the key or overwrites its value. The closure keeps only the key's
// pointer, so pass a string literal that outlives the table; the value is copied.
const auto set = [](const char* key, QJsonValue value) {
    return [key, value](QJsonObject& o) { o.insert(QLatin1String(key), value); };
};
const auto drop = [](const char* key) { return [key](QJsonObject& o) { o.remove(QLatin1String(key)); }; };

// Null or missing counts as absent for an optional field, but a value of the wrong type rejects
// the record: a null note decodes, the number 5 as a note does not. Ports must be whole JSON
// numbers, so both 22.5 and the text "22" fail. ISO dates need a zone and whole seconds. The last
// lambda turns the row name into the test name, which googletest requires to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredCredentialDecode,
    ::testing::Values(
        DecodeCase{"unchanged", [](QJsonObject&) {}, DateForm::iso8601, true},
        DecodeCase{"passwordKeyIgnored", set("password", QStringLiteral("s")), DateForm::iso8601, true},
        DecodeCase{"unknownKeyIgnored", set("colour", 3), DateForm::iso8601, true},
        DecodeCase{"nullOptional", set("note", QJsonValue::Null), DateForm::iso8601, true},
        DecodeCase{"missingOptional", drop("jumpPort"), DateForm::iso8601, true},
        DecodeCase{"lowerCaseId", set("id", QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff")),
                   DateForm::iso8601, true},
        DecodeCase{"dateWithOffset", set("createdAt", QStringLiteral("2025-01-31T10:15:00+02:00")),
                   DateForm::iso8601, true},
        DecodeCase{"missingId", drop("id"), DateForm::iso8601, false},
        DecodeCase{"badId", set("id", QStringLiteral("not-a-uuid")), DateForm::iso8601, false},
        DecodeCase{"missingLastUsed", drop("lastUsedAt"), DateForm::iso8601, false},
        DecodeCase{"unknownType", set("type", QStringLiteral("gopher")), DateForm::iso8601, false},
        DecodeCase{"portAsText", set("port", QStringLiteral("22")), DateForm::iso8601, false},
        DecodeCase{"fractionalPort", set("port", 22.5), DateForm::iso8601, false},
        DecodeCase{"optionalOfWrongType", set("note", 5), DateForm::iso8601, false},
        DecodeCase{"fractionalSeconds", set("createdAt", QStringLiteral("2025-01-31T08:15:00.5Z")),
                   DateForm::iso8601, false},
        DecodeCase{"dateWithoutZone", set("createdAt", QStringLiteral("2025-01-31T08:15:00")),
                   DateForm::iso8601, false},
        DecodeCase{"numberWhereIsoExpected", set("createdAt", 1.0), DateForm::iso8601, false},
        DecodeCase{"isoWhereNumberExpected", set("createdAt", QStringLiteral("2025-01-31T08:15:00Z")),
                   DateForm::referenceSeconds, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredCredentialJson, OffsetDateReadsAsTheSameInstant)
{
    QJsonObject object = fullRecord().toJson(DateForm::iso8601);
    object.insert(QStringLiteral("createdAt"), QStringLiteral("2025-01-31T10:15:00+02:00"));
    // 10:15 at two hours ahead of UTC is 08:15 UTC. QDateTime compares instants, so the result may
    // carry either zone and still match.
    EXPECT_EQ(StoredCredential::fromJson(object, DateForm::iso8601)->createdAt,
              QDateTime(QDate(2025, 1, 31), QTime(8, 15), Qt::UTC));
}

struct DisplayCase
{
    const char* name;
    // Called inside the test body, so the credential is built when its test runs and not while the
    // table is set up.
    std::function<StoredCredential()> make;
    const char* text;
};

class StoredCredentialDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(StoredCredentialDisplay, DescribesTheConnection)
{
    EXPECT_EQ(GetParam().make().displayString(), QString::fromUtf8(GetParam().text));
}

// Builds a credential from the parts that display texts depend on; extra can then set optional
// fields.
StoredCredential make(Type type, const char* host, qint64 port, const char* user,
                      std::function<void(StoredCredential&)> extra = {})
{
    StoredCredential c(type, QStringLiteral("n"), QString::fromUtf8(host), port, QString::fromUtf8(user));
    // Calling an empty std::function throws, so the default argument has to be tested for first.
    if (extra)
        extra(c);
    return c;
}

// The rows fix which parts each type shows. SFTP and FTP give the port, even a usual one such as
// 22, while WebDAV leaves out 8080. An empty jump host counts as none. The bucket field doubles as
// share, volume, export or container: S3 and Rackspace show it in place of the host or user when
// it is set, SMB keeps its slash without a share, and the NFS export "/x" gets no second slash.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StoredCredentialDisplay,
    ::testing::Values(
        DisplayCase{"sftp", [] { return make(Type::sftp, "h", 22, "u"); }, "u@h:22"},
        DisplayCase{"sftpEmptyJump",
                    [] { return make(Type::sftp, "h", 22, "u", [](auto& c) { c.jumpHost = QString(); }); },
                    "u@h:22"},
        DisplayCase{
            "sftpJump",
            [] { return make(Type::sftp, "h", 22, "u", [](auto& c) { c.jumpHost = QStringLiteral("j"); }); },
            "u@h:22 via j"},
        DisplayCase{"s3Host", [] { return make(Type::s3, "s3.amazonaws.com", 443, "AK"); },
                    "s3://s3.amazonaws.com"},
        DisplayCase{
            "s3Bucket",
            [] { return make(Type::s3, "h", 443, "AK", [](auto& c) { c.bucket = QStringLiteral("b"); }); },
            "s3://b"},
        DisplayCase{"ftp", [] { return make(Type::ftp, "h", 21, "u"); }, "ftp://u@h:21"},
        DisplayCase{"webdav", [] { return make(Type::webdav, "h", 8080, "u"); }, "webdav://u@h"},
        DisplayCase{"smbNoShare", [] { return make(Type::smb, "h", 445, "u"); }, "smb://u@h/"},
        DisplayCase{
            "afp",
            [] { return make(Type::afp, "h", 548, "u", [](auto& c) { c.bucket = QStringLiteral("v"); }); },
            "afp://u@h/v"},
        DisplayCase{
            "nfs",
            [] { return make(Type::nfs, "h", 2049, "", [](auto& c) { c.bucket = QStringLiteral("/x"); }); },
            "nfs://h/x"},
        DisplayCase{"googleDrive", [] { return make(Type::googleDrive, "", 0, "a@b.c"); },
                    "Google Drive: a@b.c"},
        DisplayCase{"oneDrive", [] { return make(Type::oneDrive, "", 0, "id"); }, "OneDrive: id"},
        DisplayCase{"dropbox", [] { return make(Type::dropbox, "", 0, "id"); }, "Dropbox: id"},
        DisplayCase{"rackspaceUser", [] { return make(Type::rackspace, "h", 443, "ru"); }, "Rackspace: ru"},
        DisplayCase{"rackspaceContainer",
                    [] {
                        return make(Type::rackspace, "h", 443, "ru",
                                    [](auto& c) { c.bucket = QStringLiteral("c"); });
                    },
                    "Rackspace: c"}),
    [](const auto& info) { return std::string(info.param.name); });

struct WebCase
{
    const char* name;
    const char* root;  // nullptr: absent
    const char* path;
    bool isDirectory;
    const char* url;  // nullptr: nothing
};

class StoredCredentialWebUrl : public ::testing::TestWithParam<WebCase>
{
};

TEST_P(StoredCredentialWebUrl, MapsThePathBelowTheRoot)
{
    const WebCase& c = GetParam();
    // A null pointer has to become nullopt here, because QString::fromUtf8 would turn it into a
    // present but null string, which is a different input from an absent root.
    const std::optional<QString> root
        = c.root ? std::optional<QString>(QString::fromUtf8(c.root)) : std::nullopt;
    const std::optional<QUrl> url = StoredCredential::webURL(QStringLiteral("https://ex.com/files"), root,
                                                             QString::fromUtf8(c.path), c.isDirectory);
    if (!c.url) {
        EXPECT_FALSE(url);
        return;
    }
    // Stops the test before the dereference below if no address came back.
    ASSERT_TRUE(url);
    // The default format of toString shows some escapes decoded, a space for %20 for instance, so
    // the fully encoded form is needed to see the escaping.
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
}

// In the first row, taking the root "/var/www/" off the path leaves "a b/c#1.txt", whose space and
// hash are escaped before it joins the base; a directory also gets a closing slash. The root must
// match whole path components, so "/var/wwwx/file" lies outside "/var/www". Without a root the
// whole path is used, with doubled slashes collapsed. Non-ASCII letters are escaped as UTF-8
// bytes: ü gives %C3%BC.
INSTANTIATE_TEST_SUITE_P(
    Paths, StoredCredentialWebUrl,
    ::testing::Values(WebCase{"escapes", "/var/www/", "/var/www/a b/c#1.txt", false,
                              "https://ex.com/files/a%20b/c%231.txt"},
                      WebCase{"folder", "/var/www/", "/var/www/a b/c#1.txt", true,
                              "https://ex.com/files/a%20b/c%231.txt/"},
                      WebCase{"outsideRoot", "/var/www", "/var/wwwx/file", false, nullptr},
                      WebCase{"theRootItself", "/var/www", "/var/www", true, "https://ex.com/files/"},
                      WebCase{"collapsedSlashes", nullptr, "docs//x", false, "https://ex.com/files/docs/x"},
                      WebCase{"escapesSeparatorsAndNonAscii", nullptr, "/a;b?c/ü", false,
                              "https://ex.com/files/a%3Bb%3Fc/%C3%BC"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table above registers as Paths/StoredCredentialWebUrl, so this plain test can share the
// suite name without a clash.
TEST(StoredCredentialWebUrl, NeedsANonBlankBase)
{
    StoredCredential credential = fullRecord();
    credential.baseURL = QStringLiteral(" \n");
    EXPECT_FALSE(credential.webURL(QStringLiteral("/var/www/a"), false));
    credential.baseURL = QStringLiteral(" https://ex.com \n");
    // A blank root acts like an absent one, so the whole path follows the trimmed base and
    // "/var/www" stays in the address.
    credential.baseURLRoot = QStringLiteral("  ");
    EXPECT_EQ(credential.webURL(QStringLiteral("/var/www/a"), false)->toString(),
              QStringLiteral("https://ex.com/var/www/a"));
}

TEST(ConnectionExtras, ApplyTrimsAndClearsBlankTexts)
{
    StoredCredential credential = fullRecord();
    ConnectionExtras extras;
    extras.group = QStringLiteral("   ");
    // The leading U+2028 line separator has to go along with the ordinary spaces and the tab.
    extras.note = QStringLiteral("\u2028 hi\t");
    extras.colorLabel = ConnectionColorLabel::green;
    extras.apply(credential);
    EXPECT_FALSE(credential.group);
    EXPECT_EQ(credential.note, QStringLiteral("hi"));
    EXPECT_EQ(credential.colorLabel, QStringLiteral("green"));
    // fullRecord() set a base address and extras has none, so apply must clear it: an unset extra
    // overwrites what the credential held.
    EXPECT_FALSE(credential.baseURL);
    ConnectionExtras expected = extras;
    // Reading the credential back gives the tidied values, so the expected copy has no group and
    // the trimmed note.
    expected.group.reset();
    expected.note = QStringLiteral("hi");
    EXPECT_EQ(ConnectionExtras(credential), expected);
}

TEST(ConnectionExtras, UnknownColourReadsAsNoLabel)
{
    StoredCredential credential = fullRecord();
    credential.colorLabel = QStringLiteral("mauve");
    // A label name outside the known set reads as no label and does not fail the whole conversion.
    EXPECT_FALSE(ConnectionExtras(credential).colorLabel);
}

TEST(ConnectionColorLabel, NamesEveryLabelInOrder)
{
    QStringList names;
    for (ConnectionColorLabel label : connection_color_label::allCases())
        names.append(connection_color_label::displayName(label));
    EXPECT_EQ(names, QStringList({"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
    EXPECT_EQ(connection_color_label::fromRaw(QStringLiteral("gray")), ConnectionColorLabel::gray);
    // Raw names are lower case and matched exactly; "Gray" is only the display name.
    EXPECT_FALSE(connection_color_label::fromRaw(QStringLiteral("Gray")));
}

TEST(StoredCredential, NfsMountOptionsInTheirOrder)
{
    // The custom text splits at its commas into " nolock", " ", "vers=4 " and an empty piece. Each
    // is trimmed and the blank ones are dropped, so only two options follow the built-in ones.
    EXPECT_EQ(StoredCredential::nfsMountOptions(true, true, true, QStringLiteral("tcp"), 30, 60,
                                                QStringLiteral(" nolock, ,vers=4 ,")),
              QStringLiteral("ro,soft,intr,proto=tcp,timeo=30,deadtimeout=60,nolock,vers=4"));
    // A false first flag gives an explicit rw, while the other two flags and the absent numbers
    // and text simply add nothing.
    EXPECT_EQ(StoredCredential::nfsMountOptions(false, false, false, QStringLiteral("udp"), std::nullopt,
                                                std::nullopt, std::nullopt),
              QStringLiteral("rw,proto=udp"));
}

}  // namespace
