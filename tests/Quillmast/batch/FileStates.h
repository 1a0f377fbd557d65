#pragma once

#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace test {

// "name=content" of a file, "name=<missing>" when nothing is there.
inline QString fileState(const QString& root, const QString& name)
{
    QFile file(root + QLatin1Char('/') + name);
    struct stat info;
    if (::lstat(PathCodec::encode(file.fileName()).constData(), &info) != 0)
        return name + QStringLiteral("=<missing>");
    return name + QLatin1Char('=') + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
}

// Every file below root as "path=content" and every folder as "path/",
// sorted, paths relative to root; entries starting with "." at the top (a
// private home's own folders) left out.
inline QStringList treeState(const QString& root)
{
    QStringList states;
    QDirIterator walk(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name.startsWith(QLatin1Char('.')))
            continue;
        states.append(walk.fileInfo().isDir() && !walk.fileInfo().isSymLink() ? name + QLatin1Char('/')
                                                                              : fileState(root, name));
    }
    states.sort();
    return states;
}

// The contents of the files in the private home's Trash, sorted: what was
// thrown away, whatever name the Trash gave it.
inline QStringList trashContents(const QString& home)
{
    QStringList contents;
    const QString files = home + QStringLiteral("/.local/share/Trash/files");
    QDirIterator walk(files, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        QFile file(walk.next());
        contents.append(QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?"));
    }
    contents.sort();
    return contents;
}

}  // namespace test
