/*
 * Runs MountManager against the fake gio and checks the results together with the commands that
 * were started. A mount first looks for a matching system mount to adopt, then runs gio mount and
 * asks gio info for the local folder. Its own mounts also go into a record file, which lets a
 * later manager unmount what a killed one left behind. services() gives each manager in a test the
 * same files, so creating a second manager plays a restart. The table suites vary the input, and
 * the plain tests cover sequences of calls.
 */
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/mounts/MountError.h"
#include "Quillmast/model/mounts/OwnMountRecord.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

// Runs the work and returns a copy of the MountError it throws, so that its message and details
// can both be checked. When nothing is thrown the test is marked as failed and there is no value.
// Exceptions of other types pass through.
template <typename Work> std::optional<MountError> errorOf(Work work)
{
    try {
        work();
    } catch (const MountError& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return std::nullopt;
}

// For tests that compare just the message. If nothing was thrown the result is empty and errorOf()
// has already recorded the failure.
template <typename Work> QString failureOf(Work work)
{
    const std::optional<MountError> error = errorOf(work);
    return error ? error->errorDescription() : QString();
}

class MountManagerTest : public ::testing::Test
{
protected:
    MountManagerTest()
    {
        // Besides an ordinary root file system, the table has one share to adopt, written in mixed
        // case, and three near misses: a longer host name, a longer share name and an NFS export.
        // The type and the source come after the lone dash on each line.
        m_mountInfo = m_files.file(QStringLiteral("mountinfo"),
                                   "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
                                   "36 22 0:50 / /mnt/share rw - cifs //FileServer/Data rw,vers=3.0\n"
                                   "37 22 0:51 / /mnt/other rw - cifs //fileserver.example/docs rw\n"
                                   "38 22 0:52 / /mnt/longer rw - smb3 //fileserver/docsarchive rw\n"
                                   "39 22 0:53 / /mnt/nfs rw - nfs4 fileserver:/docs rw\n");
    }

    // Everything points into this test's temporary folders. The time limits are not set here and
    // keep their defaults, which some tests then shorten.
    MountManager::Services services() const
    {
        MountManager::Services services;
        services.gio = m_gio.program();
        services.mountInfoPath = m_mountInfo;
        // Just a path: the file does not exist until a manager records a mount.
        services.recordPath = m_files(QStringLiteral("mounted-shares.json"));
        return services;
    }

    // One line for each gio run in the order they started, info runs included. Joining by spaces
    // stays readable because addresses have their own spaces percent-encoded.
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

// One mount call, the prompts gio shows for it and the traces it should leave.
struct RequestCase
{
    const char* name;
    char kind;  // 's' SMB, 'a' AFP, 'n' NFS
    const char* user;
    std::optional<QString> password;
    std::optional<QString> domain;
    // What gio asks.
    QStringList prompts;
    // The first run's arguments. The last one is the address, which the following info run must
    // use as well.
    QStringList arguments;
    // What is written to standard input, one entry for each prompt in the order they were asked.
    QStringList answers;
    // Meant for people, so it is not percent-encoded, and it leaves out the domain.
    const char* displayURL;
};

class MountRequestTest : public MountManagerTest, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(MountRequestTest, MountsThroughGioAnsweringOnlyWhatItAsks)
{
    const RequestCase& c = GetParam();
    // Some cases list prompts although none may be answered: with -a the script skips them.
    m_gio.setPrompts(c.prompts);
    MountManager manager(services());
    const QString user = QString::fromUtf8(c.user);
    QString mounted;
    // The NFS call passes a version, a transport, sizes and a typed option, none of which may show
    // up in the expected arguments. It does not use the case's user or password.
    if (c.kind == 's')
        mounted = manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), user, c.password, c.domain,
                                   false, false, std::nullopt, std::nullopt);
    else if (c.kind == 'a')
        mounted = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V 1"), user, c.password);
    else
        mounted = manager.mountNFS(QStringLiteral("h"), QStringLiteral("/exports/my data"), 4, false, true,
                                   true, QStringLiteral("tcp"), 600, 60, QStringLiteral("nolocks"));
    // The folder comes from the "local path" line of gio info, not from anything the manager puts
    // together itself.
    EXPECT_EQ(mounted, m_gio.mountFolder());

    const QList<test::GioRun> runs = m_gio.runs();
    // One mount and one info run. Checked with ASSERT because both are read by index below.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0).arguments, c.arguments);
    EXPECT_EQ(runs.at(0).answers, c.answers);
    EXPECT_EQ(runs.at(1).arguments, (QStringList{QStringLiteral("info"), c.arguments.last()}));
    for (const test::GioRun& run : runs) {
        // The NULs on both sides make this match a whole variable. This locale keeps gio's prompts
        // and errors untranslated, so they can be recognised by their English words.
        EXPECT_TRUE(run.environment.contains(QByteArrayLiteral("\0LC_ALL=C.UTF-8\0")));
        // An empty password is left out, as every byte array contains the empty one and the checks
        // would fail.
        if (c.password && !c.password->isEmpty()) {
            // Other processes may be able to read a command line, so the password must travel
            // through standard input. The environment is held to the same rule.
            EXPECT_FALSE(run.commandLine.contains(c.password->toUtf8()));
            EXPECT_FALSE(run.environment.contains(c.password->toUtf8()));
        }
    }
    const QList<MountInfo> mounts = manager.allMounts();
    ASSERT_EQ(mounts.size(), 1);
    EXPECT_EQ(mounts.first().displayURL, QString::fromUtf8(c.displayURL));
    EXPECT_EQ(mounts.first().mountPoint, m_gio.mountFolder());
    // The kind, a dash and a UUID in capital letters without braces.
    EXPECT_TRUE(mounts.first().id.contains(QRegularExpression(
        QStringLiteral("^(smb|afp|nfs)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))));
    EXPECT_TRUE(mounts.first().id.startsWith(toRaw(mounts.first().type)));
}

// The brackets hold the default gio offers, so a prompt has to be recognised by the word in front
// of them.
const QStringList kSmbPrompts{QStringLiteral("User [root]"), QStringLiteral("Domain [WORKGROUP]"),
                              QStringLiteral("Password")};

// A guest without a password, or with an empty one, mounts with -a, in lower case and without the
// domain; a guest with a password is treated like any named user. In addresses each special
// character is encoded, the percent sign too: "50%41" becomes "50%2541", which decodes back to
// what was typed, whereas sending it unchanged would decode to "50A". Answers on standard input
// stay unencoded. A missing domain is answered with an empty line, so the password still meets its
// own prompt.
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
    // Real gio asks again after a wrong password; two equal prompts play that.
    m_gio.setPrompts({QStringLiteral("Password"), QStringLiteral("Password")});
    MountManager manager(services());
    EXPECT_EQ(failureOf([&] {
                  manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"),
                                   QStringLiteral("wrong"), std::nullopt, false, false, std::nullopt,
                                   std::nullopt);
              }),
              QStringLiteral("Mount failed: Password dialog cancelled"));
    // The password was sent once, although it was asked for twice.
    EXPECT_EQ(m_gio.runs().first().answers, QStringList{QStringLiteral("wrong")});
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

// One combination of SMB options and either success or the message of the refusal.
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
    // Kept as a callable, so the same mount can be run directly or handed to failureOf().
    const auto mount = [&] {
        manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"),
                         QStringLiteral("pw-Zq9"), std::nullopt, GetParam().soft, GetParam().noCache,
                         GetParam().encryption, GetParam().additional);
    };
    if (!*GetParam().failure) {
        mount();
        // Options that are dropped leave no trace in the command.
        EXPECT_EQ(runArguments().first(), QStringLiteral("mount smb://u@h/s"));
    } else {
        EXPECT_EQ(failureOf(mount), QString::fromUtf8(GetParam().failure));
        // A refusal has to come before gio is started, or the share would be mounted without what
        // was asked for.
        EXPECT_TRUE(m_gio.runs().isEmpty());
    }
}

// Options that merely tune a mount are dropped silently. Read-only and encryption are refused,
// since a share mounted without them would be writable or unencrypted against the request. Typed
// options are split at commas with empty pieces skipped, so ",,ro,," holds the single word "ro".
// Blanks around a word do not count, and "shareencrypt" is found behind "x" as well.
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

TEST_F(MountManagerTest, ReadOnlyNFSMountsAsAnyOtherButATypedRoIsRefused)
{
    MountManager manager(services());
    // Asks for read-only through its own parameter, which is accepted for NFS.
    EXPECT_EQ(manager.mountNFS(QStringLiteral("h"), QStringLiteral("/e"), 4, true, true, true,
                               QStringLiteral("udp"), 600, 60, QStringLiteral("nolocks")),
              m_gio.mountFolder());
    // The address says nothing of read-only; the mount itself is an ordinary one.
    EXPECT_EQ(runArguments().first(), QStringLiteral("mount nfs://h/e"));
    // Typed among the options it would reach no provider that refuses changes.
    EXPECT_EQ(failureOf([&] {
                  manager.mountNFS(QStringLiteral("h"), QStringLiteral("/f"), std::nullopt, false, false,
                                   false, QStringLiteral("tcp"), std::nullopt, std::nullopt,
                                   QStringLiteral("x,ro"));
              }),
              QStringLiteral("Mount failed: a read-only mount cannot be requested through GVfs"));
    // Both runs belong to the first mount, its mount and its info. The refused call started none.
    EXPECT_EQ(runArguments().size(), 2);
}

// The host and share asked for, and the system's mount point that should be taken over.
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
    // The user and password play no part when a mount is adopted, as no gio run takes place.
    const QString path = manager.mountSMB(
        QString::fromUtf8(GetParam().host), QString::fromUtf8(GetParam().share), QStringLiteral("u"),
        QStringLiteral("pw-Zq9"), std::nullopt, false, false, std::nullopt, std::nullopt);
    if (GetParam().adopted) {
        EXPECT_EQ(path, QString::fromUtf8(GetParam().adopted));
        // The path came straight from the mount table, so not even an info run was needed.
        EXPECT_TRUE(m_gio.runs().isEmpty());
        // Someone else's mount is forgotten, never unmounted.
        manager.unmount(path);
        EXPECT_TRUE(m_gio.runs().isEmpty());
        EXPECT_FALSE(manager.isMounted(path));
    } else {
        // Without a match the share takes the ordinary way, with one mount and one info run.
        EXPECT_EQ(path, m_gio.mountFolder());
        EXPECT_EQ(m_gio.runs().size(), 2);
    }
}

// Host and share are compared whole and without regard to case, so "fileserver" and "data" match
// "//FileServer/Data". "docs" on "fileserver" stands in the table just under a longer host name
// and as an NFS export, and neither counts. "docsarch" is no more than the beginning of
// "docsarchive".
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
    // The exit status says failure, but this text means that the share is usable. The manager
    // takes it over and asks info for its folder.
    m_gio.setMountFailure(2, "gio: afp://u@h/V: Location is already mounted\n");
    MountManager manager(services());
    EXPECT_EQ(manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), std::nullopt),
              m_gio.mountFolder());
    EXPECT_EQ(manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"), std::nullopt,
                               std::nullopt, false, false, std::nullopt, std::nullopt),
              m_gio.mountFolder());
    // Both shares report the same folder here, as the fake knows one local path, yet they are kept
    // as two entries.
    EXPECT_EQ(manager.allMounts().size(), 2);
    // Remembered so that any further run of gio, such as an unmount, would be noticed.
    const int runs = m_gio.runs().size();
    // Each call drops one of the two entries with this path. If the first call dropped both, the
    // second would throw as not mounted.
    manager.unmount(m_gio.mountFolder());
    manager.unmount(m_gio.mountFolder());
    EXPECT_EQ(m_gio.runs().size(), runs);
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

// What gio writes to standard error and the single line the user should see.
struct FailureCase
{
    const char* name;
    QByteArray errorText;
    const char* message;
};

class MountFailureTest : public MountManagerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(MountFailureTest, FailsWithGiosOwnLineAndKeepsAllItSaidAsDetails)
{
    m_gio.setMountFailure(2, GetParam().errorText);
    MountManager manager(services());
    const std::optional<MountError> error = errorOf([&] {
        // "h" and "s" are not in the mount table, so this reaches gio and fails there.
        manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"),
                         QStringLiteral("pw-Zq9"), std::nullopt, false, false, std::nullopt, std::nullopt);
    });
    // The checks below read through the optional, so the test must stop here if nothing was
    // thrown.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), QString::fromUtf8(GetParam().message));
    // The message has to fit on one line, however much gio wrote.
    EXPECT_FALSE(error->errorDescription().contains(QLatin1Char('\n')));
    // The details keep the whole text, warnings and further lines included, trimmed just at its
    // ends.
    EXPECT_EQ(error->details(), QString::fromUtf8(GetParam().errorText).trimmed());
    EXPECT_TRUE(manager.allMounts().isEmpty());
    // A failed mount is followed neither by an info run nor by an unmount.
    EXPECT_EQ(m_gio.runs().size(), 1);
}

// GLib warnings and blank lines are skipped, and the first line that is left becomes the message,
// without "gio: " and the address, also when gio ends the address in a slash. In AfterGLibWarnings
// two warnings and a blank line are passed over, "Permission denied" is taken and "second line" is
// seen in the details alone. A line without that beginning is used as it stands. If nothing is
// left, or the text is not valid UTF-8, the message is "Unknown error".
INSTANTIATE_TEST_SUITE_P(
    Cases, MountFailureTest,
    ::testing::Values(
        FailureCase{"ToolText", "gio: smb://u@h/s: Permission denied\n", "Mount failed: Permission denied"},
        FailureCase{"LocationAsGioWritesIt",
                    "gio: smb://u@h/s/: Failed to mount Windows share: Connection refused\n",
                    "Mount failed: Failed to mount Windows share: Connection refused"},
        FailureCase{"AfterGLibWarnings",
                    "(gio:4242): GLib-GIO-WARNING **: 12:00:00.123: Error creating IO channel\n"
                    "** (gio:4242): CRITICAL **: 12:00:00.124: g_dbus_proxy_new: assertion failed\n"
                    "\n"
                    "gio: smb://u@h/s: Permission denied\n"
                    "gio: smb://u@h/s: second line\n",
                    "Mount failed: Permission denied"},
        FailureCase{"WithoutPrefix", "Error mounting location: Volume is busy\n",
                    "Mount failed: Error mounting location: Volume is busy"},
        FailureCase{"OnlyARemoteVolumeMonitorsWarning",
                    "\n(gio mount:26158): GVFS-RemoteVolumeMonitor-WARNING **: 19:04:50.913: remote volume "
                    "monitor with dbus name org.gtk.vfs.UDisks2VolumeMonitor is not supported\n",
                    "Mount failed: Unknown error"},
        FailureCase{"OnlyWarnings", "(gio:7): GLib-WARNING **: 10:00:00.000: x\n",
                    "Mount failed: Unknown error"},
        FailureCase{"Empty", "", "Mount failed: Unknown error"},
        FailureCase{"NotUtf8", "\xff\xfe broken\n", "Mount failed: Unknown error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, AMountWithoutALocalFolderFailsAndIsUnmounted)
{
    // An empty file makes the script leave out the "local path" line, as gio does when no local
    // folder shows the share.
    m_gio.setLocalPath({});
    MountManager manager(services());
    const QString message = failureOf([&] {
        manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"),
                         QStringLiteral("pw-Zq9"));
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Mount failed: "))) << message.toStdString();
    // Names the part that is needed, so the user can tell this apart from a server's refusal.
    EXPECT_TRUE(message.contains(QStringLiteral("gvfs-fuse")));
    // The mount itself had worked, so it is undone. Otherwise the share would stay mounted with no
    // entry to unmount it by.
    EXPECT_EQ(runArguments(),
              (QStringList{QStringLiteral("mount afp://u@h/V"), QStringLiteral("info afp://u@h/V"),
                           QStringLiteral("mount -u afp://u@h/V")}));
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

TEST_F(MountManagerTest, UnmountsOnlyWhatItKnowsAndKeepsTheRecordOfAFailure)
{
    MountManager manager(services());
    // An unknown path is an error, and no gio run is started for it.
    EXPECT_EQ(failureOf([&] { manager.unmount(QStringLiteral("/nowhere")); }),
              QStringLiteral("Not mounted: /nowhere"));
    EXPECT_TRUE(m_gio.runs().isEmpty());
    const QString path = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    // The script prints no text for a failed unmount, hence the "Unknown error" below.
    m_gio.setUnmountStatus(1);
    EXPECT_EQ(failureOf([&] { manager.unmount(path); }), QStringLiteral("Unmount failed: Unknown error"));
    // The entry has to outlive the failure, or the second try below would throw as not mounted.
    EXPECT_TRUE(manager.isMounted(path));
    m_gio.setUnmountStatus(0);
    // The record is found by the resolved form of its path too.
    manager.unmount(path + QStringLiteral("/."));
    EXPECT_FALSE(manager.isMounted(path));
    // Skips the mount and info runs at the start; what remains is the failed unmount and the one
    // that worked.
    EXPECT_EQ(runArguments().mid(2),
              (QStringList{QStringLiteral("mount -u afp://u@h/V"), QStringLiteral("mount -u afp://u@h/V")}));
}

TEST_F(MountManagerTest, ARunThatNeverEndsFailsAfterItsLimit)
{
    // Long enough for the fake's own runs, short for a test.
    MountManager::Services limited = services();
    // This limit has to cover the first mount as well, which must succeed.
    limited.mountLimit = 3s;
    limited.unmountLimit = 3s;
    MountManager manager(limited);
    // Mounted before any hang is set, so that there is something to unmount.
    const QString path = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    // From here on the script replaces itself with a very long sleep when it is asked to unmount.
    m_gio.hangOnUnmount();
    EXPECT_EQ(failureOf([&] { manager.unmount(path); }), QStringLiteral("Unmount failed: timed out"));
    // After a timeout nobody knows whether the share is gone, so it stays listed and can be tried
    // again.
    EXPECT_TRUE(manager.isMounted(path));
    m_gio.hangOnMount();
    EXPECT_EQ(failureOf([&] {
                  // A new address, so that gio is really started and reaches the hang.
                  manager.mountNFS(QStringLiteral("h"), QStringLiteral("/e"), {}, false, false, false,
                                   QStringLiteral("tcp"), {}, {}, {});
              }),
              QStringLiteral("Mount failed: timed out"));
}

TEST_F(MountManagerTest, QuittingUnmountsOnlyItsOwnMounts)
{
    MountManager manager(services());
    manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    // Matches "//FileServer/Data" in the mount table and is adopted, so quitting has to leave it
    // alone.
    manager.mountSMB(QStringLiteral("fileserver"), QStringLiteral("data"), QStringLiteral("u"), {}, {}, false,
                     false, {}, {});
    manager.applicationWillQuit();
    // If the adopted share were unmounted too, its command could stand here instead.
    EXPECT_EQ(runArguments().last(), QStringLiteral("mount -u afp://u@h/V"));
    // Both the entry and the record name this mount, yet it is unmounted a single time.
    EXPECT_EQ(runArguments().count(QStringLiteral("mount -u afp://u@h/V")), 1);
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

TEST_F(MountManagerTest, QuittingWaitsForAHangingUnmountOnlyWithinItsBound)
{
    MountManager::Services limited = services();
    // Far shorter than the fake's sleep, so the call returns because of this limit and not because
    // the unmount ended.
    limited.quitLimit = 50ms;
    MountManager manager(limited);
    manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    m_gio.hangOnUnmount();
    manager.applicationWillQuit();
    // The entries are cleared at quit even though the unmount did not finish.
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

// --- the record of own mounts ---

// A run that mounted and then ended without quitting, as a killed one does.
void mountAndDie(const MountManager::Services& services)
{
    // Goes out of scope without applicationWillQuit(). The address therefore stays in the record
    // file, where the next manager built from the same services finds it.
    MountManager killed(services);
    killed.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"), {}, {}, false, false, {},
                    {});
}

TEST_F(MountManagerTest, AnOwnMountStaysRecordedUntilItIsUnmounted)
{
    const QString recordPath = services().recordPath;
    MountManager manager(services());
    const QString path = manager.mountAFP(QStringLiteral("h"), QStringLiteral("V"), QStringLiteral("u"), {});
    // Read through a separate object, which shows that the address is already on disk while the
    // mount is in use.
    EXPECT_EQ(OwnMountRecord(recordPath).addresses(), QStringList{QStringLiteral("afp://u@h/V")});
    m_gio.setUnmountStatus(1);
    EXPECT_THROW(manager.unmount(path), MountError);
    // Had the failed unmount dropped the address, a later run could not know that this share is
    // its own.
    EXPECT_EQ(OwnMountRecord(recordPath).addresses(), QStringList{QStringLiteral("afp://u@h/V")});
    m_gio.setUnmountStatus(0);
    manager.unmount(path);
    EXPECT_TRUE(OwnMountRecord(recordPath).addresses().isEmpty());
    // The addresses contain user names, so neither the group nor others may read the file.
    EXPECT_FALSE(QFileInfo(recordPath).permissions().testAnyFlags(QFile::ReadOther | QFile::ReadGroup));
}

// How a share came to be mounted, and whether quitting should unmount it.
struct QuitCase
{
    const char* name;
    // An earlier run mounted the share and was killed.
    bool killedRunMountedIt;
    // gio answers "already mounted" to this run's mount.
    bool alreadyMounted;
    // This run mounts (or adopts) it at all.
    bool usedThisRun;
    // Also tells whose mount it is: one that is unmounted must not have been marked as adopted.
    bool unmountedAtQuit;
};

class MountQuitTest : public MountManagerTest, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(MountQuitTest, QuittingUnmountsWhatTheManagerMountedInThisRunOrAKilledOne)
{
    const QuitCase& c = GetParam();
    // Comes before the failure is set, because the earlier run's mount has to succeed to be
    // recorded.
    if (c.killedRunMountedIt)
        mountAndDie(services());
    if (c.alreadyMounted)
        m_gio.setMountFailure(2, "gio: smb://u@h/s: Location is already mounted\n");
    // Created after the earlier run has ended, so it meets the record that run left.
    MountManager manager(services());
    if (c.usedThisRun) {
        EXPECT_EQ(manager.mountSMB(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("u"), {}, {},
                                   false, false, {}, {}),
                  m_gio.mountFolder());
        ASSERT_EQ(manager.allMounts().size(), 1);
        // An "already mounted" answer alone does not make a share adopted; an address found in the
        // record is still the manager's own.
        EXPECT_EQ(manager.allMounts().first().adopted, !c.unmountedAtQuit);
    }
    // The killed run and this one may have started gio already. Counting them here leaves just the
    // runs that quitting adds.
    const int before = m_gio.runs().size();

    manager.applicationWillQuit();

    const QStringList quitRuns = runArguments().mid(before);
    EXPECT_EQ(quitRuns,
              c.unmountedAtQuit ? QStringList{QStringLiteral("mount -u smb://u@h/s")} : QStringList{});
    // Empty in all four cases: either the address was unmounted and removed, or it was not
    // recorded at all.
    EXPECT_TRUE(OwnMountRecord(services().recordPath).addresses().isEmpty());
    EXPECT_TRUE(manager.allMounts().isEmpty());
}

// The second and fourth cases get the same answer from gio and differ just in the record. With the
// address recorded the share is taken back and unmounted at quit; without it the share belongs to
// someone else and stays. In the third case this run does not mount the share at all, and the
// record alone leads to its unmount.
INSTANTIATE_TEST_SUITE_P(Cases, MountQuitTest,
                         ::testing::Values(QuitCase{"OwnMount", false, false, true, true},
                                           QuitCase{"KilledRunsShareTakenBack", true, true, true, true},
                                           QuitCase{"KilledRunsShareUntouched", true, false, false, true},
                                           QuitCase{"MountedOutside", false, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, AShareThatFailsToUnmountAtQuitIsTriedAgainAtTheNextQuit)
{
    mountAndDie(services());
    m_gio.setUnmountStatus(1);
    // This manager has mounted nothing itself and knows the share from the record. As the unmount
    // fails, the address must stay there.
    MountManager(services()).applicationWillQuit();
    EXPECT_EQ(OwnMountRecord(services().recordPath).addresses(), QStringList{QStringLiteral("smb://u@h/s")});

    m_gio.setUnmountStatus(0);
    // Cleaning up follows the record in the same way as quitting does.
    MountManager(services()).cleanupAllMounts();
    // One failed try by the first manager and one by the second that worked.
    EXPECT_EQ(runArguments().count(QStringLiteral("mount -u smb://u@h/s")), 2);
    EXPECT_TRUE(OwnMountRecord(services().recordPath).addresses().isEmpty());
}

// The contents of a record file and the addresses that should be read from it.
struct RecordFileCase
{
    const char* name;
    QByteArray content;
    QStringList addresses;
};

class OwnMountRecordFileTest : public MountManagerTest, public ::testing::WithParamInterface<RecordFileCase>
{
};

TEST_P(OwnMountRecordFileTest, ReadsOnlyItsOwnFormOfShareAddresses)
{
    const QString path = m_files.file(QStringLiteral("record.json"), GetParam().content);
    EXPECT_EQ(OwnMountRecord(path).addresses(), GetParam().addresses);
}

// The addresses are later handed to gio mount -u, where a word such as "--force" would be taken as
// an option. One bad entry therefore discards the whole list, good entries included. A repeated
// address is read once, so the four entries of Shares give three. A line break inside an entry, a
// string in place of the list, text that is not JSON and a file above 300 KiB each give no
// addresses.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnMountRecordFileTest,
    ::testing::Values(
        RecordFileCase{"Shares",
                       R"({"addresses":["smb://u@h/s","nfs://h/e","afp://u@h/V","smb://u@h/s"]})",
                       {"smb://u@h/s", "nfs://h/e", "afp://u@h/V"}},
        RecordFileCase{"AnOptionOrLocalPathSpoilsIt", R"({"addresses":["smb://u@h/s","--force"]})", {}},
        RecordFileCase{"ControlCharacter",
                       R"({"addresses":["smb://u@h/s
file:///"]})",
                       {}},
        RecordFileCase{"NotAList", R"({"addresses":"smb://u@h/s"})", {}},
        RecordFileCase{"NotJson", "smb://u@h/s\n", {}},
        RecordFileCase{
            "Oversized", QByteArray(R"({"addresses":[")") + QByteArray(300 * 1024, 'x') + "\"]}", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountManagerTest, ARecordThatIsNoRegularFileReadsAsEmpty)
{
    const QString fifo = m_files(QStringLiteral("fifo.json"));
    // Opening a FIFO for reading normally blocks until a writer comes. Nobody writes to this one,
    // so reading it like a plain file could hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(OwnMountRecord(fifo).addresses().isEmpty());
    // A missing file is the ordinary state before the first mount and reads as empty, not as an
    // error.
    EXPECT_TRUE(OwnMountRecord(m_files(QStringLiteral("missing.json"))).addresses().isEmpty());
}

}  // namespace
