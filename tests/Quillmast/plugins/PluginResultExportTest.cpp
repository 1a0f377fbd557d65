/*
 * Checks the text that a plug-in's result is saved as, the row count shown for a table and the
 * file name proposed for the export. Whole strings are compared, so separators, quoting and the
 * last line feed are all fixed here.
 */
#include "Quillmast/model/plugins/PluginResultExport.h"

#include <gtest/gtest.h>

namespace {

struct ExportCase
{
    const char* name;
    QStringList columns;
    QList<QStringList> rows;
    QString text;
    QString expected;
};

TEST(PluginResultExportTest, TablesExportAsCsvWithExactlyTheirCellsAndReportsAsTheyAre)
{
    // With no columns the text is exported and the rows are ignored, so {"1", "2"} without a
    // header gives "". Rows are neither padded nor cut to the header: three cells under two
    // columns stay "1,2,3", and an empty row becomes an empty line.
    const ExportCase cases[] = {
        {"quote in a cell", {"Name", "Note"}, {{"a", "b"}, {"c", "say \"hi\""}}, {},
         "Name,Note\na,b\nc,\"say \"\"hi\"\"\"\n"},
        {"comma and line feed quoted, spaces kept", {"x"}, {{"1,2"}, {"a\nb"}, {"   "}}, {},
         "x\n\"1,2\"\n\"a\nb\"\n   \n"},
        {"short, long and empty rows", {"a", "b"}, {{"1"}, {"1", "2", "3"}, {}}, {}, "a,b\n1\n1,2,3\n\n"},
        {"columns, no rows", {"a", "b"}, {}, {}, "a,b\n"},
        {"rows, no columns", {}, {{"1", "2"}}, {}, ""},
        {"report", {}, {}, "line one\nline two", "line one\nline two"},
        {"empty report", {}, {}, "", ""},
        {"carriage return not quoted", {"a"}, {{"x\ry"}}, {}, "a\nx\ry\n"},
    };
    for (const ExportCase& c : cases)
        EXPECT_EQ(PluginResultExport::exportText(c.columns, c.rows, c.text), c.expected) << c.name;
}

TEST(PluginResultExportTest, SummaryCountsRowsAndTheFileNameKeepsTheTitleWithoutSlashes)
{
    EXPECT_EQ(PluginResultExport::rowSummary(0), "0 rows");
    EXPECT_EQ(PluginResultExport::rowSummary(1), "1 row");
    EXPECT_EQ(PluginResultExport::rowSummary(2), "2 rows");
    // Each slash becomes a dash, as a file name cannot hold one.
    EXPECT_EQ(PluginResultExport::proposedFileName("Sizes of /home/a", "txt"), "Sizes of -home-a.txt");
    EXPECT_EQ(PluginResultExport::proposedFileName("Table", "csv"), "Table.csv");
    EXPECT_EQ(PluginResultExport::proposedFileName("", ""), ".txt");
}

}  // namespace
