// Going up, going back and leaving an archive put the cursor on the place
// left and mark nothing: the file commands act on a selection before the
// cursor, and a folder left marked would ride along with them.

#include "Quillmast/model/items/ArchiveBrowsing.h"
#include "Quillmast/model/archives/ArchiveLoadingIndicator.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QFile>

namespace {

// Shows nothing and drops the cancel action, so opening an archive in these tests can't be
// cancelled through the indicator.
class SilentLoading : public ArchiveLoadingIndicator
{
public:
    void showLoading(const QString&) override { }
    void hideLoading() override { }
    void setCancelAction(std::function<void()>) override { }
};

// The helpers are public, and home and pane are made so by the using lines, because the lambdas in
// the case table call them from outside the class.
class LeavingPlacesTheCursorTest : public test::PaneToolsFixture
{
public:
    LeavingPlacesTheCursorTest() { m_browsing.registerOn(m_registry); }

    using PaneToolsFixture::home;
    using PaneToolsFixture::pane;

    void relist() { QCoro::waitFor(pane().refresh()); }
    // Looks the name up in whatever the pane lists now, so a second call made inside an archive
    // opens one nested in it.
    void open(const QString& name)
    {
        QCoro::waitFor(m_browsing.openArchive(pane().filteredItems().at(rowOf(pane(), name))));
    }
    // "docs/a.txt" zipped into name at home.
    void zip(const QString& name)
    {
        test::TempDir source;
        source.file("docs/a.txt", "a");
        ASSERT_EQ(test::runTool("/usr/bin/zip", {"-q", "-r", home(name), "docs"}, source.path()), 0);
        // Gives the new zip a row, which open() needs.
        relist();
    }
    // inner.zip inside outer.zip at home.
    void zipInZip()
    {
        zip("inner.zip");
        test::TempDir outer;
        // Moved out of home so that "inner.zip" exists only within "outer.zip"; a row of that name
        // can then come from nowhere but the open archive.
        ASSERT_TRUE(QFile::rename(home("inner.zip"), outer("inner.zip")));
        ASSERT_EQ(test::runTool("/usr/bin/zip", {"-q", home("outer.zip"), "inner.zip"}, outer.path()), 0);
        relist();
    }

protected:
    SilentLoading m_loading;
    ArchiveBrowsing m_browsing{*m_window, {&m_context, &m_loading}};
};

// One way of leaving a place. The function does the moves and returns the name expected under the
// cursor.
struct LeaveCase
{
    const char* name;
    // Goes somewhere from home and back out again; the row the cursor should rest on.
    std::function<QString(LeavingPlacesTheCursorTest&)> enterAndLeave;
};

// googletest finds this by argument-dependent lookup and prints the case's name; without it the
// object would be shown as raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeavingPlacesTheCursorTable : public LeavingPlacesTheCursorTest,
                                    public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(LeavingPlacesTheCursorTable, TheCursorRestsOnThePlaceLeftWithNothingSelected)
{
    const QString expected = GetParam().enterAndLeave(*this);
    // An ASSERT that fails in zip() or zipInZip() returns only from that helper, so the test has
    // to stop itself here.
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(pane().cursorItem());
    EXPECT_EQ(pane().cursorItem()->name(), expected);
    EXPECT_TRUE(pane().selectedIndices().isEmpty());
    // An empty selection falls back to the cursor item. Were the folder left also marked, moving
    // the cursor and then deleting would hit that folder instead.
    const QList<FileItem> target = pane().itemsForOperation();
    ASSERT_EQ(target.size(), 1) << "Delete would name more than the cursor item";
    EXPECT_EQ(target.first().name(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingPlacesTheCursorTable,
    ::testing::Values(LeaveCase{"GoUp",
                                [](LeavingPlacesTheCursorTest& test) {
                                    // goUp() takes the parent folder, while the next case uses
                                    // goBack() and so the history; both lead home but by different
                                    // routes.
                                    QCoro::waitFor(test.pane().navigate(test.home("sub")));
                                    QCoro::waitFor(test.pane().goUp());
                                    return QStringLiteral("sub");
                                }},
                      LeaveCase{"GoBack",
                                [](LeavingPlacesTheCursorTest& test) {
                                    QCoro::waitFor(test.pane().navigate(test.home("empty")));
                                    QCoro::waitFor(test.pane().goBack());
                                    return QStringLiteral("empty");
                                }},
                      LeaveCase{"LeaveAZip",
                                [](LeavingPlacesTheCursorTest& test) {
                                    test.zip("docs.zip");
                                    test.open("docs.zip");
                                    // The pane is at the archive's root, so going up leaves the
                                    // zip and lands in the folder that holds it.
                                    QCoro::waitFor(test.pane().goUp());
                                    return QStringLiteral("docs.zip");
                                }},
                      LeaveCase{"LeaveANestedArchive",
                                [](LeavingPlacesTheCursorTest& test) {
                                    test.zipInZip();
                                    test.open("outer.zip");
                                    test.open("inner.zip");
                                    // Going up from the inner archive's root leads into
                                    // "outer.zip", not home, and the cursor must find "inner.zip"
                                    // there.
                                    QCoro::waitFor(test.pane().goUp());
                                    return QStringLiteral("inner.zip");
                                }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

}  // namespace
