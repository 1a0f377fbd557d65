// Sends one local file to the container "files" through the Rackspace
// provider's uploadFile (segments and a manifest beyond 100 MiB), or reads
// one object back through readStream into a local file; compare-rackspace.sh
// times it beside curl. The API key comes from QM_RACKSPACE_KEY, never from
// the command line; the identity host is set in the user defaults of the
// bench's own home.
//   quillmast-rackspace-transfer put|get IDENTITY_HOST CA_FILE LOCAL_FILE OBJECT_PATH
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceProvider.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 6 || (std::strcmp(argv[1], "put") != 0 && std::strcmp(argv[1], "get") != 0)) {
        std::fprintf(
            stderr,
            "usage: quillmast-rackspace-transfer put|get IDENTITY_HOST CA_FILE LOCAL_FILE OBJECT_PATH\n");
        return 2;
    }
    QFile ca(QString::fromUtf8(argv[3]));
    if (!ca.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillmast-rackspace-transfer: cannot read %s\n", argv[3]);
        return 2;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    HttpClient http(configuration);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(RackspaceIdentity::hostSettingKey, QString::fromUtf8(argv[2]));
    RackspaceProviderEnvironment environment;
    environment.http = &http;
    const RackspaceConnectionConfig config{QStringLiteral("tuser"),
                                           qEnvironmentVariable("QM_RACKSPACE_KEY"),
                                           QStringLiteral("ORD"),
                                           QStringLiteral("files"),
                                           std::nullopt,
                                           std::nullopt,
                                           std::nullopt};
    const QString local = QString::fromUtf8(argv[4]);
    const QString object = QString::fromUtf8(argv[5]);
    try {
        RackspaceProvider provider(config, environment);
        provider.connect();
        if (std::strcmp(argv[1], "put") == 0) {
            provider.uploadFile(local, object, true, {}, nullptr);
        } else {
            QFile file(local);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write the local file");
            provider.readStream(object, [&file](const QByteArray& piece) { file.write(piece); });
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmast-rackspace-transfer: %s\n", error.what());
        return 1;
    }
    return 0;
}
