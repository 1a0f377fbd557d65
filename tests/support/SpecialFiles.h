#pragma once

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace test {

// A path that leads to no content to read: a FIFO, named as several kinds
// of file, a socket, and links to an endless and an empty device.
struct SpecialFile
{
    const char* name;
    // The file's name in its folder.
    const char* fileName;
    enum class Kind { fifo, socket, linkToDevice } kind;
    const char* linkTarget = nullptr;
    // What the desktop calls it.
    const char* kindText = nullptr;

    // Makes it in dir and gives its path.
    QString make(TempDir& dir) const
    {
        const QString name = QString::fromUtf8(fileName);
        switch (kind) {
        case Kind::fifo: return dir.fifo(name);
        case Kind::linkToDevice: return dir.symlink(QString::fromUtf8(linkTarget), name);
        case Kind::socket: break;
        }
        const QString path = dir(name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = PathCodec::encode(path);
        EXPECT_LT(size_t(encoded.size()), sizeof address.sun_path);
        std::strncpy(address.sun_path, encoded.constData(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        return path;
    }
};

inline void PrintTo(const SpecialFile& file, std::ostream* os)
{
    *os << file.name;
}

inline const std::vector<SpecialFile>& specialFiles()
{
    using Kind = SpecialFile::Kind;
    static const std::vector<SpecialFile> files{
        {"fifo", "pipe", Kind::fifo, nullptr, "pipe"},
        {"fifoText", "pipe.txt", Kind::fifo, nullptr, "pipe"},
        {"fifoPicture", "pipe.png", Kind::fifo, nullptr, "pipe"},
        {"fifoPdf", "pipe.pdf", Kind::fifo, nullptr, "pipe"},
        {"fifoBinary", "pipe.bin", Kind::fifo, nullptr, "pipe"},
        {"socket", "socket", Kind::socket, nullptr, "socket"},
        {"linkToZero", "zero.txt", Kind::linkToDevice, "/dev/zero", "character device"},
        {"linkToNull", "null.bin", Kind::linkToDevice, "/dev/null", "character device"},
    };
    return files;
}

inline std::string specialFileName(const ::testing::TestParamInfo<SpecialFile>& info)
{
    return info.param.name;
}

}  // namespace test
