// Sends one local file to a Dropbox account through the provider's upload
// (the transfer engine's route: one upload of known length), or
// reads one file back through readStream into a local file;
// compare-cloud.sh times it beside curl. The token comes from
// QM_DROPBOX_TOKEN, never from the command line.
//   quillmast-dropbox-transfer put|get ORIGIN CA_FILE LOCAL_FILE DROPBOX_PATH
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/http/HttpClient.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 6 || (std::strcmp(argv[1], "put") != 0 && std::strcmp(argv[1], "get") != 0)) {
        std::fprintf(stderr,
                     "usage: quillmast-dropbox-transfer put|get ORIGIN CA_FILE LOCAL_FILE DROPBOX_PATH\n");
        return 2;
    }
    QFile ca(QString::fromUtf8(argv[3]));
    if (!ca.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillmast-dropbox-transfer: cannot read %s\n", argv[3]);
        return 2;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    HttpClient http(configuration);
    const QString origin = QString::fromUtf8(argv[2]);
    CloudDriveEnvironment environment;
    environment.http = &http;
    environment.apiBase = origin + QStringLiteral("/2");
    environment.contentBase = origin + QStringLiteral("/2");
    const DropboxConnectionConfig config{
        QStringLiteral("bench"), qEnvironmentVariable("QM_DROPBOX_TOKEN"), {}, {}, false};
    const QString local = QString::fromUtf8(argv[4]);
    const QString path = QString::fromUtf8(argv[5]);
    try {
        DropboxProvider provider(config, environment);
        provider.connect();
        if (std::strcmp(argv[1], "put") == 0) {
            FileTransferRequest request;
            request.overwrite = true;
            provider.uploadFromLocal(local, path, request);
        } else {
            QFile file(local);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write the local file");
            provider.readStream(path, [&file](const QByteArray& piece) { file.write(piece); });
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmast-dropbox-transfer: %s\n", error.what());
        return 1;
    }
    return 0;
}
