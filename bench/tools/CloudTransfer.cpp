// Sends one local file to a cloud drive through the provider's upload (the
// transfer engine's route: one upload of known length), or reads one file
// back through readStream into a local file; compare-cloud.sh times it beside
// curl. BASE is the fake's origin (Google Drive, Dropbox) or Graph base
// (OneDrive). The token comes from QM_GDRIVE_TOKEN, QM_ONEDRIVE_TOKEN or
// QM_DROPBOX_TOKEN, never from the command line.
//   quillmast-cloud-transfer gdrive|onedrive|dropbox put|get BASE CA_FILE LOCAL_FILE PATH
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/http/HttpClient.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<CloudDriveProvider> makeProvider(const char* drive, const QString& base,
                                                 CloudDriveEnvironment environment)
{
    if (std::strcmp(drive, "gdrive") == 0) {
        environment.apiBase = base + QStringLiteral("/drive/v3");
        environment.contentBase = base + QStringLiteral("/upload/drive/v3");
        return std::make_unique<GoogleDriveProvider>(
            GoogleDriveConnectionConfig{QStringLiteral("bench"), qEnvironmentVariable("QM_GDRIVE_TOKEN"), {}, {},
                                        false},
            environment);
    }
    if (std::strcmp(drive, "onedrive") == 0) {
        environment.apiBase = base;
        return std::make_unique<OneDriveProvider>(
            OneDriveConnectionConfig{QStringLiteral("bench"), qEnvironmentVariable("QM_ONEDRIVE_TOKEN"), {}, {},
                                     false},
            environment);
    }
    if (std::strcmp(drive, "dropbox") == 0) {
        environment.apiBase = base + QStringLiteral("/2");
        environment.contentBase = base + QStringLiteral("/2");
        return std::make_unique<DropboxProvider>(
            DropboxConnectionConfig{QStringLiteral("bench"), qEnvironmentVariable("QM_DROPBOX_TOKEN"), {}, {},
                                    false},
            environment);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7 || (std::strcmp(argv[2], "put") != 0 && std::strcmp(argv[2], "get") != 0)) {
        std::fprintf(stderr, "usage: quillmast-cloud-transfer gdrive|onedrive|dropbox put|get BASE CA_FILE "
                             "LOCAL_FILE PATH\n");
        return 2;
    }
    QFile ca(QString::fromUtf8(argv[4]));
    if (!ca.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillmast-cloud-transfer: cannot read %s\n", argv[4]);
        return 2;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    HttpClient http(configuration);
    CloudDriveEnvironment environment;
    environment.http = &http;
    const QString local = QString::fromUtf8(argv[5]);
    const QString path = QString::fromUtf8(argv[6]);
    try {
        const std::unique_ptr<CloudDriveProvider> provider
            = makeProvider(argv[1], QString::fromUtf8(argv[3]), environment);
        if (!provider)
            throw std::runtime_error("unknown drive");
        provider->connect();
        if (std::strcmp(argv[2], "put") == 0) {
            FileTransferRequest request;
            request.overwrite = true;
            provider->uploadFromLocal(local, path, request);
        } else {
            QFile file(local);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write the local file");
            provider->readStream(path, [&file](const QByteArray& piece) { file.write(piece); });
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmast-cloud-transfer: %s\n", error.what());
        return 1;
    }
    return 0;
}
