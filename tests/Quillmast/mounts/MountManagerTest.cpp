#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/mounts/MountError.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

template <typename Work> QString failureOf(Work work)
{
    try {
        work();
    } catch (const MountError& error) {
        return error.errorDescription();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

class MountManagerTest : public ::testing::Test
{
protected:
    MountManagerTest()
    {
        m_mountInfo = m_files.file(QStringLiteral("mountinfo"),
                                   "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
                                   "36 22 0:50 / /mnt/share rw - cifs //FileServer/Data rw,vers=3.0\n"
                                   "37 22 0:51 / /mnt/other rw - cifs //fileserver.example/docs rw\n"
                                   "38 22 0:52 / /mnt/longer rw - smb3 //fileserver/docsarchive rw\n"
                                   "39 22 0:53 / /mnt/nfs rw - nfs4 fileserver:/docs rw\n");
    }

    MountManager::Services services() const
    {
        MountManager::Services services;
        services.gio = m_gio.program();
        services.mountInfoPath = m_mountInfo;
        return services;
    }

    QStringList runArguments() const
    {
        QStringList lines;
        for (const test::GioRun& run : m_gio.runs())
            lines << run.arguments.join(QLatin1Char(' '));
        return lines;
    }

    test::ScopedHome m_home;
    test::TempDir m_files;
    test::FakeGio m_gio;
    QString m_mountInfo;
};

struct RequestCase
{
    const char* name;
    char kind;  // 's' SMB, 'a' AFP, 'n' NFS
    const char* user;
    std::optional<QString> password;
    std::optional<QString> domain;
    // What gio asks.
    QStringList prompts;
    QStringList arguments;
    QStringList answers;
    const char* displayURL;
};

class MountRequestTest : public MountManagerTest, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(MountRequestTest, MountsThroughGioAnsweringOnlyWhatItAsks)
{
    const RequestCase& c = GetParam();
    m_gio.setPrompts(c.prompts);
    MountManager manager(services());
    const QString user = QString::fromUtf8(c.user);
    QString mounted;
    if (c.kind == 's')
        mounted = manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), user, c.password, c.domain,
                                   false, false, std::nullopt, std::nullopt);
    else if (c.kind == 'a')
        mounted = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V 1"), user, c.password);
    else
        mounted = manager.mountNFS(QStringLiteral("h"), QStringLiteral("/exports/my data"), 4, false, true,
                                   true, QStringLiteral("tcp"), 600, 60, QStringLiteral("nolocks"));
    EXPECT_EQ(mounted, m_gio.mountFolder());

    const QList<test::GioRun> runs = m_gio.runs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0).arguments, c.arguments);
    EXPECT_EQ(runs.at(0).answers, c.answers);
    EXPECT_EQ(runs.at(1).arguments, (QStringList{QStringLiteral("info"), c.arguments.last()}));
    for (const test::GioRun& run : runs) {
        EXPECT_TRUE(run.environment.contains(QByteArrayLiteral("\0LC_ALL=C.UTF-8\0")));
        if (c.password && !c.password->isEmpty()) {
            EXPECT_FALSE(run.commandLine.contains(c.password->toUtf8()));
            EXPECT_FALSE(run.environment.contains(c.password->toUtf8()));
        }
    }
    const QList<MountInfo> mounts = manager.allMounts();
    ASSERT_EQ(mounts.size(), 1);
    EXPECT_EQ(mounts.first().displayURL, QString::fromUtf8(c.displayURL));
    EXPECT_EQ(mounts.first().mountPoint, m_gio.mountFolder());
    EXPECT_TRUE(mounts.first().id.contains(QRegularExpression(
        QStringLiteral("^(smb|afp|nfs)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))));
    EXPECT_TRUE(mounts.first().id.startsWith(toRaw(mounts.first().type)));
}

const QStringList kSmbPrompts{QStringLiteral("User [root]"), QStringLiteral("Domain [WORKGROUP]"),
                              QStringLiteral("Password")};

INSTANTIATE_TEST_SUITE_P(Cases, MountRequestTest,
                         ::testing::Values(RequestCase{"NamedWithDomain",
                                                       's',
                                                       "u",
                                                       QStringLiteral("p w-Zq9"),
                                                       QStringLiteral("D"),
                                                       kSmbPrompts,
                                                       {"mount", "smb://D;u@h/s"},
                                                       {"u", "D", "p w-Zq9"},
                                                       "smb://u@h/s"},
                                           RequestCase{"NamedWithoutDomain",
                                                       's',
                                                       "u",
                                                       QStringLiteral("pw-Zq9"),
                                                       std::nullopt,
                                                       kSmbPrompts,
                                                       {"mount", "smb://u@h/s"},
                                                       {"u", "", "pw-Zq9"},
                                                       "smb://u@h/s"},
                                           RequestCase{"GuestWithoutPassword",
                                                       's',
                                                       "guest",
                                                       std::nullopt,
                                                       QStringLiteral("D"),
                                                       kSmbPrompts,
                                                       {"mount", "-a", "smb://guest@h/s"},
                                                       {},
                                                       "smb://guest@h/s"},
                                           RequestCase{"GuestInCapitalsEmptyPassword",
                                                       's',
                                                       "Guest",
                                                       QString(),
                                                       std::nullopt,
                                                       kSmbPrompts,
                                                       {"mount", "-a", "smb://guest@h/s"},
                                                       {},
                                                       "smb://guest@h/s"},
                                           RequestCase{"GuestWithPasswordIsNamed",
                                                       's',
                                                       "guest",
                                                       QStringLiteral("x-Zq9"),
                                                       QStringLiteral("D"),
                                                       {QStringLiteral("Password")},
                                                       {"mount", "smb://D;guest@h/s"},
                                                       {"x-Zq9"},
                                                       "smb://guest@h/s"},
                                           RequestCase{"SpecialCharacters",
                                                       's',
                                                       "a@b:c/d;e%f g",
                                                       QStringLiteral("p@:/;% x"),
                                                       QStringLiteral("W;D"),
                                                       kSmbPrompts,
                                                       {"mount", "smb://W%3BD;a%40b%3Ac%2Fd%3Be%25f%20g@h/s"},
                                                       {"a@b:c/d;e%f g", "W;D", "p@:/;% x"},
                                                       "smb://a@b:c/d;e%f g@h/s"},
                                           RequestCase{"PercentUserReachesTheServerAsTyped",
                                                       's',
                                                       "50%41",
                                                       QStringLiteral("pw-Zq9"),
                                                       std::nullopt,
                                                       {QStringLiteral("User")},
                                                       {"mount", "smb://50%2541@h/s"},
                                                       {"50%41"},
                                                       "smb://50%41@h/s"},
                                           RequestCase{"EmptyPassword",
                                                       's',
                                                       "u",
                                                       QString(),
                                                       std::nullopt,
                                                       kSmbPrompts,
                                                       {"mount", "smb://u@h/s"},
                                                       {"u", "", ""},
                                                       "smb://u@h/s"},
                                           RequestCase{"Afp",
                                                       'a',
                                                       "u@x",
                                                       QStringLiteral("p:w-Zq9"),
                                                       std::nullopt,
                                                       {QStringLiteral("User"), QStringLiteral("Password")},
                                                       {"mount", "afp://u%40x@h/V%201"},
                                                       {"u@x", "p:w-Zq9"},
                                                       "afp://u@x@h/V 1"},
                                           RequestCase{"Nfs",
                                                       'n',
                                                       "",
                                                       std::nullopt,
                                                       std::nullopt,
                                                       {},
                                                       {"mount", "nfs://h/exports/my%20data"},
                                                       {},
                                                       "nfs://h/exports/my data"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, APromptAskedAgainClosesTheInputInsteadOfAnsweringForever)
{
    m_gio.setPrompts({QStringLiteral("Password"), QStringLiteral("Password")});
    MountManager manager(services());
    EXPECT_EQ(failureOf([&] {
                  manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"),
                                   QStringLiteral("wrong"), std::nullopt, false, false, std::nullopt,
                                   std::nullopt);
              }),
              QStringLiteral("Mount failed: gio: smb://u@h/s: Password dialog cancelled"));
    EXPECT_EQ(m_gio.runs().first().answers, QStringList{QStringLiteral("wrong")});
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

struct WordsCase
{
    const char* name;
    bool soft;
    bool noCache;
    std::optional<QString> encryption;
    std::optional<QString> additional;
    // Empty: mounts.
    const char* failure;
};

class SMBOptionWordsTest : public MountManagerTest, public ::testing::WithParamInterface<WordsCase>
{
};

TEST_P(SMBOptionWordsTest, MountsWithoutOptionsOrRefusesWhatGvfsCannotHonour)
{
    MountManager manager(services());
    const auto mount = [&] {
        manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"),
                         QStringLiteral("pw-Zq9"), std::nullopt, GetParam().soft, GetParam().noCache,
                         GetParam().encryption, GetParam().additional);
    };
    if (!*GetParam().failure) {
        mount();
        EXPECT_EQ(runArguments().first(), QStringLiteral("mount smb://u@h/s"));
    } else {
        EXPECT_EQ(failureOf(mount), QString::fromUtf8(GetParam().failure));
        EXPECT_TRUE(m_gio.runs().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SMBOptionWordsTest,
    ::testing::Values(WordsCase{"SoftAndNoCacheLeftOut", true, true, std::nullopt,
                                QStringLiteral("nobrowse, nostreams"), ""},
                      WordsCase{"OnlyCommas", false, false, std::nullopt, QStringLiteral(",,ro,,"),
                                "Mount failed: a read-only mount cannot be requested through GVfs"},
                      WordsCase{"SessionEncryption", true, false, QStringLiteral("sessionencrypt"),
                                std::nullopt,
                                "Mount failed: SMB encryption cannot be requested through GVfs"},
                      WordsCase{"ShareEncryptionTyped", false, false, std::nullopt,
                                QStringLiteral("x, shareencrypt"),
                                "Mount failed: SMB encryption cannot be requested through GVfs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, ReadOnlyNFSIsRefusedOtherWordsAreLeftOut)
{
    MountManager manager(services());
    EXPECT_EQ(failureOf([&] {
                  manager.mountNFS(QStringLiteral("h"), QStringLiteral("/e"), 4, true, true, true,
                                   QStringLiteral("udp"), 600, 60, std::nullopt);
              }),
              QStringLiteral("Mount failed: a read-only mount cannot be requested through GVfs"));
    EXPECT_TRUE(m_gio.runs().isEmpty());
    manager.mountNFS(QStringLiteral("h"), QStringLiteral("/e"), std::nullopt, false, false, false,
                     QStringLiteral("tcp"), std::nullopt, std::nullopt, QStringLiteral("nolocks"));
    EXPECT_EQ(runArguments().first(), QStringLiteral("mount nfs://h/e"));
}

struct AdoptionCase
{
    const char* name;
    const char* host;
    const char* share;
    // Nothing: not adopted, gio mounts it.
    const char* adopted;
};

class SystemMountAdoptionTest : public MountManagerTest, public ::testing::WithParamInterface<AdoptionCase>
{
};

TEST_P(SystemMountAdoptionTest, AdoptsOnlyTheSameHostAndShare)
{
    MountManager manager(services());
    const QString path = manager.mountSMB(
        QString::fromUtf8(GetParam().host), QString::fromUtf8(GetParam().share), QStringLiteral("u"),
        QStringLiteral("pw-Zq9"), std::nullopt, false, false, std::nullopt, std::nullopt);
    if (GetParam().adopted) {
        EXPECT_EQ(path, QString::fromUtf8(GetParam().adopted));
        EXPECT_TRUE(m_gio.runs().isEmpty());
        // Someone else's mount is forgotten, never unmounted.
        manager.unmount(path);
        EXPECT_TRUE(m_gio.runs().isEmpty());
        EXPECT_FALSE(manager.isMounted(path));
    } else {
        EXPECT_EQ(path, m_gio.mountFolder());
        EXPECT_EQ(m_gio.runs().size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemMountAdoptionTest,
                         ::testing::Values(AdoptionCase{"CaseDiffers", "fileserver", "data", "/mnt/share"},
                                           AdoptionCase{"Exact", "FileServer", "Data", "/mnt/share"},
                                           AdoptionCase{"LongerHostName", "fileserver", "docs", nullptr},
                                           AdoptionCase{"ShareOnlyBeginsWithName", "fileserver", "docsarch",
                                                        nullptr},
                                           AdoptionCase{"NfsIsNoShare", "fileserver", "other", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, GiosAlreadyMountedAnswerIsAdoptedForEveryKind)
{
    m_gio.setMountFailure(2, "gio: afp://u@h/V: Location is already mounted\n");
    MountManager manager(services());
    EXPECT_EQ(manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), std::nullopt),
              m_gio.mountFolder());
    EXPECT_EQ(manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"), std::nullopt,
                               std::nullopt, false, false, std::nullopt, std::nullopt),
              m_gio.mountFolder());
    EXPECT_EQ(manager.allMounts().size(), 2);
    const int runs = m_gio.runs().size();
    manager.unmount(m_gio.mountFolder());
    manager.unmount(m_gio.mountFolder());
    EXPECT_EQ(m_gio.runs().size(), runs);
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

struct FailureCase
{
    const char* name;
    QByteArray errorText;
    const char* message;
};

class MountFailureTest : public MountManagerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(MountFailureTest, FailsWithTheToolsText)
{
    m_gio.setMountFailure(2, GetParam().errorText);
    MountManager manager(services());
    EXPECT_EQ(failureOf([&] {
                  manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"),
                                   QStringLiteral("pw-Zq9"), std::nullopt, false, false, std::nullopt,
                                   std::nullopt);
              }),
              QString::fromUtf8(GetParam().message));
    EXPECT_TRUE(manager.allMounts().isEmpty());
    EXPECT_EQ(m_gio.runs().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MountFailureTest,
                         ::testing::Values(FailureCase{"ToolText", "gio: smb://u@h/s: Permission denied\n",
                                                       "Mount failed: gio: smb://u@h/s: Permission denied"},
                                           FailureCase{"Empty", "", "Mount failed: "},
                                           FailureCase{"NotUtf8", "\xff\xfe broken\n",
                                                       "Mount failed: Unknown error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, AMountWithoutALocalFolderFailsAndIsUnmounted)
{
    m_gio.setLocalPath({});
    MountManager manager(services());
    const QString message = failureOf([&] {
        manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"),
                         QStringLiteral("pw-Zq9"));
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Mount failed: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("gvfs-fuse")));
    EXPECT_EQ(runArguments(),
              (QStringList{QStringLiteral("mount afp://u@h/V"), QStringLiteral("info afp://u@h/V"),
                           QStringLiteral("mount -u afp://u@h/V")}));
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

TEST_F(MountManagerTest, UnmountsOnlyWhatItKnowsAndKeepsTheRecordOfAFailure)
{
    MountManager manager(services());
    EXPECT_EQ(failureOf([&] { manager.unmount(QStringLiteral("/nowhere")); }),
              QStringLiteral("Not mounted: /nowhere"));
    EXPECT_TRUE(m_gio.runs().isEmpty());
    const QString path = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    m_gio.setUnmountStatus(1);
    EXPECT_EQ(failureOf([&] { manager.unmount(path); }), QStringLiteral("Unmount failed: "));
    EXPECT_TRUE(manager.isMounted(path));
    m_gio.setUnmountStatus(0);
    // The record is found by the resolved form of its path too.
    manager.unmount(path + QStringLiteral("/."));
    EXPECT_FALSE(manager.isMounted(path));
    EXPECT_EQ(runArguments().mid(2),
              (QStringList{QStringLiteral("mount -u afp://u@h/V"), QStringLiteral("mount -u afp://u@h/V")}));
}

TEST_F(MountManagerTest, ARunThatNeverEndsFailsAfterItsLimit)
{
    // Long enough for the fake's own runs, short for a test.
    MountManager::Services limited = services();
    limited.mountLimit = 3s;
    limited.unmountLimit = 3s;
    MountManager manager(limited);
    const QString path = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    m_gio.hangOnUnmount();
    EXPECT_EQ(failureOf([&] { manager.unmount(path); }), QStringLiteral("Unmount failed: timed out"));
    EXPECT_TRUE(manager.isMounted(path));
    m_gio.hangOnMount();
    EXPECT_EQ(failureOf([&] {
                  manager.mountNFS(QStringLiteral("h"), QStringLiteral("/e"), {}, false, false, false,
                                   QStringLiteral("tcp"), {}, {}, {});
              }),
              QStringLiteral("Mount failed: timed out"));
}

TEST_F(MountManagerTest, QuittingUnmountsOnlyItsOwnMounts)
{
    MountManager manager(services());
    manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    manager.mountSMB(QStringLiteral("fileserver"), QStringLiteral("data"), QStringLiteral("u"), {}, {}, false,
                     false, {}, {});
    manager.applicationWillQuit();
    EXPECT_EQ(runArguments().last(), QStringLiteral("mount -u afp://u@h/V"));
    EXPECT_EQ(runArguments().count(QStringLiteral("mount -u afp://u@h/V")), 1);
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

TEST_F(MountManagerTest, QuittingWaitsForAHangingUnmountOnlyWithinItsBound)
{
    MountManager::Services limited = services();
    limited.quitLimit = 50ms;
    MountManager manager(limited);
    manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    m_gio.hangOnUnmount();
    manager.applicationWillQuit();
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

}  // namespace
