/*
 * Takes a pane into archives, into archives nested within them, back up again and out to other
 * file systems. Along the way it checks what has to change together with the provider: the stack
 * of archive frames and their temporary folders, the credential, the history, the filter and the
 * disconnection of a provider that is no longer held. Pane operations are coroutines, so each is
 * waited for before the next begins, and the I/O pool is drained before disconnections are
 * counted.
 */
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/ArchiveFrame.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

namespace {

class ProviderSwitchTest : public test::PaneFixture
{
protected:
    // Opening the copy for writing creates it, so the folder is not empty and its removal has to
    // be recursive. A frame that is given the folder takes over its removal.
    static QString tempDirWithCopy()
    {
        const QString dir = ArchiveFrame::makeTempDir();
        QFile copy(dir + QStringLiteral("/copy.zip"));
        copy.open(QIODevice::WriteOnly);
        return dir;
    }

    static const std::type_info& typeOf(const ProviderRef& provider)
    {
        // Applied to a reference, typeid yields the class of the object itself; applied to the
        // pointer it would yield only the pointer's type. The provider must not be null.
        const TessalProvider& shown = *provider;
        return typeid(shown);
    }

    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
};

TEST_F(ProviderSwitchTest, NestedArchivesStackAndUnwindFrameByFrame)
{
    auto pane = makePane(m_provider, QStringLiteral("/data"));
    auto outer = std::make_shared<ZIPProvider>(QStringLiteral("/data/outer.zip"));
    auto inner = std::make_shared<ZIPProvider>(QStringLiteral("/tmp/inner.zip"));
    auto deepest = std::make_shared<TarArchiveProvider>(QStringLiteral("/tmp/deep.tar"));
    // Entering the first archive is a plain switch that adds no frame, so the pane is in an
    // archive but not in a nested one.
    QCoro::waitFor(pane->switchProvider(outer, QStringLiteral("/"), std::nullopt, true));
    EXPECT_TRUE(pane->isInArchive());
    EXPECT_FALSE(pane->isInNestedArchive());

    // Moves off the root first, so that the frame has a return path that differs from "/".
    QCoro::waitFor(pane->navigate(QStringLiteral("/sub")));
    const QString firstTemp = tempDirWithCopy();
    QCoro::waitFor(pane->enterNestedArchive(inner, QStringLiteral("inner.zip"), firstTemp));
    const QString secondTemp = tempDirWithCopy();
    QCoro::waitFor(pane->enterNestedArchive(deepest, QStringLiteral("deep.tar"), secondTemp));
    // Three archives are open but there are only two frames, because a frame holds the provider
    // being left. The first one therefore keeps outer and /sub.
    ASSERT_EQ(pane->archiveStack().size(), 2);
    EXPECT_EQ(pane->archiveStack().first().provider, outer);
    EXPECT_EQ(pane->archiveStack().first().returnPath, QStringLiteral("/sub"));

    // At the root of the deepest archive, going up takes off one frame. Its folder goes, while
    // firstTemp has to stay as long as inner is shown.
    QCoro::waitFor(pane->goUp());
    EXPECT_EQ(pane->provider(), inner);
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/"));
    EXPECT_FALSE(QFileInfo::exists(secondTemp));
    EXPECT_TRUE(QFileInfo::exists(firstTemp));
    EXPECT_EQ(pane->archiveStack().size(), 1);

    // Lands in /sub, where inner was entered, and not at the root of outer.
    QCoro::waitFor(pane->goUp());
    EXPECT_EQ(pane->provider(), outer);
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/sub"));
    EXPECT_FALSE(QFileInfo::exists(firstTemp));
    EXPECT_TRUE(pane->archiveStack().isEmpty());
}

TEST_F(ProviderSwitchTest, LeavingForAnotherFileSystemDropsEveryFrame)
{
    auto pane = makePane(m_provider, QStringLiteral("/data"));
    QCoro::waitFor(pane->switchProvider(std::make_shared<ZIPProvider>(QStringLiteral("/data/a.zip")),
                                        QStringLiteral("/"), std::nullopt, true));
    const QString firstTemp = tempDirWithCopy();
    const QString secondTemp = tempDirWithCopy();
    QCoro::waitFor(pane->enterNestedArchive(std::make_shared<ZIPProvider>(QStringLiteral("b.zip")),
                                            QStringLiteral("b.zip"), firstTemp));
    // A switch to another archive keeps the frames.
    QCoro::waitFor(pane->switchProvider(std::make_shared<ZIPProvider>(QStringLiteral("c.zip")),
                                        QStringLiteral("/"), std::nullopt, false));
    QCoro::waitFor(pane->enterNestedArchive(std::make_shared<ZIPProvider>(QStringLiteral("d.zip")),
                                            QStringLiteral("d.zip"), secondTemp));
    // One frame dates from before the switch to c.zip and one from after it, so both kinds are
    // there to be dropped.
    ASSERT_EQ(pane->archiveStack().size(), 2);

    // The target is no archive, so a single switch empties the stack and removes both folders
    // without unwinding frame by frame.
    QCoro::waitFor(pane->switchProvider(m_provider, QStringLiteral("/data"), std::nullopt, true));
    EXPECT_TRUE(pane->archiveStack().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(firstTemp));
    EXPECT_FALSE(QFileInfo::exists(secondTemp));
}

TEST_F(ProviderSwitchTest, UpFromAnArchiveRootReturnsToItsLocalFolder)
{
    m_dir.file("x.zip", "PK");
    // A second file, so that ending up on x.zip shows it was picked out and is not just the only
    // item there.
    m_dir.file("other.txt", "text");
    auto pane = makePane(m_provider, QStringLiteral("/data"));
    QCoro::waitFor(pane->switchProvider(std::make_shared<ZIPProvider>(m_dir(QStringLiteral("x.zip"))),
                                        QStringLiteral("/"), std::nullopt, true));
    QCoro::waitFor(pane->goUp());
    EXPECT_EQ(typeOf(pane->provider()), typeid(LocalProvider));
    EXPECT_EQ(pane->currentPath(), m_dir.path());
    ASSERT_TRUE(pane->currentItem());
    EXPECT_EQ(pane->currentItem()->name(), QStringLiteral("x.zip"));
}

TEST_F(ProviderSwitchTest, TypedLocalFolderLeavesAnArchiveButRootStaysInside)
{
    auto pane = makePane(m_provider, QStringLiteral("/data"));
    auto archive = std::make_shared<ZIPProvider>(QStringLiteral("/data/a.zip"));
    QCoro::waitFor(pane->switchProvider(archive, QStringLiteral("/"), std::nullopt, true));
    // The path "/" exists in the archive and on the local disk alike; inside an archive it has to
    // mean the archive's own root.
    QCoro::waitFor(pane->goTo(QStringLiteral("/")));
    EXPECT_EQ(pane->provider(), archive);
    QCoro::waitFor(pane->goTo(m_dir.path()));
    EXPECT_EQ(typeOf(pane->provider()), typeid(LocalProvider));
    EXPECT_EQ(pane->currentPath(), m_dir.path());
}

// Only folders the frames made may go: a frame naming anything else
// leaves it alone.
TEST_F(ProviderSwitchTest, RemovesOnlyItsOwnTemporaryFolders)
{
    const QString root = AppPaths::tempRoot();
    // This folder lies in the temporary root but lacks the name prefix, the next has the prefix
    // but lies elsewhere, and the third in the list is the root itself. Meeting one condition
    // alone must not be enough for removal.
    QDir(root).mkdir(QStringLiteral("unprefixed"));
    m_dir.mkdir("qm-archive-outside");
    const QStringList kept{root + QStringLiteral("/unprefixed"), m_dir(QStringLiteral("qm-archive-outside")),
                           root};
    for (const QString& folder : kept) {
        ArchiveFrame::removeTempDir(folder);
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    const QString own = tempDirWithCopy();
    // Goes out of the folder and back in by name, which is the same place. The path has to be
    // resolved before it is judged, or this spelling would be refused.
    ArchiveFrame::removeTempDir(own + QStringLiteral("/../") + QFileInfo(own).fileName());
    EXPECT_FALSE(QFileInfo::exists(own));
    // Taken away by hand, since removeTempDir() has just been shown to leave it alone.
    QDir(root + QStringLiteral("/unprefixed")).removeRecursively();
}

TEST_F(ProviderSwitchTest, ReplacedProviderStaysWhileAnotherTabOrPaneHoldsIt)
{
    auto shared = std::make_shared<test::FakeListingProvider>();
    auto left = makePane(shared, QStringLiteral("/data"));
    auto right = makePane(shared, QStringLiteral("/data"), PaneSide::right);
    // The right pane still holds the shared provider, so the left one must not disconnect it.
    QCoro::waitFor(left->switchProvider(m_provider, QStringLiteral("/"), std::nullopt, true));
    // Lets work queued on the pool finish, so that a wrong disconnection would already be counted.
    ioPool()->waitForDone();
    EXPECT_EQ(shared->disconnectCount(), 0);

    // The switch now happens in the new tab, while the first tab of the same pane goes on holding
    // the shared provider.
    right->addTab();
    QCoro::waitFor(right->switchProvider(m_provider, QStringLiteral("/"), std::nullopt, true));
    ioPool()->waitForDone();
    EXPECT_EQ(shared->disconnectCount(), 0);

    right->switchTab(0);
    // Returning to the first tab sets off a refresh, which has to end before the provider is
    // switched beneath it.
    QCoro::waitFor(right->refreshTask()->waitUntilFinished());
    // Gives up the last hold, so the disconnection comes now, and exactly once.
    QCoro::waitFor(right->switchProvider(m_provider, QStringLiteral("/"), std::nullopt, true));
    ioPool()->waitForDone();
    EXPECT_EQ(shared->disconnectCount(), 1);
}

TEST_F(ProviderSwitchTest, LocalDiskKeepsNoRecordAndASwitchResetsTheView)
{
    StoredCredential record(StoredCredential::CredentialType::sftp, QStringLiteral("srv"),
                            QStringLiteral("host"), 22, QStringLiteral("ann"));
    auto pane = makePane(m_provider, QStringLiteral("/data"));
    QCoro::waitFor(pane->navigate(QStringLiteral("/data/sub")));
    pane->setFilterText(QStringLiteral("x"));
    // Even a switch to the same provider and path counts as one: the history shrinks to the target
    // alone and the filter is emptied.
    QCoro::waitFor(pane->switchProvider(m_provider, QStringLiteral("/data/sub"), record, false));
    EXPECT_EQ(pane->activeCredential(), record);
    EXPECT_EQ(pane->historyStack(), QStringList{"/data/sub"});
    EXPECT_TRUE(pane->filterText().isEmpty());

    // The record is handed over on purpose, yet for the local disk it must be kept neither as the
    // active credential nor in the tab's slot.
    QCoro::waitFor(pane->switchProvider(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                        QStringLiteral("/"), record, true));
    EXPECT_FALSE(pane->activeCredential());
    EXPECT_FALSE(pane->credentials().value(pane->activeTab()->id));
}

}  // namespace
