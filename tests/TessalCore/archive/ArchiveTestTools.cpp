#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

RecordingTool::RecordingTool(const QString& name, const QString& body)
{
    const QString record = m_dir(QStringLiteral("record"));
    const QString script
        = QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1-args'\ncat > '%1-input'\n%2\n")
              .arg(record, body.isEmpty() ? QStringLiteral("echo recorded >&2\nexit 3") : body);
    m_program = m_dir.file(name, script.toUtf8());
    ::chmod(PathCodec::encode(m_program).constData(), 0755);
}

QStringList RecordingTool::arguments() const
{
    QByteArray bytes = readBytes(m_dir(QStringLiteral("record-args")));
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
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

void walk(const QByteArray& root, const QByteArray& relative, std::map<QByteArray, QByteArray>& tree)
{
    DIR* folder = ::opendir((root + relative).constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative + '/' + name;
        struct stat status;
        if (::lstat((root + path).constData(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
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
    QByteArray content("");
    char buffer[65536];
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

}  // namespace test
