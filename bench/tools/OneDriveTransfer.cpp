// Reads one file of a OneDrive through the provider's readStream into a
// local file (Graph's download redirect followed), or sends one local file
// through the provider's upload; compare-cloud.sh times it beside curl. The
// token comes from QM_ONEDRIVE_TOKEN, never from the command line.
//   quillmast-onedrive-transfer put|get GRAPH_BASE CA_FILE LOCAL_FILE DRIVE_PATH
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/http/HttpClient.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 6 || (std::strcmp(argv[1], "put") != 0 && std::strcmp(argv[1], "get") != 0)) {
        std::fprintf(stderr,
                     "usage: quillmast-onedrive-transfer put|get GRAPH_BASE CA_FILE LOCAL_FILE DRIVE_PATH\n");
        return 2;
    }
    QFile ca(QString::fromUtf8(argv[3]));
    if (!ca.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillmast-onedrive-transfer: cannot read %s\n", argv[3]);
        return 2;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    HttpClient http(configuration);
    CloudDriveEnvironment environment;
    environment.http = &http;
    environment.apiBase = QString::fromUtf8(argv[2]);
    const OneDriveConnectionConfig config{
        QStringLiteral("bench"), qEnvironmentVariable("QM_ONEDRIVE_TOKEN"), {}, {}, false};
    const QString local = QString::fromUtf8(argv[4]);
    const QString path = QString::fromUtf8(argv[5]);
    try {
        OneDriveProvider provider(config, environment);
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
        std::fprintf(stderr, "quillmast-onedrive-transfer: %s\n", error.what());
        return 1;
    }
    return 0;
}
