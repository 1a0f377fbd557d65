/*
 * Checks that actions on a pane raise the change signal belonging to the state they alter. Each
 * case pairs a signal's name with an action; the single test builds a pane over a temporary
 * folder, spies on the named signal and then runs the action. The spy is attached before the
 * action, so signals raised during it are counted, and those raised later by the event loop are
 * waited for.
 */
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

#include <functional>

namespace paneChangeSignalsTest {

namespace {

// Something done to a pane over a folder holding "a.txt", and the change
// signal it must raise.
struct ChangeCase
{
    // The bare name, without parentheses; it also serves as the test's name, so two cases cannot
    // share a signal.
    const char* signal;
    std::function<void(PaneManager&, test::TempDir&)> act;
};

class PaneChangeSignalsTest : public test::PaneFixture, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(PaneChangeSignalsTest, AnnouncesTheChange)
{
    m_dir.file("a.txt");
    m_dir.mkdir("sub");
    // Needed by the isRestoringPerFolderChanged case, which relies on settings kept for each
    // folder.
    m_defaults.set(PerFolderSettingsStore::enabledKey, true);
    PaneServices paneServices = services();
    paneServices.tagSearchRoots = [root = m_dir.path()] { return QStringList{root}; };
    PaneManager pane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path(), PaneSide::left,
                     paneServices);
    // Builds at run time what Qt's SIGNAL macro makes from a literal: the code 2, then the
    // signature, as in "2archiveStackChanged()".
    const QByteArray signature = QByteArray("2") + GetParam().signal + "()";
    QSignalSpy spy(&pane, signature.constData());
    // A misspelt or removed signal fails here rather than as a wait that runs out.
    ASSERT_TRUE(spy.isValid());

    GetParam().act(pane, m_dir);

    // The count is looked at first because wait() needs a further emission and would miss one
    // already made.
    EXPECT_TRUE(!spy.isEmpty() || spy.wait());
}

INSTANTIATE_TEST_SUITE_P(
    Properties, PaneChangeSignalsTest,
    ::testing::Values(
        ChangeCase{"quickSearchTaskChanged", [](PaneManager& pane, auto&) { pane.quickSearch(u'a'); }},
        ChangeCase{"tabListingsChanged",
                   [](PaneManager& pane, auto&) {
                       QCoro::waitFor(pane.refresh());
                       pane.addTab();
                       pane.switchTab(0);
                   }},
        ChangeCase{"dirWatchSourceChanged", [](PaneManager& pane, auto&) { QCoro::waitFor(pane.refresh()); }},
        ChangeCase{"dirWatchPathChanged", [](PaneManager& pane, auto&) { QCoro::waitFor(pane.refresh()); }},
        ChangeCase{"watchDebounceTaskChanged",
                   [](PaneManager& pane, test::TempDir& dir) {
                       // The folder is listed first so that it is watched when the new file
                       // appears; the signal then comes through the event loop.
                       QCoro::waitFor(pane.refresh());
                       dir.file("b.txt");
                   }},
        ChangeCase{"tagSearchQueryChanged", [](PaneManager& pane, auto&) { pane.searchByTag("Red"); }},
        ChangeCase{"activeTagSearchNameChanged", [](PaneManager& pane, auto&) { pane.searchByTag("Red"); }},
        ChangeCase{"isRestoringPerFolderChanged",
                   [](PaneManager& pane, test::TempDir& dir) {
                       // Gives the first folder a setting of its own, to be restored on coming
                       // back from the subfolder.
                       pane.setSortKey(SortKey::size);
                       QCoro::waitFor(pane.navigate(dir("sub")));
                       QCoro::waitFor(pane.goBack());
                   }},
        ChangeCase{"archiveStackChanged",
                   [](PaneManager& pane, test::TempDir& dir) {
                       auto inner = std::make_shared<test::FakeListingProvider>();
                       inner->setFolder("/", test::FakeFolder{});
                       QCoro::waitFor(pane.enterNestedArchive(inner, "inner.zip", dir.mkdir("copy")));
                   }}),
    [](const auto& info) { return std::string(info.param.signal); });

}  // namespace

}  // namespace paneChangeSignalsTest
