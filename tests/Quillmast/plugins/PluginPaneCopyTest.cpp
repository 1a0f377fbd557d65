/*
 * Runs pane commands against a file system supplied by a plug-in, to show that copying out of it
 * works and that moving is refused. The fixture activates the plug-in, which makes its provider
 * available under the "demofs" scheme, and opens an empty local folder in the other pane. Each
 * test then switches the first pane to that provider, waits for its rows and runs a command.
 */
#include "Quillmast/model/plugins/PluginManager.h"

#include "TessalCore/core/ProviderRegistry.h"
#include "tests/Quillmast/commands/BatchToolsFixture.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a marker text instead of empty bytes, so a failed copy shows up
    // clearly in the comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class PluginPaneCopyTest : public test::BatchToolsFixture
{
protected:
    PluginPaneCopyTest()
    {
        // The order matters: discovery finds what is installed, and approval has to be in place
        // before activation.
        m_bed.installFixture("fs-provider", test::PluginTestBed::fixtureText("fs-provider/main.js"));
        m_bed.discover();
        m_bed.approve("test.fsprovider", {"providers", "contextMenu"});
        m_bed.activate("test.fsprovider");
        m_batches.registerOn(m_registry);
        QDir(m_home.path()).mkpath("target");
        QCoro::waitFor(other().navigate(home("target")));
    }
    // Runs while m_bed and the base fixture still exist, since members are destroyed after this
    // body.
    ~PluginPaneCopyTest() override { m_bed.deactivate("test.fsprovider"); }

    test::PluginTestBed m_bed;
};

TEST_F(PluginPaneCopyTest, F5CopiesFilesAndAFolderTreeOutOfAPluginPaneByteForByte)
{
    const auto provider = ProviderRegistry::shared().providerForScheme("demofs");
    ASSERT_TRUE(provider);
    QCoro::waitFor(pane().switchProvider(provider, "/", std::nullopt, false));
    // The listing arrives asynchronously; selecting before the rows exist would find nothing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "docs") >= 0; }, 15000));
    select(pane(), {"readme.txt", "data.bin", "docs"});
    m_prompter.expect("", AlertAnswer::button(0));
    run(CommandId::copyToPane, [this] { return rowOf(other(), "docs") >= 0 && rowOf(other(), "data.bin") >= 0; }, 30000);
    EXPECT_EQ(contents(home("target/readme.txt")), "hello world");
    // All 256 byte values, so that any passage through text would show: a lone 0x80, for one, is
    // not valid UTF-8.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(contents(home("target/data.bin")), all);
    EXPECT_EQ(contents(home("target/docs/a.txt")), "line 1\n");
    EXPECT_EQ(contents(home("target/docs/nested/b.txt")), "line 2\n");
}

TEST_F(PluginPaneCopyTest, ChangingCommandsOnAPluginPaneChangeNothingAndSaySo)
{
    const auto provider = ProviderRegistry::shared().providerForScheme("demofs");
    ASSERT_TRUE(provider);
    QCoro::waitFor(pane().switchProvider(provider, "/", std::nullopt, false));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "docs") >= 0; }, 15000));
    cursorOn(pane(), "readme.txt");
    m_prompter.expect("Demo Files is read-only", AlertAnswer::button(0));
    // The condition holds from the start, as a refused move gives no new row to wait for.
    run(CommandId::moveToPane, [] { return true; });
    EXPECT_TRUE(QDir(home("target")).isEmpty());
}

}  // namespace
