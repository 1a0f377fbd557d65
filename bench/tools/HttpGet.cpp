// Downloads URLs in turn through one HttpClient, so later ones reuse the
// kept-alive connection, each into its file; compare-http.sh times it beside
// curl fetching the same URLs.
//   quillmast-http-get [--ca PEM_FILE] URL FILE [URL FILE]...
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpFileSink.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/NetworkError.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads the whole file in pieces of up to 64 KiB. A file that cannot be opened gives an empty
// array, the same result as an empty file.
QByteArray fileBytes(const char* path)
{
    QByteArray bytes;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    // Index of the first URL: 1 without --ca, 3 once the option and its file are consumed.
    int at = 1;
    HttpClient::Configuration configuration;
    if (argc > 2 && QByteArrayView(argv[1]) == "--ca") {
        configuration.extraCaCertificates = fileBytes(argv[2]);
        at = 3;
    }
    // What remains must be whole pairs, so argv[at + 1] exists on every pass below. With --ca PEM
    // URL FILE, argc is 5 and at is 3, leaving 2.
    if (argc <= at || (argc - at) % 2 != 0) {
        std::fprintf(stderr, "usage: quillmast-http-get [--ca PEM_FILE] URL FILE [URL FILE]...\n");
        return 2;
    }
    try {
        HttpClient client(configuration);
        for (; at < argc; at += 2) {
            const QString path = PathCodec::decode(argv[at + 1]);
            // Opened by the argument's raw bytes; the decoded path goes only to the sink. O_TRUNC
            // empties an existing file before the request is sent.
            const int fd = ::open(argv[at + 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(argv[at + 1]);
                return 1;
            }
            HttpRequest request;
            request.url = QUrl::fromEncoded(argv[at]);
            HttpFileSink sink(fd, path);
            const HttpResponse response = client.send(request, sink);
            ::close(fd);
            // Any status but 200 ends the run, so later pairs are not fetched.
            if (response.statusCode != 200) {
                std::fprintf(stderr, "%s: status %d\n", argv[at], response.statusCode);
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmast-http-get: %s\n", error.what());
        return 1;
    }
    return 0;
}
