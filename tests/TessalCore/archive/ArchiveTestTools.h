#pragma once

#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <stdexcept>

class FileItem;

namespace test {

// A stand-in for an archive tool: records its arguments and what came on
// standard input, then fails with "recorded" on standard error (status 3),
// or runs the given shell lines instead of failing. Named as the tool, so a
// search folder can hold it.
class RecordingTool
{
public:
    explicit RecordingTool(const QString& name, const QString& body = {});

    QString program() const { return m_program; }
    QString folder() const { return m_dir.path(); }
    QStringList arguments() const;
    QByteArray input() const;

private:
    TempDir m_dir;
    QString m_program;
};

// Every item below root by its path relative to root, in bytes: a file's
// content, "<folder>" for a folder, "-> target" for a link, "<special>"
// for a FIFO or device.
std::map<QByteArray, QByteArray> treeOf(const QString& root);

QByteArray readBytes(const QString& path);
// Items that carry only their paths, as archive creation reads them.
QList<FileItem> itemsAt(const QStringList& paths);
// Runs a Python script in folder; its exit status.
int runPython(const QString& script, const QString& folder);
// Runs a program with arguments in folder; its exit status.
int runTool(const QString& program, const QStringList& arguments, const QString& folder = {});

// One member of an archive a test writes: its name and content as bytes,
// its mode (a link's content is its target; kHardLink makes a tar hard link).
struct ArchiveMember
{
    static constexpr int kHardLink = 0110644;

    QByteArray name;
    QByteArray data;
    int mode = 0100644;
};

// Writes an archive of exactly these members with Python, names as the
// bytes given: kind "zip", "rar4" (stored members: no RAR writer is
// installed) or a tarfile mode ("w", "w:gz", "w:bz2", "w:xz"; PAX, or GNU
// with the prefix "gnu:"). Fails the test when the script fails.
void writeArchive(const QString& path, const QString& kind, const QList<ArchiveMember>& members);

// A ZIP at path holding "zeros.bin", 1 GiB of zeros, packed from a sparse
// file: large to unpack, small to keep. Fails the test when it cannot.
void writeZipOfZeros(const QString& path);
// The processes this one has started that are still there (or unreaped).
QList<int> childProcesses();

// What run throws as an Error; a test failure when it throws nothing.
template <typename Error, typename Run> Error thrown(const Run& run)
{
    try {
        run();
    } catch (const Error& error) {
        return error;
    }
    throw std::runtime_error("nothing was thrown");
}

}  // namespace test
