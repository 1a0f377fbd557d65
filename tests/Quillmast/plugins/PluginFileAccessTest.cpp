/*
 * Checks the file operations offered to plug-ins against real files in a temporary folder. The
 * cases cover what must be refused (special files, oversized files, symbolic links anywhere in a
 * path) and what must survive an operation, such as raw name bytes and file modes. Failures arrive
 * as PluginFileError and are compared by their text.
 */
#include "Quillmast/model/plugins/PluginFileAccess.h"

#include "Quillmast/model/plugins/PluginFileError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// An empty result means that the operation succeeded. Exceptions of other types are not caught and
// fail the test.
QString failureOf(const std::function<void()>& operation)
{
    try {
        operation();
        return {};
    } catch (const PluginFileError& error) {
        return error.errorDescription();
    }
}

class PluginFileAccessTest : public ::testing::Test
{
protected:
    test::ScopedHome home;
    test::TempDir dir;
};

TEST_F(PluginFileAccessTest, WhatCannotBeReadWholeIsRefusedWithItsName)
{
    // Opening a pipe for reading normally blocks until a writer appears, so a missing check would
    // hang the test rather than fail it.
    const QString fifo = dir.fifo("pipe");
    const QString link = dir.symlink("/dev/zero", "zero");
    const QString big = dir.file("big");
    // Extends the file to 129 MiB without writing data, so the refusal is tested at little cost in
    // disk space.
    ASSERT_EQ(::truncate(PathCodec::encode(big).constData(), (qint64(129) << 20)), 0);
    dir.mkdir("folder");
    EXPECT_EQ(failureOf([&] { PluginFileAccess::read(fifo); }), "Not a regular file: " + fifo);
    EXPECT_EQ(failureOf([&] { PluginFileAccess::read("/dev/zero"); }), "Not a regular file: /dev/zero");
    // The link itself is never followed: a path that still holds one fails.
    EXPECT_FALSE(failureOf([&] { PluginFileAccess::read(link); }).isEmpty());
    EXPECT_EQ(failureOf([&] { PluginFileAccess::readText(big); }), "File too large: " + big);
    EXPECT_TRUE(failureOf([&] { PluginFileAccess::read(dir("folder")); }).endsWith(": " + dir("folder")));
    EXPECT_EQ(failureOf([&] { PluginFileAccess::writeBytes(fifo, "x"); }), "Not a regular file: " + fifo);
}

TEST_F(PluginFileAccessTest, ANameThatIsNotUtf8IsListedAndReadBackByItsBytes)
{
    const QString name = PathCodec::decode(QByteArrayView("caf\xe9.txt"));
    dir.file(name, "bytes");
    const QList<PluginFileAccess::Entry> entries = PluginFileAccess::list(dir.path());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().name, name);
    EXPECT_EQ(PluginFileAccess::read(entries.first().path), "bytes");
}

TEST_F(PluginFileAccessTest, ReplacingKeepsTheModeAndLeavesNoTemporary)
{
    const QString file = dir.file("a.txt", "old");
    ::chmod(PathCodec::encode(file).constData(), 0640);
    // Mode 640 was set beforehand so that a replacement made with default permissions would be
    // noticed.
    PluginFileAccess::writeText(file, "new");
    EXPECT_EQ(PluginFileAccess::readText(file), "new");
    EXPECT_EQ(PluginFileAccess::stat(file).permissions, "640");
    // Hidden entries are listed too, or a leftover temporary with a leading dot would go unseen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"a.txt"});
}

TEST_F(PluginFileAccessTest, AComponentThatBecameALinkFailsInsteadOfLeadingAway)
{
    dir.mkdir("elsewhere");
    dir.symlink(dir("elsewhere"), "swapped");
    EXPECT_FALSE(failureOf([&] { PluginFileAccess::writeText(dir("swapped/a.txt"), "x"); }).isEmpty());
    EXPECT_FALSE(failureOf([&] { PluginFileAccess::makeFolder(dir("swapped/b")); }).isEmpty());
    EXPECT_FALSE(failureOf([&] { PluginFileAccess::trash(dir("swapped/c")); }).isEmpty());
    // The failures alone would not show that nothing was created through the link before they were
    // raised.
    EXPECT_TRUE(QDir(dir("elsewhere")).isEmpty());
}

TEST_F(PluginFileAccessTest, FoldersAreMadeWithTheirParentsAndTrashedWhole)
{
    PluginFileAccess::makeFolder(dir("x/y/z"));
    // Making a folder that already exists must succeed without an error.
    PluginFileAccess::makeFolder(dir("x/y/z"));
    EXPECT_TRUE(PluginFileAccess::exists(dir("x/y/z")));
    EXPECT_FALSE(PluginFileAccess::exists(dir("x/none")));
    EXPECT_TRUE(PluginFileAccess::stat(dir("x")).isDirectory);
    PluginFileAccess::trash(dir("x"));
    EXPECT_FALSE(PluginFileAccess::exists(dir("x")));
    // Only the top folder is looked up by name in the trash; its contents go with it.
    EXPECT_TRUE(QDir(AppPaths::trashFilesDir()).exists("x"));
}

}  // namespace
