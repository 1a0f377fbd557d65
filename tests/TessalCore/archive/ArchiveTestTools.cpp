/*
 * Builds the inputs of the archive tests and reads back what they leave behind. Programs are
 * started through runTool, which hands a request to ProcessRunner and keeps just the exit status;
 * runPython, writeArchive and the making of the zip of zeros all go through it. Names and contents
 * are held as bytes, and PathCodec turns paths into bytes for system calls and back. readBytes
 * serves the recording tool, the tree walk and the process list alike, so its split between null
 * and empty results matters to its callers.
 */
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

RecordingTool::RecordingTool(const QString& name, const QString& body)
{
    const QString record = m_dir(QStringLiteral("record"));
    // Each argument ends in a NUL, which no argument can contain, so spaces and newlines inside
    // one survive. Standard input is read to its end before the body runs, so the script waits
    // until the caller closes it. Both texts go in through one arg call, so a "%1" inside body is
    // left as it is.
    const QString script
        = QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1-args'\ncat > '%1-input'\n%2\n")
              .arg(record, body.isEmpty() ? QStringLiteral("echo recorded >&2\nexit 3") : body);
    // The script sits in the folder that also takes its records, and needs the execute bits before
    // it can be started by name.
    m_program = m_dir.file(name, script.toUtf8());
    ::chmod(PathCodec::encode(m_program).constData(), 0755);
}

QStringList RecordingTool::arguments() const
{
    QByteArray bytes = readBytes(m_dir(QStringLiteral("record-args")));
    // The last NUL closes an argument and does not open another: "a\0b\0" is cut to "a\0b" and
    // splits into two.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    // Null means the record could not be opened, as when the tool never ran. Splitting it could
    // yield an empty argument, so the list is returned empty here.
    if (bytes.isNull())
        return arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments.append(PathCodec::decode(argument));
    return arguments;
}

QByteArray RecordingTool::input() const
{
    return readBytes(m_dir(QStringLiteral("record-input")));
}

namespace {

// Goes depth first. The root is put in front only for system calls, while the relative path is the
// key, so keys start with a slash: "/a", then "/a/b" for an item inside it.
void walk(const QByteArray& root, const QByteArray& relative, std::map<QByteArray, QByteArray>& tree)
{
    // A folder that cannot be opened adds nothing, so a missing root gives the same empty map as
    // an empty one.
    DIR* folder = ::opendir((root + relative).constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative + '/' + name;
        struct stat status;
        // lstat describes a link itself. Following links would report the target's content and
        // could recurse without end through a link to a parent folder.
        if (::lstat((root + path).constData(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            // readlink writes no closing NUL, so the length bounds the text. A failure gives -1,
            // which is raised to 0 and leaves a bare "-> ".
            const ssize_t length = ::readlink((root + path).constData(), target, sizeof target);
            tree[path] = "-> " + QByteArray(target, std::max<ssize_t>(length, 0));
        } else if (S_ISDIR(status.st_mode)) {
            tree[path] = "<folder>";
            walk(root, path, tree);
        } else if (S_ISREG(status.st_mode)) {
            tree[path] = readBytes(PathCodec::decode(root + path));
        } else {
            tree[path] = "<special>";
        }
    }
    ::closedir(folder);
}

}  // namespace

std::map<QByteArray, QByteArray> treeOf(const QString& root)
{
    std::map<QByteArray, QByteArray> tree;
    walk(PathCodec::encode(root), {}, tree);
    return tree;
}

QByteArray readBytes(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Starts empty but not null, so an empty file can be told from one that could not be opened;
    // RecordingTool::arguments relies on this.
    QByteArray content("");
    char buffer[65536];
    // Reads until nothing more comes instead of asking for the size, because files under /proc
    // report a size of 0. A read error also ends the loop and keeps the bytes read so far.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

QList<FileItem> itemsAt(const QStringList& paths)
{
    QList<FileItem> items;
    for (const QString& path : paths) {
        FileItem item;
        item.setPath(path);
        items.append(item);
    }
    return items;
}

int runPython(const QString& script, const QString& folder)
{
    return runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, folder);
}

int runTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingDirectory = folder;
    return ProcessRunner::run(request).exitCode;
}

namespace {

// Members come as hex "name:data:mode" lines of a file, so any byte survives.
const char* const kArchiveWriter = R"(
import io, struct, sys, tarfile, zipfile, zlib
path, kind = sys.argv[1], sys.argv[2]
lines = open(sys.argv[3]).read().split()
members = [(bytes.fromhex(n), bytes.fromhex(d), int(m)) for n, d, m in (a.split(':') for a in lines)]
is_link = lambda mode: (mode & 0o170000) == 0o120000
is_dir = lambda mode: (mode & 0o170000) == 0o040000
is_hard = lambda mode: (mode & 0o170000) == 0o110000
class RawName(zipfile.ZipInfo):
    __slots__ = ('raw',)
    def _encodeFilenameFlags(self):
        return self.raw, 0
if kind == 'zip':
    with zipfile.ZipFile(path, 'w') as archive:
        for name, data, mode in members:
            info = RawName(name.decode('utf-8', 'surrogateescape'), (2020, 1, 1, 0, 0, 0))
            info.raw = name
            info.create_system = 3
            info.external_attr = (mode << 16) | (0x10 if is_dir(mode) else 0)
            archive.writestr(info, data)
elif kind == 'rar4':
    def block(kind, flags, body, extra=b''):
        head = struct.pack('<BHH', kind, flags, 7 + len(body)) + body
        return struct.pack('<H', zlib.crc32(head) & 0xffff) + head + extra
    out = b'Rar!\x1a\x07\x00' + block(0x73, 0, bytes(6))
    for name, data, mode in members:
        flags = 0x8000 | (0x00e0 if is_dir(mode) else 0)
        body = struct.pack('<IIBIIBBHI', len(data), len(data), 3, zlib.crc32(data), 0x50210000, 20, 0x30,
                           len(name), mode) + name.replace(b'/', b'\\')
        out += block(0x74, flags, body, data)
    open(path, 'wb').write(out + block(0x7b, 0x4000, b''))
else:
    form = tarfile.GNU_FORMAT if kind.startswith('gnu:') else tarfile.PAX_FORMAT
    with tarfile.open(path, kind.replace('gnu:', ''), format=form, encoding='utf-8', errors='surrogateescape') as archive:
        for name, data, mode in members:
            info = tarfile.TarInfo(name.decode('utf-8', 'surrogateescape'))
            info.mode, info.mtime = mode & 0o7777, 1577836800
            if is_link(mode) or is_hard(mode):
                info.type = tarfile.SYMTYPE if is_link(mode) else tarfile.LNKTYPE
                info.linkname = data.decode('utf-8', 'surrogateescape')
                data = b''
            elif is_dir(mode):
                info.type = tarfile.DIRTYPE
                data = b''
            info.size = len(data)
            archive.addfile(info, io.BytesIO(data))
)";

}  // namespace

void writeArchive(const QString& path, const QString& kind, const QList<ArchiveMember>& members)
{
    QByteArray lines;
    // In hex, a colon or newline in a name cannot be taken for a separator: "a:b" becomes
    // "613a62". The mode is written in decimal, 0100644 as 33188, which the script reads with int.
    for (const ArchiveMember& member : members)
        lines
            += member.name.toHex() + ':' + member.data.toHex() + ':' + QByteArray::number(member.mode) + '\n';
    TempDir folder;
    const QString list = folder.file(QStringLiteral("members"), lines);
    // After -c the script sees path, kind and list as argv 1 to 3. A failed assertion leaves only
    // this function, so the calling test still goes on.
    ASSERT_EQ(runTool(QStringLiteral("python3"),
                      {QStringLiteral("-c"), QString::fromLatin1(kArchiveWriter), path, kind, list}),
              0)
        << path.toStdString();
}

namespace {

// Deflating the GiB costs seconds of CPU and gives the same archive each
// time: a test program makes it once, empty when zip failed.
const QString& sharedZipOfZeros()
{
    // Static like the path below, so the folder outlives each test that copies from it.
    static TempDir source;
    static const QString zip = [] {
        const QString zeros = source(QStringLiteral("zeros.bin"));
        const QString made = source(QStringLiteral("zeros.zip"));
        // truncate makes a file without allocating its blocks. zip runs inside the folder, so the
        // member is called plain "zeros.bin".
        const bool zipped
            = runTool(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("1G"), zeros}) == 0
            && runTool(QStringLiteral("zip"),
                       {QStringLiteral("-q"), QStringLiteral("-1"), made, QStringLiteral("zeros.bin")},
                       source.path())
                == 0;
        QFile::remove(zeros);
        return zipped ? made : QString();
    }();
    return zip;
}

}  // namespace

void writeZipOfZeros(const QString& path)
{
    const QString& zip = sharedZipOfZeros();
    ASSERT_FALSE(zip.isEmpty()) << "zip did not make the archive of zeros";
    // QFile::copy does not overwrite, so path must not exist yet.
    ASSERT_TRUE(QFile::copy(zip, path)) << path.toStdString();
}

QList<int> childProcesses()
{
    QList<int> children;
    // The kernel lists a child under the thread that started it, so the threads of this process
    // are all visited.
    for (const QFileInfo& task :
         QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QByteArray& pid : readBytes(task.filePath() + QStringLiteral("/children")).split(' ')) {
            // The list ends in a space: "12 34 " splits into "12", "34" and an empty piece, which
            // is dropped.
            if (!pid.trimmed().isEmpty())
                children.append(pid.trimmed().toInt());
        }
    }
    return children;
}

}  // namespace test
