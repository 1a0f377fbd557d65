#include "Quillmast/model/pane/PaneRecords.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

namespace {

class PaneSettingsWritesTest : public test::PaneFixture
{
};

const QStringList kTabKeys = {perSideKey(QStringLiteral("savedTabEntries."), PaneSide::left),
                              perSideKey(QStringLiteral("savedActiveTab."), PaneSide::left),
                              perSideKey(QStringLiteral("savedTabs."), PaneSide::left)};

}  // namespace

// Each navigation saves the side's tabs, three keys; the file follows once.
TEST_F(PaneSettingsWritesTest, AThousandNavigationsWriteTheSettingsFileOnce)
{
    const QString first = QStringLiteral("/first");
    const QString second = QStringLiteral("/second");
    auto provider = std::make_shared<test::FakeListingProvider>();
    provider->setFolder(first, test::FakeFolder{{test::fileItem("a")}});
    provider->setFolder(second, test::FakeFolder{{test::fileItem("b")}});
    // A delay no test outlives, so only the flush writes.
    UserDefaults defaults(m_dir(QStringLiteral("counted.json")), std::chrono::hours(24));
    PaneServices services = this->services();
    services.app.defaults = &defaults;
    PaneManager pane(provider, first, PaneSide::left, services);
    // Gone, so that only the navigations can bring them back.
    for (const QString& key : kTabKeys)
        defaults.remove(key);

    for (int i = 1; i <= 1000; ++i)
        QCoro::waitFor(pane.navigate(i % 2 ? second : first));
    ASSERT_EQ(pane.historyStack().size(), 1001);
    EXPECT_EQ(defaults.writeCount(), 0) << "no navigation waited for the disk";

    defaults.flush();
    EXPECT_EQ(defaults.writeCount(), 1);
    const UserDefaults reread(defaults.filePath());
    for (const QString& key : kTabKeys)
        EXPECT_TRUE(reread.contains(key)) << key.toStdString();
}
