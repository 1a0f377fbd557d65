// One WebDAV operation through the provider, as the transfer engine and a
// pane run it; compare-webdav.sh times it beside curl doing the same.
//   quillmast-webdav --ca PEM_FILE --url BASE --user USER --password-file FILE
//                    get REMOTE LOCAL | put LOCAL REMOTE | list REMOTE
// The password comes from a file, so it shows in no process list.
#include "TessalCore/core/FileTransferRequest.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/webdav/WebDAVProvider.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 11) {
        std::fprintf(stderr,
                     "usage: quillmast-webdav --ca PEM --url BASE --user USER --password-file FILE "
                     "get REMOTE LOCAL | put LOCAL REMOTE | list REMOTE\n");
        return 2;
    }
    const QString ca = PathCodec::decode(argv[2]);
    const QString url = QString::fromUtf8(argv[4]);
    const QString user = QString::fromUtf8(argv[6]);
    const QString password = QString::fromUtf8(readAll(PathCodec::decode(argv[8])).trimmed());
    const QByteArray command = argv[9];
    try {
        HttpClient client(HttpClient::Configuration{readAll(ca)});
        WebDAVProvider provider({url, user, password, false}, QStringLiteral("/"), {&client});
        provider.connect();
        if (command == "get" && argc == 12) {
            provider.downloadToLocal(PathCodec::decode(argv[10]), PathCodec::decode(argv[11]), {});
        } else if (command == "put" && argc == 12) {
            provider.uploadFromLocal(PathCodec::decode(argv[10]), PathCodec::decode(argv[11]), {});
        } else if (command == "list") {
            qint64 count = 0;
            AsyncStream<FileItem> listing = provider.ls(PathCodec::decode(argv[10]), true);
            while (listing.next())
                ++count;
            std::printf("%lld\n", static_cast<long long>(count));
        } else {
            std::fprintf(stderr, "quillmast-webdav: unknown command %s\n", command.constData());
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmast-webdav: %s\n", error.what());
        return 1;
    }
    return 0;
}
