/*
 * Tests the connection records for SMB, AFP and NFS as plain values, without any mounting. A
 * record is turned into mount words, into an address for display and into JSON, and is read back
 * from JSON or, for NFS, from a saved option string. The two ways of reading differ in strictness:
 * JSON with a missing required field or an unknown word gives no record at all, while a saved
 * option string always gives one and drops or defaults what it cannot read. Small helpers supply a
 * bare record, and each test changes only the fields it is about.
 */
#include "TessalCore/mount/AFPConnectionConfig.h"
#include "TessalCore/mount/NFSConnectionConfig.h"
#include "TessalCore/mount/SMBConnectionConfig.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using Encryption = SMBConnectionConfig::SMBEncryption;
using Transport = NFSConnectionConfig::NFSTransport;

// The bare record: no password, both flags off, no encryption. A domain can be given because the
// address tests need one with text and one that is empty.
SMBConnectionConfig smb(std::optional<QString> domain = std::nullopt)
{
    return SMBConnectionConfig{QStringLiteral("H"),
                               QStringLiteral("S"),
                               QStringLiteral("U"),
                               std::nullopt,
                               std::move(domain),
                               false,
                               false,
                               Encryption::none,
                               std::nullopt};
}

// The inputs come first and the expected words last. An additional value may be absent or empty,
// and both must add no words.
struct SMBWordsCase
{
    const char* name;
    bool soft;
    bool noCache;
    Encryption encryption;
    std::optional<QString> additional;
    QStringList words;
};

class SMBMountOptionsTest : public ::testing::TestWithParam<SMBWordsCase>
{
};

TEST_P(SMBMountOptionsTest, BuildsTheWordsInOrder)
{
    SMBConnectionConfig config = smb();
    config.softMount = GetParam().soft;
    config.disableCache = GetParam().noCache;
    config.encryption = GetParam().encryption;
    config.additionalOptions = GetParam().additional;
    EXPECT_EQ(config.mountOptions(), GetParam().words);
}

// Flags come first, then encryption, then the extra words. disableCache alone yields two words.
// The extra text is split at commas, empty pieces are dropped, and only then is each piece
// trimmed: " nobrowse,,nostreams " gives two words, but the blank in "a, ,b" is not empty when
// tested and ends up as an empty word. Trimming takes blanks and tabs only, so "b\n" keeps its
// line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, SMBMountOptionsTest,
    ::testing::Values(SMBWordsCase{"Everything",
                                   true,
                                   true,
                                   Encryption::session,
                                   QStringLiteral(" nobrowse,,nostreams "),
                                   {"soft", "nodatacache", "nomdatacache", "sessionencrypt", "nobrowse",
                                    "nostreams"}},
                      SMBWordsCase{"BlankPieceGivesEmptyWord",
                                   false,
                                   false,
                                   Encryption::share,
                                   QStringLiteral("a, ,b"),
                                   {"shareencrypt", "a", "", "b"}},
                      SMBWordsCase{"TabsTrimmedLineBreaksKept",
                                   false,
                                   false,
                                   Encryption::none,
                                   QStringLiteral("\ta\t,b\n"),
                                   {"a", "b\n"}},
                      SMBWordsCase{"EmptyAdditional", false, false, Encryption::none, QString(), {}},
                      SMBWordsCase{"Nothing", false, false, Encryption::none, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SMBConnectionConfigTest, DisplayAddressCarriesTheDomainOnlyWhenGiven)
{
    EXPECT_EQ(smb(QStringLiteral("D")).displayURL(), QStringLiteral("smb://D;U@H/S"));
    // A domain that is present but empty counts as none, so no stray semicolon appears before the
    // user.
    EXPECT_EQ(smb(QString()).displayURL(), QStringLiteral("smb://U@H/S"));
    SMBConnectionConfig withPassword = smb();
    withPassword.password = QStringLiteral("secret");
    // The address is meant for display, so the password must not appear in it.
    EXPECT_EQ(withPassword.displayURL(), QStringLiteral("smb://U@H/S"));
}

TEST(SMBConnectionConfigTest, CodesItsFieldsAndRefusesBrokenRecords)
{
    SMBConnectionConfig full = smb(QStringLiteral("D"));
    full.password = QStringLiteral("p");
    full.softMount = true;
    full.encryption = Encryption::share;
    full.additionalOptions = QStringLiteral("x");
    // fromJson returns an optional, and this comparison holds only if it is filled and its record
    // is equal.
    EXPECT_EQ(SMBConnectionConfig::fromJson(full.toJson()), full);
    // Absent optional fields leave their key out, while the encryption is written even when it is
    // none.
    const QJsonObject bare = smb().toJson();
    EXPECT_FALSE(bare.contains(QStringLiteral("password")));
    EXPECT_FALSE(bare.contains(QStringLiteral("domain")));
    EXPECT_FALSE(bare.contains(QStringLiteral("additionalOptions")));
    EXPECT_EQ(bare.value(QStringLiteral("encryption")).toString(), QStringLiteral("none"));
    EXPECT_EQ(SMBConnectionConfig::fromJson(bare), smb());

    // A required flag that is missing refuses the whole record instead of counting as false.
    QJsonObject noSoft = bare;
    noSoft.remove(QStringLiteral("softMount"));
    EXPECT_FALSE(SMBConnectionConfig::fromJson(noSoft));
    QJsonObject badEncryption = bare;
    badEncryption.insert(QStringLiteral("encryption"), QStringLiteral("always"));
    EXPECT_FALSE(SMBConnectionConfig::fromJson(badEncryption));
    // The stored word is "session", not the mount word "sessionencrypt", and its case matters.
    EXPECT_EQ(SMBConnectionConfig::fromRaw(QStringLiteral("session")), Encryption::session);
    EXPECT_FALSE(SMBConnectionConfig::fromRaw(QStringLiteral("Session")));
}

TEST(SMBConnectionConfigTest, RecordsAreEqualWhenEveryFieldIs)
{
    EXPECT_EQ(smb(), smb());
    SMBConnectionConfig other = smb();
    // A password that is present but empty is not the same as no password, so the records differ.
    other.password = QString();
    EXPECT_NE(smb(), other);
    // Starts again from the bare record, so that disableCache is the only difference.
    other = smb();
    other.disableCache = true;
    EXPECT_NE(smb(), other);
}

TEST(AFPConnectionConfigTest, DisplaysWithoutPasswordAndCodesItsFields)
{
    const AFPConnectionConfig config{QStringLiteral("H"), QStringLiteral("V"), QStringLiteral("U"),
                                     QStringLiteral("pw")};
    EXPECT_EQ(config.displayURL(), QStringLiteral("afp://U@H/V"));
    // Unlike the address, the JSON does carry the password, or the records would not be equal.
    EXPECT_EQ(AFPConnectionConfig::fromJson(config.toJson()), config);
    // The password may be missing and reads as absent. The volume may not: taking it out as well
    // refuses the record.
    QJsonObject noPassword = config.toJson();
    noPassword.remove(QStringLiteral("password"));
    EXPECT_EQ(AFPConnectionConfig::fromJson(noPassword)->password, std::nullopt);
    noPassword.remove(QStringLiteral("volume"));
    EXPECT_FALSE(AFPConnectionConfig::fromJson(noPassword));
}

NFSConnectionConfig nfs()
{
    return NFSConnectionConfig{QStringLiteral("H"),
                               QStringLiteral("/exports/data"),
                               std::nullopt,
                               false,
                               false,
                               false,
                               Transport::tcp,
                               std::nullopt,
                               std::nullopt,
                               std::nullopt};
}

TEST(NFSConnectionConfigTest, BuildsItsWordsInOrder)
{
    NFSConnectionConfig config = nfs();
    // The transport is written even when nothing else is set, so the list is never empty.
    EXPECT_EQ(config.mountOptions(), QStringList{QStringLiteral("proto=tcp")});
    config.nfsVersion = 3;
    config.readOnly = true;
    config.timeout = 600;
    EXPECT_EQ(config.mountOptions(), (QStringList{"vers=3", "ro", "proto=tcp", "timeo=600"}));
    // Reset to the bare record, so the full list below does not depend on the values set above.
    config = nfs();
    config.nfsVersion = 4;
    config.readOnly = config.softMount = config.interruptible = true;
    config.transportProtocol = Transport::udp;
    config.timeout = 600;
    config.deadTimeout = 60;
    // The empty pieces around the commas vanish and "ro" is appended at the end. It then stands in
    // the list twice, as words are not compared with those from the flags.
    config.additionalOptions = QStringLiteral(",,ro,,");
    EXPECT_EQ(
        config.mountOptions(),
        (QStringList{"vers=4", "ro", "soft", "intr", "proto=udp", "timeo=600", "deadtimeout=60", "ro"}));
    EXPECT_EQ(nfs().displayURL(), QStringLiteral("nfs://H/exports/data"));
}

// The text as saved, followed by the fields expected from it. Empty braces mean an absent value.
// The last field collects the words that no other field took, joined by commas, and is absent when
// none are left.
struct SavedOptionsCase
{
    const char* name;
    std::optional<QString> saved;
    bool readOnly;
    bool soft;
    bool intr;
    Transport transport;
    std::optional<int> timeout;
    std::optional<int> deadTimeout;
    std::optional<QString> additional;
};

class NFSSavedOptionsTest : public ::testing::TestWithParam<SavedOptionsCase>
{
};

TEST_P(NFSSavedOptionsTest, RebuildsTheRecord)
{
    const SavedOptionsCase& c = GetParam();
    // Host, export path and version come as arguments, not from the saved text, so they stay the
    // same in every case.
    const NFSConnectionConfig config
        = NFSConnectionConfig::fromSavedOptions(QStringLiteral("H"), QStringLiteral("/e"), 3, c.saved);
    EXPECT_EQ(config.host, QStringLiteral("H"));
    EXPECT_EQ(config.exportPath, QStringLiteral("/e"));
    EXPECT_EQ(config.nfsVersion, 3);
    EXPECT_EQ(config.readOnly, c.readOnly);
    EXPECT_EQ(config.softMount, c.soft);
    EXPECT_EQ(config.interruptible, c.intr);
    EXPECT_EQ(config.transportProtocol, c.transport);
    EXPECT_EQ(config.timeout, c.timeout);
    EXPECT_EQ(config.deadTimeout, c.deadTimeout);
    EXPECT_EQ(config.additionalOptions, c.additional);
}

// Pieces are trimmed before they are compared, so " soft " counts. "rw" is dropped as the opposite
// of the default. "proto=UDP" does not match the lower-case word and falls back to tcp. An
// unreadable timeout is dropped and not kept among the additional words, while "vers=3" is kept
// there although the version is an argument. Of "timeo=10,timeo=20" the first wins and the second
// is discarded, and a negative dead timeout such as -5 is taken as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, NFSSavedOptionsTest,
    ::testing::Values(
        SavedOptionsCase{"Absent", std::nullopt, false, false, false, Transport::tcp, {}, {}, {}},
        SavedOptionsCase{"Full",
                         QStringLiteral("ro, soft ,intr,proto=udp,timeo=600,deadtimeout=60,resvport,nolocks"),
                         true, true, true, Transport::udp, 600, 60, QStringLiteral("resvport,nolocks")},
        SavedOptionsCase{"RwDroppedUpperUdpIsTcp",
                         QStringLiteral("rw,proto=UDP"),
                         false,
                         false,
                         false,
                         Transport::tcp,
                         {},
                         {},
                         {}},
        SavedOptionsCase{"UnreadableTimeoutDropped",
                         QStringLiteral("timeo=abc,vers=3"),
                         false,
                         false,
                         false,
                         Transport::tcp,
                         {},
                         {},
                         QStringLiteral("vers=3")},
        SavedOptionsCase{"FirstTimeoutCounts",
                         QStringLiteral("timeo=10,timeo=20,deadtimeout=-5"),
                         false,
                         false,
                         false,
                         Transport::tcp,
                         10,
                         -5,
                         {}},
        SavedOptionsCase{"OnlyCommasAndBlanks",
                         QStringLiteral(" , ,\t,"),
                         false,
                         false,
                         false,
                         Transport::tcp,
                         {},
                         {},
                         {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NFSConnectionConfigTest, CodesItsFieldsAndRefusesBrokenRecords)
{
    // Fills the optional fields and picks udp, because a field lost on the way would otherwise
    // come back as its bare value and go unnoticed.
    NFSConnectionConfig full = nfs();
    full.nfsVersion = 4;
    full.timeout = 600;
    full.deadTimeout = 60;
    full.additionalOptions = QStringLiteral("nolocks");
    full.transportProtocol = Transport::udp;
    EXPECT_EQ(NFSConnectionConfig::fromJson(full.toJson()), full);
    const QJsonObject bare = nfs().toJson();
    // An absent version leaves its key out, and reading the record without that key must give the
    // absent value again.
    EXPECT_FALSE(bare.contains(QStringLiteral("nfsVersion")));
    EXPECT_EQ(NFSConnectionConfig::fromJson(bare), nfs());
    // An unknown transport refuses the record here, where the saved option string would fall back
    // to tcp.
    QJsonObject badTransport = bare;
    badTransport.insert(QStringLiteral("transportProtocol"), QStringLiteral("sctp"));
    EXPECT_FALSE(NFSConnectionConfig::fromJson(badTransport));
    QJsonObject noReadOnly = bare;
    noReadOnly.remove(QStringLiteral("readOnly"));
    EXPECT_FALSE(NFSConnectionConfig::fromJson(noReadOnly));
    // 1.5 is a number but not a whole one. The record is refused instead of rounding the value or
    // treating the timeout as absent.
    QJsonObject fractionalTimeout = bare;
    fractionalTimeout.insert(QStringLiteral("timeout"), 1.5);
    EXPECT_FALSE(NFSConnectionConfig::fromJson(fractionalTimeout));
}

}  // namespace
