/*
 * Runs a copy of check-structure.sh on a small source tree and compares its exit code and one line
 * of its output. SetUp lays out a tree that passes, the test then adds or replaces the files of
 * its case, and run starts the script and collects what it prints. A failing case thus owes its
 * result to its own files alone. The tree is new for each case, so no case sees the files of
 * another.
 */
#include "tests/support/TempDir.h"

#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct StructureCase
{
    // This also becomes the last part of the test's name, so it has to be unique among the cases
    // and hold only letters, digits and underscores.
    const char* name;
    // Files written into a small tree beside the ones every case has.
    QMap<QString, QByteArray> files;
    int exitCode;
    // A line the script prints on its output or its error output.
    QByteArray line;
};

// GoogleTest finds this by argument lookup and prints the name for a failed case instead of the
// bytes of the struct.
void PrintTo(const StructureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each line gives a measure and the highest value it may have, so a single provider cast already
// fails with 1 above 0. There is no line for upward-includes: one that the exceptions file lists
// is counted as 1 and the script still exits with 0.
const char* const kBounds = "provider-casts 0\nremote-provider-includes 0\nfiles-naming-webdav 0\n"
                            "files-naming-rackspace 0\nstd-exception-roots 0\nsilent-catch-alls 0\n"
                            "shared-members-in-services 0\nmain-window-wiring 0\npane-manager-includes 0\n"
                            "menu-titles-and-keys 0\nlong-product-files 0\n";

// A tree of two model tiers, "low" below "high", in which every measure is 0.
class StructureCheckScriptTest : public ::testing::TestWithParam<StructureCase>
{
protected:
    void SetUp() override
    {
        // The script is copied into the tree so that it measures that tree and not the real
        // sources. If it cannot be read, the fatal failure here keeps the test body from running.
        QFile script(QStringLiteral(QM_SOURCE_DIR "/scripts/check-structure.sh"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        m_tree.file("scripts/check-structure.sh", script.readAll());
        m_tree.file("scripts/structure-bounds.txt", kBounds);
        // Tiers stand from the lowest to the highest, each with its folders. High.h below includes
        // Low.h, which points downward and leaves upward-includes at 0; the same include the other
        // way round would count.
        m_tree.file("Quillmast/model/tiers.txt", "base: low menu\ndomain: high\n");
        m_tree.file("Quillmast/model/tier-exceptions.txt", "# none\n");
        m_tree.file("Quillmast/model/low/Low.h", "#pragma once\n");
        m_tree.file("Quillmast/model/high/High.h", "#pragma once\n#include \"Quillmast/model/low/Low.h\"\n");
        m_tree.file("Quillmast/model/menu/MainMenuLayout.cpp", "\n");
        m_tree.file("Quillmast/ui/window/MainWindow.cpp", "\n");
        m_tree.file("TessalCore/sftp/SFTPProvider.h", "class SFTPProvider;\n");
    }

    // Runs the copied script from another folder; answers its exit code.
    int run()
    {
        // Starting in an unrelated folder shows that the script finds its tree without help from
        // the working directory. Going through bash means the copy needs no execute permission.
        QProcess process;
        process.setWorkingDirectory(m_tree.mkdir("elsewhere"));
        process.start(QStringLiteral("/bin/bash"), {m_tree("scripts/check-structure.sh")});
        EXPECT_TRUE(process.waitForFinished(60000));
        // Both streams are joined, so a case need not say which of them carries its line.
        m_output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitCode();
    }

    test::TempDir m_tree;
    QByteArray m_output;
};

TEST_P(StructureCheckScriptTest, PrintsTheMeasureAndHoldsItsBound)
{
    const StructureCase& c = GetParam();
    // This comes after SetUp, so a case can replace a standard file, as listedUpwardInclude does
    // with tier-exceptions.txt.
    for (auto file = c.files.cbegin(); file != c.files.cend(); ++file)
        m_tree.file(file.key(), file.value());
    EXPECT_EQ(run(), c.exitCode) << m_output.constData();
    // Splitting first compares whole lines: "upward-includes 1" is not found in "upward-includes
    // 10".
    EXPECT_TRUE(m_output.split('\n').contains(c.line)) << m_output.constData();
}

// The same text serves two cases: unlisted it fails the run, and listed in the exceptions it is
// only counted.
const QByteArray kUpward = "#include \"Quillmast/model/high/High.h\"\n";

// Several cases mix what counts with what does not, so the expected number shows which part was
// taken. In catchAllSortingAnErrorItsCallerHolds the try block of f only rethrows the error it was
// given, so its silent catch is let through; that of g also calls h, so it counts, and the measure
// is 1. In kindKeyCountsButProseAndOwnFilesDoNot only the quoted key in Icons.cpp counts, not the
// sentence in Texts.cpp nor the file named after WebDAV. Either 1 is above the bound 0, hence exit
// code 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StructureCheckScriptTest,
    ::testing::Values(
        StructureCase{"clean", {}, 0, "upward-includes 0"},
        StructureCase{
            "upwardInclude",
            {{"Quillmast/model/low/Up.cpp", kUpward}},
            1,
            "FAIL: Quillmast/model/low/Up.cpp: includes high/High.h of the domain tier from the base tier"},
        StructureCase{"listedUpwardInclude",
                      {{"Quillmast/model/low/Up.cpp", kUpward},
                       {"Quillmast/model/tier-exceptions.txt", "low/Up.cpp high/High.h\n"}},
                      0,
                      "upward-includes 1"},
        StructureCase{"exceptionNoLongerNeeded",
                      {{"Quillmast/model/tier-exceptions.txt", "low/Low.h high/High.h\n"}},
                      1,
                      "FAIL: Quillmast/model/tier-exceptions.txt: low/Low.h high/High.h is no longer needed; "
                      "remove the line"},
        StructureCase{"folderWithoutTier",
                      {{"Quillmast/model/loose/Loose.h", "#pragma once\n"}},
                      1,
                      "FAIL: Quillmast/model/loose: no tier in Quillmast/model/tiers.txt"},
        StructureCase{"providerCast",
                      {{"Quillmast/model/high/Cast.cpp", "auto* s = dynamic_cast<SFTPProvider*>(p);\n"}},
                      1,
                      "FAIL: provider-casts is 1, above its bound 0"},
        StructureCase{
            "castInCommentTextOrToAnotherClass",
            {{"Quillmast/model/high/Cast.cpp",
              "// dynamic_cast<SFTPProvider*>(p)\nconst char* t = \"dynamic_cast<SFTPProvider*>\";\n"
              "auto* pane = dynamic_cast<PaneManager*>(o);\n"}},
            0,
            "provider-casts 0"},
        StructureCase{
            "silentCatchAll",
            {{"Quillmast/model/high/Try.cpp", "bool f() { try { g(); } catch (...) { return false; } }\n"}},
            1,
            "silent-catch-alls 1"},
        StructureCase{"catchAllThatLogsOrRethrows",
                      {{"Quillmast/model/high/Try.cpp",
                        "void f() { try { g(); } catch (...) { qCWarning(qmArea) << 1; }\n"
                        "  try { g(); } catch (...) { if (h()) { throw; } } }\n"}},
                      0,
                      "silent-catch-alls 0"},
        StructureCase{"catchAllSortingAnErrorItsCallerHolds",
                      {{"Quillmast/model/high/Kind.cpp",
                        "bool f(std::exception_ptr e) { try { std::rethrow_exception(e); }\n"
                        "  catch (const E&) { return true; } catch (...) { return false; } }\n"
                        "bool g() { try { h(); std::rethrow_exception(e); } catch (...) { return false; } }\n"}},
                      1,
                      "silent-catch-alls 1"},
        StructureCase{"kindKeyCountsButProseAndOwnFilesDoNot",
                      {{"Quillmast/model/high/Icons.cpp", "auto k = QStringLiteral(\"webdav\");\n"},
                       {"Quillmast/model/high/Texts.cpp", "auto t = tr(\"Uploads to WebDAV servers\");\n"},
                       {"Quillmast/model/high/WebDAVForm.cpp", "WebDAVProvider provider;\n"}},
                      1,
                      "files-naming-webdav 1"},
        StructureCase{"stdExceptionRoot",
                      {{"Quillmast/model/high/Oops.h", "class Oops : public std::runtime_error\n{\n};\n"}},
                      1,
                      "std-exception-roots 1"}),
    [](const ::testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

}  // namespace
