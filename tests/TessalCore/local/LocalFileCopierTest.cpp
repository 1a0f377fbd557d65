/*
 * Checks how single files come into being during a copy: under a hidden sibling name first, then
 * under their own name once complete. The first two tests copy a tree with LocalCopier and use the
 * progress callback to look at, or interfere with, the copy while it runs. The parameterised test
 * calls LocalFileCopier directly and makes the destination impossible to create in several ways,
 * comparing the error and the folder's names with those from before.
 */
#include "TessalCore/local/LocalFileCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/LocalCopier.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"
#include "tests/support/TmpfsVolume.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QDirIterator>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace localFileCopierTest {

namespace {

// 2.5 MiB takes three chunks of 1 MiB at most, so a callback gets to run while a file is still
// incomplete.
constexpr qint64 kChunked = 2 * 1024 * 1024 + 512 * 1024;

struct stat statusOf(const QString& path)
{
    struct stat status = {};
    ::lstat(PathCodec::encode(path).constData(), &status);
    return status;
}

// Every name below folder, hidden ones included, relative to it.
QStringList namesBelow(const QString& folder)
{
    // The names come in no fixed order, which is enough for counting them and for comparing a
    // folder that has not changed.
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    return names;
}

bool isSibling(const QString& relativePath)
{
    // Looks at the last part of the path alone, so a sibling is recognised at any depth of the
    // tree.
    return QFileInfo(relativePath).fileName().startsWith(QStringLiteral(".qm-replace-"));
}

class LocalFileCopierTest : public test::LocalCopyFixture
{
protected:
    // The regular files below the copy that stand under their own names,
    // each compared with its source: content, mode and modification time.
    void expectNamedFilesWhole(const QString& source, const QString& copy, int* named = nullptr)
    {
        // Can be called in the middle of a copy: files not yet there are passed over, and those
        // there have to be whole. The optional count lets the caller make sure that something was
        // compared at all.
        int count = 0;
        for (const QString& name : namesBelow(copy)) {
            const QString path = copy + QLatin1Char('/') + name;
            // Siblings are still being built and may be incomplete, so they are left out here;
            // folders have no content to compare.
            if (isSibling(name) || !S_ISREG(statusOf(path).st_mode))
                continue;
            ++count;
            const QString original = source + QLatin1Char('/') + name;
            EXPECT_EQ(contents(path), contents(original)) << name.toStdString();
            EXPECT_EQ(statusOf(path).st_mode, statusOf(original).st_mode) << name.toStdString();
            EXPECT_EQ(statusOf(path).st_mtim.tv_sec, statusOf(original).st_mtim.tv_sec) << name.toStdString();
        }
        if (named)
            *named = count;
    }
};

}  // namespace

TEST_F(LocalFileCopierTest, EachFileOfATreeCopyTakesItsNameOnlyOnceWholeWithItsMetadata)
{
    // Files 0, 2 and 4 go to folder "0", the others to folder "1". Each is one byte longer than
    // the one before, so content that ended up under the wrong name is noticed.
    for (int i = 0; i < 6; ++i)
        m_dir.file(QStringLiteral("tree/%1/f%2.bin").arg(i % 2).arg(i), pattern(kChunked + i));
    ::chmod(PathCodec::encode(m_dir(QStringLiteral("tree/0/f0.bin"))).constData(), 0640);
    const QString source = m_dir(QStringLiteral("tree"));
    const QString copy = m_dir(QStringLiteral("copy"));
    int reports = 0;
    int siblingsSeen = 0;

    LocalCopier(environment()).cp(source, copy, false, [&](const OperationProgress&) {
        ++reports;
        // Runs at every report, so a file that took its name before its content, mode or time was
        // complete is caught at that moment and not hidden by a correct end result.
        expectNamedFilesWhole(source, copy);
        for (const QString& name : namesBelow(copy))
            siblingsSeen += isSibling(name) ? 1 : 0;
    });

    int named = 0;
    expectNamedFilesWhole(source, copy, &named);
    EXPECT_EQ(named, 6);
    // Three chunks for each of six files make 18 chunk reports; the final report of each file
    // takes the count above that.
    EXPECT_GT(reports, 6 * 3);
    // Makes sure the checks in the callback really ran while a file was being built; otherwise the
    // test would pass without having seen a sibling.
    EXPECT_GT(siblingsSeen, 0) << "no file was seen being built";
    for (const QString& name : namesBelow(copy))
        EXPECT_FALSE(name.contains(QStringLiteral(".qm-"))) << name.toStdString();
}

TEST_F(LocalFileCopierTest, AnItemThatAppearsAtAFilesNameWhileItIsCopiedIsKept)
{
    m_dir.file(QStringLiteral("tree/late.bin"), pattern(kChunked));
    m_dir.file(QStringLiteral("tree/other.bin"), pattern(100));
    const QString copy = m_dir(QStringLiteral("copy"));
    bool planted = false;

    try {
        LocalCopier(environment())
            .cp(m_dir(QStringLiteral("tree")), copy, false, [&](const OperationProgress& progress) {
                // The report for "late.bin" arrives while its own name is still free, as the data
                // is in a sibling. A file planted there appears after any earlier check of the
                // name, so it is the final step of taking the name that must not replace it.
                if (progress.currentFile == QStringLiteral("late.bin") && !planted)
                    planted = m_dir.file(QStringLiteral("copy/late.bin"), "someone else's").size() > 0;
            });
        FAIL() << "the copy replaced the item that appeared";
    } catch (const TessalError& error) {
        // The planted item costs one file, not the whole copy. The skipped path names the source
        // file, so the caller knows what was not copied.
        ASSERT_EQ(error.kind(), TessalError::Kind::partiallyCompleted) << error.what();
        EXPECT_EQ(error.skippedPaths(), QStringList{m_dir(QStringLiteral("tree/late.bin"))});
    }

    ASSERT_TRUE(planted);
    EXPECT_EQ(contents(copy + QStringLiteral("/late.bin")), "someone else's");
    EXPECT_EQ(contents(copy + QStringLiteral("/other.bin")), pattern(100));
    // Two names, the planted file and "other.bin", also mean that the sibling built for "late.bin"
    // has been removed.
    EXPECT_EQ(namesBelow(copy).size(), 2) << namesBelow(copy).join(QLatin1Char(' ')).toStdString();
}

// A folder seen read-only through a bind mount, where mounting is allowed
// (root); unmounted when it goes.
class ReadOnlyBind
{
public:
    ReadOnlyBind(const QString& folder, const QString& mountPoint)
        : m_mountPoint(PathCodec::encode(mountPoint))
    {
        // Two calls are needed because Linux ignores the read-only flag when a bind mount is first
        // made; the remount then sets it. If the second fails, m_mounted stays true so that the
        // mount is still undone, while m_failure marks it as not usable.
        const QByteArray from = PathCodec::encode(folder);
        m_mounted = ::mount(from.constData(), m_mountPoint.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_mounted
            && ::mount(nullptr, m_mountPoint.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                != 0)
            m_failure = std::strerror(errno);
        else if (!m_mounted)
            m_failure = std::strerror(errno);
    }
    ~ReadOnlyBind()
    {
        // MNT_DETACH takes the mount away even if something still has it open. The object is a
        // local of the test, so this happens before the fixture's temp folder is removed.
        if (m_mounted)
            ::umount2(m_mountPoint.constData(), MNT_DETACH);
    }
    // Answers whether the mount is in place, and if not, also marks the running test as skipped or
    // failed; the caller then has to return.
    bool isUsable() const
    {
        if (m_failure.isEmpty())
            return true;
        const std::string why
            = "cannot bind-mount a folder read-only (it needs root): " + m_failure.toStdString();
        // On a CI machine a missing mount counts as a failure, so the case cannot drop out
        // unnoticed. GTEST_SKIP returns without a value, which a function returning bool does not
        // allow, hence the small lambda around it.
        if (qEnvironmentVariableIsSet("CI"))
            ADD_FAILURE() << why;
        else
            [&] { GTEST_SKIP() << why; }();
        return false;
    }

private:
    QByteArray m_mountPoint;
    QString m_failure;
    bool m_mounted = false;
};

// One reason why the destination file cannot be created, with the error kind it has to lead to.
struct OpenFailureCase
{
    const char* name;
    // Readies the folder the copy goes into below the test's folder and
    // returns the destination; an empty answer ends the test (skipped).
    std::function<QString(test::TempDir&, std::unique_ptr<test::TmpfsVolume>&,
                          std::unique_ptr<ReadOnlyBind>&)>
        prepare;
    TessalError::Kind expected;
};

// Found by GoogleTest by its name; it prints the case's name in messages instead of the raw bytes
// of the struct.
void PrintTo(const OpenFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class LocalFileCopierOpenFailureTest : public LocalFileCopierTest,
                                       public ::testing::WithParamInterface<OpenFailureCase>
{
};

// Only what rights or an administrator can settle offers the retry with
// more rights (permissionDenied); a full disk or a link in the way does not.
TEST_P(LocalFileCopierOpenFailureTest, SaysWhatKeptTheFileFromBeingMadeAndLeavesNothing)
{
    const OpenFailureCase& c = GetParam();
    // Applies to this one case, since the bind mount needs root rights and dropping them for all
    // cases would keep it from running.
    if (qstrcmp(c.name, "UnprivilegedUser") == 0 && !test::continueUnprivileged())
        return;
    const QString source = m_dir.file(QStringLiteral("source.bin"), pattern(kChunked));
    // Both are owned here and not by the setup, so the volume or mount stays in place during the
    // copy and the checks after it.
    std::unique_ptr<test::TmpfsVolume> volume;
    std::unique_ptr<ReadOnlyBind> bind;
    const QString destination = c.prepare(m_dir, volume, bind);
    if (destination.isEmpty())
        return;
    const QString folder = QFileInfo(destination).path();
    // In the case of the missing parent there is no folder to list, before or after.
    const QStringList before = QDir(folder).exists() ? namesBelow(folder) : QStringList();
    CopySession session = CopySession::plain();

    try {
        LocalFileCopier(session).copyFile(source, destination);
        FAIL() << "the copy was made";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), c.expected) << error.what();
        // A full volume is reported without a check of its path; the other kinds have to name the
        // destination.
        if (error.kind() != TessalError::Kind::quotaExceeded)
            EXPECT_EQ(error.path(), destination);
    }

    EXPECT_EQ(contents(source), pattern(kChunked));
    // The names have to match exactly, so a leftover sibling fails the test, and so does a missing
    // link in the case that had one.
    if (QDir(folder).exists())
        EXPECT_EQ(namesBelow(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, LocalFileCopierOpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"FullVolume",
                        [](test::TempDir& dir, auto& volume, auto&) {
                            // 64 KiB of room against a source of 2.5 MiB: the space runs out
                            // within the first chunk.
                            volume = std::make_unique<test::TmpfsVolume>(dir.path(), 64 * 1024);
                            return volume->isUsable() ? volume->path() + QStringLiteral("/copy.bin")
                                                      : QString();
                        },
                        TessalError::Kind::quotaExceeded},
        OpenFailureCase{"LinkAtTheName",
                        [](test::TempDir& dir, auto&, auto&) {
                            // The link leads to an existing file, so following it would write into
                            // "target.txt". The answer is alreadyExists, as the name is taken,
                            // whatever it leads to.
                            dir.file(QStringLiteral("out/target.txt"), "the link's target");
                            const QString link = dir(QStringLiteral("out/copy.bin"));
                            ::symlink("target.txt", PathCodec::encode(link).constData());
                            return link;
                        },
                        TessalError::Kind::alreadyExists},
        OpenFailureCase{"ReadOnlyBindMount",
                        [](test::TempDir& dir, auto&, auto& bind) {
                            // The folder below stays writable and its mode bits forbid nothing;
                            // the refusal comes from the mount alone.
                            bind = std::make_unique<ReadOnlyBind>(dir.mkdir(QStringLiteral("writable")),
                                                                  dir.mkdir(QStringLiteral("readonly")));
                            return bind->isUsable() ? dir(QStringLiteral("readonly/copy.bin")) : QString();
                        },
                        TessalError::Kind::permissionDenied},
        OpenFailureCase{"UnprivilegedUser",
                        [](test::TempDir& dir, auto&, auto&) {
                            // 0555 allows listing and entering the folder but no new names in it,
                            // so even the hidden sibling cannot be made.
                            const QString folder = dir.mkdir(QStringLiteral("closed"));
                            ::chmod(PathCodec::encode(folder).constData(), 0555);
                            return folder + QStringLiteral("/copy.bin");
                        },
                        TessalError::Kind::permissionDenied},
        OpenFailureCase{"MissingParent",
                        [](test::TempDir& dir, auto&, auto&) { return dir(QStringLiteral("gone/copy.bin")); },
                        TessalError::Kind::permissionDenied}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace localFileCopierTest
