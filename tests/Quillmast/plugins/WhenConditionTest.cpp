/*
 * Evaluates condition strings against selections of made-up file items and compares each outcome
 * with a table. The items exist only in memory, so nothing is read from disk.
 */
#include "Quillmast/model/plugins/WhenCondition.h"
#include "TessalCore/core/FileItem.h"

#include <gtest/gtest.h>

namespace {

FileItem item(const QString& name, bool folder = false)
{
    FileItem made;
    made.setNameInFolder(QStringLiteral("/tmp"), name);
    made.setDirectory(folder);
    return made;
}

struct Case
{
    const char* condition;
    QList<FileItem> items;
    bool holds;
};

TEST(WhenConditionTest, TermsAndAlternativesHoldForTheItemsTheyDescribe)
{
    const FileItem readme = item("README.MD");
    const FileItem folder = item("Photos", true);
    // An unrecognised term holds: "IsFile" in other capitals, " isFile" with a leading space and
    // "selectedCount > 5" are true even where the proper term would fail. An extension term takes
    // a single file, so two Markdown files fail, as does a folder named x.md. Its entries are used
    // without removing a dot, so ".md" misses a.md, and a blank entry after the comma matches a
    // file with no extension. Names match whole, ignoring case.
    const Case cases[] = {
        {"filesOnly", {readme, item("b.txt")}, true},
        {"filesOnly", {readme, folder}, false},
        {"filesOnly", {}, false},
        {"extension:md, markdown", {readme}, true},
        {"extension:md, markdown", {readme, item("b.md")}, false},
        {"extension:md, markdown", {item("x.md", true)}, false},
        {"extension:md, markdown", {item("README")}, false},
        {"extension:.md", {item("a.md")}, false},
        {"extension:md, ", {item("README")}, true},
        {"extension:md, \u00a0", {item("README")}, true},
        {"name:Makefile", {item("makefile")}, true},
        {"name:Makefile", {item("Makefile.am")}, false},
        {"selectedCount > 0", {readme}, true},
        {"selectedCount > 0", {}, false},
        {"selectedCount == 1", {readme, folder}, false},
        {"selectedCount == 10", {readme}, true},
        {"selectedCount >= 1", {}, false},
        {"selectedCount > 5", {}, true},
        {"isDirectory", {folder}, true},
        {"isDirectory", {readme}, false},
        {"isFile", {readme}, true},
        {"IsFile", {}, true},
        {"", {}, true},
        {"isDirectory || isFile", {folder}, true},
        {"isDirectory || isFile", {readme}, true},
        {"isDirectory || isFile", {readme, folder}, false},
        {"isFile || selectedCount > 0", {}, false},
        {" isFile", {readme, folder}, true},
        {"isDirectory || \t isFile", {readme}, true},
        {"isDirectory ||\nisFile", {readme}, true},
    };
    for (const Case& each : cases)
        EXPECT_EQ(WhenCondition::holds(QString::fromUtf8(each.condition), each.items), each.holds)
            << "\"" << each.condition << "\" with " << each.items.size() << " items";
}

}  // namespace
