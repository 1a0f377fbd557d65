#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdlib>

// With QM_FUZZ_SEEDS set to a folder, writes the files there as seed-0,
// seed-1, ..., so a fuzz run starts from sound inputs of its format.
inline void writeFuzzSeeds(const QList<QByteArray>& files)
{
    const char* folder = std::getenv("QM_FUZZ_SEEDS");
    if (!folder)
        return;
    for (int i = 0; i < files.size(); ++i) {
        QFile file(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("seed-%1").arg(i)));
        if (file.open(QIODevice::WriteOnly))
            file.write(files.at(i));
    }
}
